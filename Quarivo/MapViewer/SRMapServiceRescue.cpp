/*
 * Sends one-way stop requests to a rescue service on another host. The restart action reads the
 * host from the user defaults, the sending function connects to it and forwards the operation, and
 * the outcome decides between a message and a beep. Since the operations answer nothing, success
 * means only that the request was handed over, not that the map service ended.
 */
#include "Quarivo/MapViewer/SRMapServiceRescue.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"

namespace {

constexpr int mapServiceRescuePort = 47007;

} // namespace

// The protocol is defined on the first call and shared by later ones.
const SRProtocol& varnocRescueProtocol()
{
    static const SRProtocol& protocol = SRProtocol::define("VarnocRescueProtocol", {
        SRProtocol::onewayMethod<>("killUMNService"),
        SRProtocol::onewayMethod<>("killOSMService"),
    });
    return protocol;
}

bool askMapServiceRescue(const String* host, const char* operation)
{
    if (!host || host->length() == 0)
        return false;
    const int port = settingInteger("RescueService_PORT", mapServiceRescuePort);
    Ref<SRConnection> connection = SRConnection::initWithPort(port, *host);
    Ref<SRProxy> proxy = connection ? connection->rootProxy() : nullptr;
    if (!proxy) {
        SRLog("No rescue service of the map servers on %@ port %d", host, port);
        return false;
    }
    // The proxy gets the protocol before the call goes out, since it declares both operations as
    // one-way.
    proxy->setProtocolForProxy(&varnocRescueProtocol());
    try {
        proxy->forwardInvocation(Selector(operation));
    } catch (const Exception& exception) {
        SRLog("The rescue service of the map servers on %@ did not take %s: %@", host, operation, &exception.reason());
        return false;
    }
    return true;
}

void restartMapServiceOfHostKey(const char* hostKey, const char* operation)
{
    // The first argument is the name of a setting, not a host. A setting without a value ends in
    // the beep, as the sender refuses a nil or empty host.
    if (!askMapServiceRescue(UserDefaults::standardUserDefaults().stringForKey(*String::withUTF8(hostKey)).get(), operation)) {
        Application::beep();
        return;
    }
    SRErrorManager::errorCode(32, *"Quarivo"_s);
}
