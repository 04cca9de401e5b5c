// "Web Service…": the web host on the logged-on database, opened in the desktop's browser.

#include "Tessarine/Controller/Controller.h"

#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Tessarine/Controller/WebServiceLauncher.h"

// Does nothing without a log-on or its connection dictionary, which the launcher needs to reach
// the same database.
void Controller::startWebService(Object*)
{
    if (!isLoggedOn() || !connectionDictionary_)
        return;
    // The launcher is made once and kept, also after a failed start, so that quitting can stop it
    // through webService_.
    if (!webService_)
        webService_ = std::make_unique<WebServiceLauncher>();
    std::string error;
    auto address = webService_->start(*connectionDictionary_, &error);
    if (!address) {
        SRLog("The web service could not be started: %s", error.c_str());
        SRRunAlertPanel(&*"Web Service"_s, String::withUTF8("The web service could not be started: " + error).get(), &*"OK"_s, nullptr, nullptr);
        return;
    }
    // When no browser opens the address, the service keeps running and the alert tells the person
    // where to find it.
    if (!Workspace::openURL(*address))
        SRRunAlertPanel(&*"Web Service"_s, String::format("The web service runs at %@", address).get(), &*"OK"_s, nullptr, nullptr);
}
