#pragma once

#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"

// A route request answered by the Map24 web service (route server type 1). Host and port are the
// Map24 route host and port; setIPAddress and setPort put them back whatever they are given.
class SRM24RouteRequest : public SRRouteRequest {
    OBJECT_CLASS(SRM24RouteRequest)
public:
    SRM24RouteRequest();
    ~SRM24RouteRequest() override;

    void setIPAddress(const String* address) override;
    void setPort(int32_t port) override;
    Ref<String> templateName() const override;
    // start.x, start.y, destination.x, destination.y (minutes of arc), viaStations,
    // doNotGenerateNodes, doNotGenerateDescription, speedProfile and routeDetail; any other key
    // is the base class's.
    Ref<Object> ownValueForKey(const String& key) override;
    // The waiting exchange with the web service; nil without a connection or an answer envelope.
    Ref<SRRouteResponse> executeRequest() override;
};

// The Map24 answer to a route request: the route's points arrive as lists of longitudes and
// latitudes in minutes of arc, from which the nodes are built.
class SRM24RouteResponse : public SRRouteResponse {
    OBJECT_CLASS(SRM24RouteResponse)
public:
    SRM24RouteResponse();
    ~SRM24RouteResponse() override;

    static Ref<SRM24RouteResponse> initWithXML(const String* text);
    // Stores the answer and reads it; an answer replaces the coordinates and nodes of an earlier
    // one.
    void setXMLString(const String* text) override;
    const Ref<MutableArray>& coorXArray() const noexcept { return coorXArray_; }
    const Ref<MutableArray>& coorYArray() const noexcept { return coorYArray_; }

private:
    void _scanRouteResponse(const String& text);
    void _constructNodes();

    Ref<MutableArray> coorXArray_;
    Ref<MutableArray> coorYArray_;
};
