/*
 * Null-tolerant steps for the application controller: reading a value by key path, showing or
 * hiding the shared progress panel, and testing the process name by its prefix.
 */
#include "Quarivo/Application/SRApplicationControllerSupport.h"

#include "Appterra/Framework/FBProgressPanel.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/String.h"
#include "Quarivo/FormViews/Quarivo.h"

Ref<Object> applicationValue(Object* object, const char* keyPath)
{
    return object ? nilForNull(object->valueForKeyPath(*String::withUTF8(keyPath))) : nullptr;
}

void showApplicationProgress(int code, const char* title)
{
    FBProgressPanel* panel = progressPanel();
    if (!panel)
        return;
    if (title)
        panel->setTitle(String::withUTF8(title).get());
    // Set before orderFront, so a hidden panel does not come up with the text of an earlier call.
    panel->setMessageDisplay(Quarivo::message(code).get(), true);
    panel->orderFront();
}

void hideApplicationProgress()
{
    if (FBProgressPanel* panel = progressPanel())
        panel->hide();
}

bool isWardenoProcess() { return ProcessInfo::processInfo().processName()->hasPrefix(*"Wardeno"_s); }
