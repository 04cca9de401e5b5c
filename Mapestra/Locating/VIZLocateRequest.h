#pragma once

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateReverseRequest.h"

// The locate requests of the system's own locate server (VIZLocateServerController): the locate
// request factories make them while the locate server kind is 1. Each sends itself archived over
// remote messaging, one connection per execution, and reads the archived response back.
//
// The server is the setting "OSM_SERVER" (127.0.0.1 when not set) on the port of
// "OSM_LOCATE_PORT" (47006).
class VIZLocateRequest : public SRLocateRequest {
    OBJECT_CLASS(VIZLocateRequest)
public:
    VIZLocateRequest();
    ~VIZLocateRequest() override;

    // The response, also kept as the request's; nil (logged) when no server answers, the
    // connection breaks or the answer cannot be read.
    Ref<SRLocateResponse> executeRequest() override;
};

class VIZLocateReverseRequest : public SRLocateReverseRequest {
    OBJECT_CLASS(VIZLocateReverseRequest)
public:
    VIZLocateReverseRequest();
    ~VIZLocateReverseRequest() override;

    Ref<SRLocateReverseResponse> executeRequest() override;
};
