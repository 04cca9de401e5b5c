/*
 * Asks the Map24 route host for a route through the request's nodes and turns the answer into
 * driving time, distance and nodes. The request supplies the template's keys in ownValueForKey.
 * The response works in two steps: _scanRouteResponse collects coordinate texts in two parallel
 * arrays, then _constructNodes pairs them by index. setXMLString empties the old results and runs
 * both steps in that order, and initWithXML goes through it.
 */
#include "Baserik/MapServices/SRM24RouteRequest.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/M24SoapExchange.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/Markup/ElementWalk.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

DEFINE_CLASS(SRM24RouteRequest, SRRouteRequest, c.archivable(););
DEFINE_CLASS(SRM24RouteResponse, SRRouteResponse, c.archivable(););

SRM24RouteRequest::SRM24RouteRequest()
{
    setIPAddress(nullptr);
    setPort(0);
}

SRM24RouteRequest::~SRM24RouteRequest() = default;

void SRM24RouteRequest::setIPAddress(const String*) { SRRouteRequest::setIPAddress(m24RouteHost().get()); }

void SRM24RouteRequest::setPort(int32_t) { SRRouteRequest::setPort(m24Port()); }

Ref<String> SRM24RouteRequest::templateName() const { return "m24RouteRequest"_s; }

Ref<Object> SRM24RouteRequest::ownValueForKey(const String& key)
{
    const Array& stations = *nodes();
    // With a single station, first and last are the same node. Without a first node the start keys
    // answer nil, while without a last one the destination keys are passed on to the base class.
    auto* first = as<SRMapNode>(stations.firstObject());
    auto* last = as<SRMapNode>(stations.lastObject());
    if (key.isEqualToASCII("start.x"))
        return first ? first->xInMinutesString() : nullptr;
    if (key.isEqualToASCII("start.y"))
        return first ? first->yInMinutesString() : nullptr;
    if (key.isEqualToASCII("destination.x") && last)
        return last->xInMinutesString();
    if (key.isEqualToASCII("destination.y") && last)
        return last->yInMinutesString();
    // Everything between start and destination: five stations give Range {1, 3}, the second to the
    // fourth. The test for fewer than three also keeps count - 2 from dropping below zero.
    if (key.isEqualToASCII("viaStations"))
        return stations.count() < 3 ? nullptr : stations.subarrayWithRange(Range {1, stations.count() - 2});
    // The key is a negation, so the flag is turned round: generating nodes answers "false".
    if (key.isEqualToASCII("doNotGenerateNodes"))
        return generateNodes() ? "false"_s : "true"_s;
    if (key.isEqualToASCII("doNotGenerateDescription"))
        return "true"_s;
    // The value is a piece of markup, not a plain text. Vehicle kind 0 gets the faster motorway
    // and country road speeds; the city speed is the same for both.
    if (key.isEqualToASCII("speedProfile")) {
        return vehicleKind() != 0 ? "<Motorway>75</Motorway><CountryRoad>60</CountryRoad><CityRoad>40</CityRoad>"_s
                                  : "<Motorway>140</Motorway><CountryRoad>80</CountryRoad><CityRoad>40</CityRoad>"_s;
    }
    if (key.isEqualToASCII("routeDetail"))
        return routeDetail() != 0 ? "true"_s : "false"_s;
    return SRRouteRequest::ownValueForKey(key);
}

Ref<SRRouteResponse> SRM24RouteRequest::executeRequest()
{
    setRouteResponse(nullptr);
    Ref<String> answer = m24SoapAnswerForRequest(*this, request().get(), *templateName(), ipaddress().get(), port());
    if (!answer)
        return nullptr;
    Ref<SRM24RouteResponse> response = SRM24RouteResponse::initWithXML(answer.get());
    setRouteResponse(response);
    return response;
}

// Both arrays are made here and later only emptied and refilled, so the scan uses them without a
// nil check.
SRM24RouteResponse::SRM24RouteResponse() : coorXArray_(MutableArray::array()), coorYArray_(MutableArray::array()) { }

SRM24RouteResponse::~SRM24RouteResponse() = default;

Ref<SRM24RouteResponse> SRM24RouteResponse::initWithXML(const String* text)
{
    auto response = make<SRM24RouteResponse>();
    SRLog("Response init with %ld bytes", static_cast<long>(text ? text->length() : 0));
    response->setXMLString(text);
    return response;
}

void SRM24RouteResponse::setXMLString(const String* text)
{
    SRRouteResponse::setXMLString(text);
    SRLog("Scanning ...");
    // The scan appends, so without this emptying the points of a second answer would follow those
    // of the first. A nil text leaves both lists empty and so builds no nodes.
    coorXArray_->removeAllObjects();
    coorYArray_->removeAllObjects();
    nodes()->removeAllObjects();
    if (text)
        _scanRouteResponse(*text);
    _constructNodes();
}

void SRM24RouteResponse::_scanRouteResponse(const String& text)
{
    auto bar = "|"_s;
    walkElements(text.characters(), [&](const ElementScan& element) {
        Ref<String> contents = stringFromCharacters(contentsOf(element));
        if (element.name == u"TotalTime") {
            SRLog("total time TAG: %@", contents);
            // 5400 seconds become 1.5 hours.
            setTimeToDrive(Number::numberWithDouble(contents->doubleValue() / 3600).get());
        } else if (element.name == u"TotalLength") {
            SRLog("total length TAG: %@", contents);
            // 12500 metres become 12.5 kilometres.
            setDistanceToDrive(Number::numberWithDouble(contents->doubleValue() / 1000).get());
        } else if (element.name == u"Longitudes") {
            // The element holds one text such as "510|512.5". A further element of the same name
            // adds its values at the end, so longitudes and latitudes must arrive in the same
            // order.
            coorXArray_->addObjectsFromArray(*contents->componentsSeparatedByString(*bar));
        } else if (element.name == u"Latitudes") {
            coorYArray_->addObjectsFromArray(*contents->componentsSeparatedByString(*bar));
        } else if (element.name == u"faultstring") {
            SRLog("faultstring: %@", contents);
            setErrorMessage(contents.get());
        }
        return true;
    });
}

void SRM24RouteResponse::_constructNodes()
{
    // The shorter list decides: five longitudes and four latitudes give four nodes.
    size_t count = std::min(coorXArray_->count(), coorYArray_->count());
    for (size_t index = 0; index < count; ++index) {
        // Minutes of arc to degrees: "510" becomes 8.5. The cast relies on the arrays holding
        // nothing but the strings of the split.
        double longitude = static_cast<String*>(coorXArray_->objectAtIndex(index))->doubleValue() / 60;
        double latitude = static_cast<String*>(coorYArray_->objectAtIndex(index))->doubleValue() / 60;
        if (Ref<SRMapNode> node = SRMapNode::nodeWithPoint(Point {longitude, latitude}))
            addNode(node.get());
    }
}
