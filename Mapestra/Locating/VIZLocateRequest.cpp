/*
 * Sends locate and reverse-locate requests to the locate server and hands back the decoded
 * response. The constructors take host and port from the settings; both executeRequest methods
 * share askLocateServer and differ in the selector and in the response class they expect.
 */
#include "Mapestra/Locating/VIZLocateRequest.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Mapestra/Locating/VIZLocateServerController.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"

DEFINE_CLASS(VIZLocateRequest, SRLocateRequest, c.archivable(););
DEFINE_CLASS(VIZLocateReverseRequest, SRLocateReverseRequest, c.archivable(););

namespace {

void useOwnLocateServer(LocateRequestExchange& request)
{
    request.setIPAddress(settingString("OSM_SERVER", "127.0.0.1").get());
    request.setPort(settingInteger("OSM_LOCATE_PORT", VIZLocateServerDefaultPort));
}

// The locate server's answer to the archived request through the remote call, read back; nil
// (logged) without server or readable answer.
Ref<Object> askLocateServer(const LocateRequestExchange& request, const Object& archived, const char* selector)
{
    try {
        const Ref<String>& host = request.ipaddress();
        // A missing host gives no connection and a missing connection no proxy, so the one check
        // below covers each of these cases.
        Ref<SRConnection> connection = host ? SRConnection::initWithPort(request.port(), *host) : nullptr;
        Ref<SRProxy> proxy = connection ? connection->rootProxy() : nullptr;
        if (!proxy) {
            SRLog("No locate server on %@ port %d", host, request.port());
            return nullptr;
        }
        proxy->setProtocolForProxy(&vizLocateServerProtocol());
        // The request travels as archived bytes; an answer that is not Data becomes nil here and
        // is returned as nil without a log line.
        auto answer = as<Data>(proxy->forwardInvocation(Selector(selector), {SRSerializer::serializedObject(&archived)}));
        return answer ? SRDeserializer::deserializedObjectOfClassesFromData(*answer,
                            {"SRLocateResponse", "SRLocateReverseResponse", "SRLocateResponseAddress"})
                      : nullptr;
    } catch (const Exception& exception) {
        // Exceptions from connecting, from the call and from decoding the answer all end here, so
        // the caller sees nil for each.
        SRLog("The locate server did not answer: %@", &exception.reason());
        return nullptr;
    }
}

} // namespace

VIZLocateRequest::VIZLocateRequest()
{
    SRLog("Initializing VIZLocateRequest...");
    useOwnLocateServer(*this);
}

VIZLocateRequest::~VIZLocateRequest() = default;

Ref<SRLocateResponse> VIZLocateRequest::executeRequest()
{
    response_ = nullptr;
    // The request is passed twice: once for its host and port, once as the object to archive. A
    // response of another class becomes nil in the cast.
    response_ = as<SRLocateResponse>(askLocateServer(*this, *this, "serializedLocateResponseForSerializedLocateRequest:"));
    return locateResponse();
}

VIZLocateReverseRequest::VIZLocateReverseRequest()
{
    SRLog("Initializing VIZInverseLocateRequest...");
    useOwnLocateServer(*this);
}

VIZLocateReverseRequest::~VIZLocateReverseRequest() = default;

Ref<SRLocateReverseResponse> VIZLocateReverseRequest::executeRequest()
{
    response_ = nullptr;
    response_ = as<SRLocateReverseResponse>(askLocateServer(*this, *this, "serializedLocateResponseForSerializedLocateReverseRequest:"));
    return locateResponse();
}
