/*
 * Saves a finished plot PDF through a modal save panel, and titles a window from its figure's
 * record; neither function keeps state between calls.
 */
#include "Docuvane/Desktop/SDMFigureWindows.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Docuvane/Documents/SDMFunctionGraphCurves.h"
#include "Entavo/Objects/OVObject.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Windows/Window.h"

void savePlotImage(const Data* pdf)
{
    // Tested before the panel opens, so nobody chooses a file name when there is nothing to write.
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

void titleFigureWindow(Window* window, OVObject* figure, const char* fallback)
{
    if (!window || !figure)
        return;
    Ref<String> title = figureTitle(*figure);
    // Only the fallback goes through the translation; a title found in the figure is shown as it
    // stands.
    window->setTitle(title ? *title : *SRInfoCenter::infoCenter().translationForKey(String::withUTF8(fallback).get()));
}
