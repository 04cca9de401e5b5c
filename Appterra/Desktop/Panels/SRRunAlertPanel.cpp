/*
 * Runs alerts through the platform's runAlertPanel with the response logged, and gives
 * SRAlertPanel an ask step that uses the same path, so that code below the window layer can ask
 * without knowing it.
 */
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"

#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/AlertPanel.h"

long SRRunAlertPanel(const String* title, const String* message, const String* defaultButton, const String* alternateButton,
    const String* otherButton, AlertReturn cancelButton)
{
    long response = runAlertPanel(title, message, defaultButton, alternateButton, otherButton, cancelButton);
    SRLog("NSModalResponse response %d", response);
    return response;
}

void installDesktopAlertPanel()
{
    SRAlertPanel::setAskStep([](const String& title, const String& message, const String& defaultButton, const String& alternateButton) {
        if (!canShowPanels()) {
            SRLog("%@: %@ (answered \"%@\": no desktop to ask)", &title, &message, &defaultButton);
            return SRAlertPanel::Answer::DefaultButton;
        }
        // An empty alternate title is passed as null, which leaves the alert with one button. The
        // cancel button stays at AlertDefaultReturn.
        long response = SRRunAlertPanel(&title, &message, &defaultButton, alternateButton.length() ? &alternateButton : nullptr, nullptr);
        // A response other than 1 counts as the alternate answer, whatever its value.
        return response == 1 ? SRAlertPanel::Answer::DefaultButton : SRAlertPanel::Answer::AlternateButton;
    });
}
