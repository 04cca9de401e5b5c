/*
 * Sends a route request to a route server by remote messaging and turns the answer into a route
 * response. The constructor settles host, port and optimization, and each call to the server then
 * opens a new proxy from the request's current address. executeRequest does the work on the
 * calling thread, while sendRequest runs the same method on a detached thread and reports through
 * a notification on the main thread. Lost connections, timeouts and unreadable answers end as a
 * logged nil inside executeRequest; other exceptions leave it and, on the background path, travel
 * in the notification's user info.
 */
#include "Mapestra/RouteClient/SRESMRouteRequest.h"

#include "Baserik/Archiving/ExceptionObject.h"
#include "Baserik/Archiving/SRArchiveException.h"
#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Baserik/Sockets/SRFileHandle.h"
#include "Mapestra/RouteServer/VIZRouteServerController.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/Thread.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

// The class is archivable because executeRequest serializes the request object itself to send it.
DEFINE_CLASS(SRESMRouteRequest, SRRouteRequest, c.archivable(););

namespace {

constexpr uint32_t builtInOptimization = 31;

// A proxy of the route server's controller, with the connection it goes over; nil (logged) when
// the server cannot be reached.
Ref<SRProxy> routeServerProxy(const SRRouteRequest& request)
{
    const Ref<String>& host = request.ipaddress();
    // Each step passes nil on, so a missing host, a failed connection and a missing root proxy all
    // end in the same log line and a nil result.
    Ref<SRConnection> connection = host ? SRConnection::initWithPort(request.port(), *host) : nullptr;
    Ref<SRProxy> proxy = connection ? connection->rootProxy() : nullptr;
    if (!proxy) {
        SRLog("No route server on %@ port %d", host, request.port());
        return nullptr;
    }
    proxy->setProtocolForProxy(&vizRouteServerProtocol());
    return proxy;
}

} // namespace

SRESMRouteRequest::SRESMRouteRequest()
{
    Ref<String> host = settingString("OSM_SERVER", nullptr);
    if (!host) {
        SRLog("Attention: OSM_SERVER not set. Falling back to locahost ...");
        host = "127.0.0.1"_s;
    }
    setIPAddress(host.get());
    setPort(settingInteger("OSM_ROUTE_PORT", VIZRouteServerDefaultPort));
    setOptimization(defaultOSMOptimization());
    SRLog("Initializing SRESMRouteRequest with _optimization %d", static_cast<int>(optimization()));
}

SRESMRouteRequest::~SRESMRouteRequest() = default;

// Accepts the value as a number or as text, so 15 and "15" both give 15. The built-in value also
// steps in when the file cannot be parsed, is not a dictionary, or holds a negative value or one
// of another type.
uint32_t SRESMRouteRequest::defaultOSMOptimization()
{
    Ref<Data> data = Data::withContentsOfFile(*ProcessInfo::pathUnderRoot(*"/etc/OSMService.conf"_s));
    if (!data)
        return builtInOptimization;
    Ref<Object> contents;
    // Caught here because the constructor calls this method, and a damaged file should not keep a
    // request from being created.
    try {
        contents = PropertyList::propertyListFromData(*data);
    } catch (const Exception& exception) {
        SRLog("/etc/OSMService.conf cannot be read: %@", &exception.reason());
        return builtInOptimization;
    }
    auto* dictionary = as<Dictionary>(contents.get());
    Object* value = dictionary ? dictionary->objectForKey("defaultOptimization") : nullptr;
    int optimization;
    if (auto* number = as<Number>(value))
        optimization = number->intValue();
    else if (auto* text = as<String>(value))
        optimization = text->intValue();
    else
        return builtInOptimization;
    // Has to come before the cast: -1 would turn into 4294967295 as an unsigned number.
    if (optimization < 0) {
        SRLog("/etc/OSMService.conf: defaultOptimization %d is negative; %u is used", optimization, builtInOptimization);
        return builtInOptimization;
    }
    return static_cast<uint32_t>(optimization);
}

Ref<SRRouteResponse> SRESMRouteRequest::executeRequest()
{
    // Cleared first, so a run that fails, even by an exception not caught below, does not leave
    // the response of an earlier run behind.
    setRouteResponse(nullptr);
    Ref<SRRouteResponse> response;
    try {
        if (Ref<SRProxy> proxy = routeServerProxy(*this)) {
            Ref<Data> request = SRSerializer::serializedObject(this);
            auto answer = as<Data>(proxy->forwardInvocation(Selector("serializedRouteResponseForSerializedRouteRequest:"), {request}));
            // An answer that deserializes to some other class gives nil and is treated like no
            // answer.
            if (answer)
                response = as<SRRouteResponse>(SRDeserializer::deserializedObjectFromData(*answer));
        }
    } catch (const SRFileHandleReadException& exception) {
        SRLog("The route server went away: %@", &exception.reason());
    } catch (const SRFileHandleTimeoutException& exception) {
        SRLog("The route server did not answer: %@", &exception.reason());
    } catch (const SRArchiveException& exception) {
        SRLog("The route server's answer cannot be read: %@", &exception.reason());
    }
    // Reached in every case without a response, including an unreachable server or an unreadable
    // answer. The line logged before it tells more about those.
    if (!response)
        SRLog("A timeout occured!");
    setRouteResponse(response);
    return response;
}

bool SRESMRouteRequest::sendRequest()
{
    // The thread's closure holds this reference, so the request stays alive until the thread is
    // done even if the caller lets go of it.
    Ref<SRESMRouteRequest> request(this);
    Thread::detachNewThread([request] { request->executeRequestInBackgroundThread(); });
    return true;
}

void SRESMRouteRequest::executeRequestInBackgroundThread()
{
    // Starts out as the failure and is changed only once a response is there, so a nil response
    // and an exception post the same name. The user info tells them apart: it is set just for the
    // exception.
    const Key* name = &SRRouteRequestServerDidDisconnectNotificationName;
    Ref<Dictionary> userInfo;
    try {
        if (executeRequest())
            name = &SRRouteRequestResponseAvailableNotificationName;
    } catch (const Exception& exception) {
        SRLog("%@", &exception.reason());
        userInfo = Dictionary::withEntries({{"exception"_s, ExceptionObject::withException(exception)}});
    }
    // The closure captures name and userInfo by reference, and both are locals of this thread, so
    // it must have run before this method returns.
    RunLoop::performOnMainThread([&] { NotificationCenter::defaultCenter().postNotificationName(*name, this, userInfo.get()); }, true);
}

// Catches every Exception itself, unlike executeRequest, so callers only have to check for nil.
Ref<Object> SRESMRouteRequest::showEdgesForRect(const Rect& rect)
{
    try {
        Ref<SRProxy> proxy = routeServerProxy(*this);
        if (!proxy)
            return nullptr;
        // The centre is the origin plus half the size: origin (10, 20) with size 4 by 6 gives x 12
        // and y 23. Both are narrowed to float before they are sent.
        auto center = Dictionary::withEntries({{"x"_s, Number::numberWithFloat(static_cast<float>(rect.origin.x + rect.size.width / 2))},
            {"y"_s, Number::numberWithFloat(static_cast<float>(rect.origin.y + rect.size.height / 2))}});
        return proxy->forwardInvocation(Selector("showEdgesOfKnoteAtPointDic:"), {center});
    } catch (const Exception& exception) {
        SRLog("showEdgesOfKnoteAtPointDic: failed: %@", &exception.reason());
        return nullptr;
    }
}
