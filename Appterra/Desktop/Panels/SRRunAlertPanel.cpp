#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/AlertPanel.h"

long SRRunAlertPanel(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
    const String* otherButton)
{
    long response = runAlertPanel(title, message, defaultButton, alternateButton, otherButton);
    SRLog("NSModalResponse response %d", response);
    return response;
}
