/*
 * Checks for data before showing the panel, so a missing plot opens no dialog. A modal result
 * other than 1 ends quietly, while a missing path or a failed write beeps.
 */
#include "Docuvane/Desktop/SDMPlotImageSaving.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/SavePanel.h"

void savePlotImage(const Data* pdf)
{
    if (!pdf) {
        Application::beep();
        return;
    }
    auto panel = SavePanel::savePanel();
    panel->setPrompt(*"Save"_s);
    panel->setTitle(*"Save Image"_s);
    panel->setRequiredFileType("pdf"_s.get());
    if (panel->runModalForDirectoryFile(nullptr, nullptr) != 1)
        return;
    Ref<String> path = panel->filename();
    if (!path || !pdf->writeToFile(*path, true))
        Application::beep();
}
