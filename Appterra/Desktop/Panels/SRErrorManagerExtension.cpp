/*
 * Connects the error manager to modal alerts. Once install has run, a message that the manager
 * puts out arrives in desktopOutputMessage. Questions enter through alertCode, which turns a code
 * into text, or through the two alertMessage forms, of which the shorter adds the button titles
 * and the longer asks. Both the output and the question test canShowPanels first and hand the text
 * to the error manager when there is no desktop to show it on.
 */
#include "Appterra/Desktop/Panels/SRErrorManagerExtension.h"

#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Framework/AppterraResources.h"
#include "Baserik/Collections/NSProcessInfoExtension.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/String.h"

void SRErrorManagerExtension::install() { SRErrorManager::setOutputStep(&SRErrorManagerExtension::desktopOutputMessage); }

void SRErrorManagerExtension::desktopOutputMessage(const String& message)
{
    if (!canShowPanels()) {
        SRErrorManager::setMessage(&message);
        return;
    }
    Ref<String> shown = message.length() ? Ref<String>(const_cast<String*>(&message)) : "No message available"_s;
    SRLog("NSRunAlertPanel: %@", shown.get());
    SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), shown.get(), "OK"_s.get(), nullptr, nullptr);
    SRLog("NSRunAlertPanel Done");
}

long SRErrorManagerExtension::alertMessage(const String& message, bool defaultFirst, const String& defaultButton, const String& alternateButton)
{
    // The fixed answer 1 means the first button, so with defaultFirst false it stands for the
    // alternate one.
    if (!canShowPanels()) {
        SRErrorManager::inputMessage(message);
        return 1;
    }
    // With defaultFirst false the titles change places and the answers keep to the position: 1 is
    // then the alternate button and 0 the default button.
    return SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), &message, defaultFirst ? &defaultButton : &alternateButton,
        defaultFirst ? &alternateButton : &defaultButton, nullptr);
}

long SRErrorManagerExtension::alertMessage(const String& message, bool defaultFirst)
{
    appterraResourcesBundle();
    return alertMessage(message, defaultFirst, *SRErrorManager::messageForErrorCode(13, appterraProjectKey()),
        *SRErrorManager::messageForErrorCode(14, appterraProjectKey()));
}

long SRErrorManagerExtension::alertCode(int code, bool defaultFirst, const String& project)
{
    return alertMessage(*SRErrorManager::messageForErrorCode(code, project), defaultFirst);
}
