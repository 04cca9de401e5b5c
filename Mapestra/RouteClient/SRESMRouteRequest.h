#pragma once

#include "Baserik/Routing/SRRouteRequest.h"
#include "Platform/Core/Geometry/Geometry.h"

#include <cstdint>

// The route request that asks the system's own route server (VIZRouteServerController) for a
// route; new route requests are of this class while the route server type is 3. It sends itself
// over remote messaging, one connection per execution, and reads the route response back.
//
// The server is the setting "OSM_SERVER" (127.0.0.1 when not set) on the port of the setting
// "OSM_ROUTE_PORT" (47005); the default optimization comes from "/etc/OSMService.conf"
// ("defaultOptimization", 31 without it).
class SRESMRouteRequest : public SRRouteRequest {
    OBJECT_CLASS(SRESMRouteRequest)
public:
    SRESMRouteRequest();
    ~SRESMRouteRequest() override;

    // "defaultOptimization" of "/etc/OSMService.conf" (under the root prefix); 31 without the
    // file or the key.
    static uint32_t defaultOSMOptimization();

    // The response, also kept as the request's route response; nil when no server answers, the
    // connection breaks or the answer cannot be read (logged).
    Ref<SRRouteResponse> executeRequest() override;
    // Executes on a thread of its own and answers YES at once; the outcome is posted on the main
    // thread (SRRouteRequestResponseAvailableNotificationName, or
    // SRRouteRequestServerDidDisconnectNotificationName without response).
    bool sendRequest() override;
    void executeRequestInBackgroundThread();
    // Asks the server for the edges at the rectangle's centre (showEdgesOfKnoteAtPointDic:);
    // nil without connection or answer.
    Ref<Object> showEdgesForRect(const Rect& rect);
};
