/*
 * Reads the XML answers of the map&guide server into response objects. Each scanner walks the
 * elements and acts on their names; the two locate scanners share scanLocateAnswer and differ only
 * in the name of the address element. A "Response" element supplies the error message, and the
 * walk still goes on with what follows. Values sit mostly in attributes, and coordinates are
 * converted to degrees or plain numbers before they are stored.
 */
#include "Baserik/MapServices/PTVResponseExtension.h"

#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Locating/SRLocateResponseAddress.h"
#include "Baserik/Maps/MapAndGuideExtension.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"
#include "Baserik/Markup/ElementScanOutputs.h"
#include "Baserik/Markup/ElementWalk.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"

#include <array>
#include <optional>

namespace {

// The error of a "Response" element whose status is not "0".
template <class Response>
void takeResponseStatus(const ElementScan& element, Response& response)
{
    // A missing status compares unequal to "0" as well, so it counts as an error. The message is
    // the "Descr" attribute.
    if (attributeOf(element, u"Status") != std::optional<std::u16string_view>(u"0"))
        response.setErrorMessage(attributeStringOf(element, u"Descr").get());
}

// The four edges of a rectangle element, each read by the reader; nothing when one is missing.
template <class Reader>
std::optional<Rect> edgeRect(const ElementScan& element, Reader read)
{
    std::array<std::optional<std::u16string_view>, 4> edges {attributeOf(element, u"left"), attributeOf(element, u"top"),
        attributeOf(element, u"right"), attributeOf(element, u"bottom")};
    // All four edges are checked before the first is read, because reading an empty optional is
    // undefined.
    for (const auto& edge : edges) {
        if (!edge)
            return std::nullopt;
    }
    float left = read(*stringFromCharacters(*edges[0]));
    float top = read(*stringFromCharacters(*edges[1]));
    float right = read(*stringFromCharacters(*edges[2]));
    float bottom = read(*stringFromCharacters(*edges[3]));
    // The origin is the lower left corner and the height is top minus bottom, as y grows upwards.
    // Left 8, top 50, right 9, bottom 49 give origin (8, 49), width 1 and height 1.
    return makeRect(left, bottom, right - left, top - bottom);
}

void addListNodes(const ElementScan& element, SRRouteResponse& response)
{
    Ref<Array> texts = stringFromCharacters(contentsOf(element))->componentsSeparatedByString(*" "_s);
    // The contents are numbers separated by single spaces, x and y in turn. "a b c d" gives two
    // nodes; a lone number at the end is left out, and empty contents give none.
    for (size_t index = 0; index + 1 < texts->count(); index += 2) {
        float x = gpsFromGeoDecimalString(*static_cast<String*>(texts->objectAtIndex(index)));
        float y = gpsFromGeoDecimalString(*static_cast<String*>(texts->objectAtIndex(index + 1)));
        // A point for which no node is returned is passed over.
        if (Ref<SRMapNode> node = SRMapNode::nodeWithPoint(Point {x, y}))
            response.addNode(node.get());
    }
}

void addSegment(const ElementScan& element, SRRouteResponse& response)
{
    auto points = MutableArray::array();
    std::u16string_view contents = contentsOf(element);
    // Each search starts where the previous element stopped, so the loop visits the child elements
    // in their order and ends when none is found.
    for (ElementScan point = firstElement(contents); point.found(); point = firstElement(point.text, point.stopLocation)) {
        // A child without both coordinates is left out. Otherwise its whole attribute dictionary
        // is kept, so the coordinates stay unconverted texts here, unlike those of the nodes.
        if (attributeOf(point, u"x") && attributeOf(point, u"y"))
            points->addObject(attributesOf(point).get());
    }
    Ref<String> identifier = attributeStringOf(element, u"ID");
    auto segment = MutableDictionary::dictionary();
    segment->setObjectForKey(identifier.get(), "segId");
    segment->setObjectForKey(points.get(), "points");
    response.addSegmentDic(segment.get());
}

void scanLocateAnswer(const String& text, LocateResponseContents* response, std::u16string_view addressElement)
{
    if (!response)
        return;
    walkElements(text.characters(), [&](const ElementScan& element) {
        if (element.name == u"Response") {
            takeResponseStatus(element, *response);
            return true;
        }
        // Answers true for elements of other names too, so that the walk can reach addresses
        // nested in them.
        if (element.name != addressElement)
            return true;
        Ref<String> x = attributeStringOf(element, u"X");
        Ref<String> y = attributeStringOf(element, u"Y");
        // An address without a position is skipped entirely, even if its other attributes are
        // there.
        if (!x || !y)
            return true;
        // These answers give Mercator coordinates, while the response holds degrees.
        Point position = SRMapRequest::gpsFromMercator(Point {x->floatValue(), y->floatValue()});
        auto address = make<SRLocateResponseAddress>();
        address->setLocation(position);
        address->setZip(attributeStringOf(element, u"PostCode").get());
        Ref<String> city = attributeStringOf(element, u"City");
        Ref<String> district = attributeStringOf(element, u"CityDistrict");
        // Here the district stands in front of the city, unlike in the Map24 reader. An absent or
        // empty district leaves the city alone.
        address->setCity(district && district->length() > 0 ? String::format("%@ %@", district, city).get() : city.get());
        address->setStreet(attributeStringOf(element, u"Street").get());
        address->setHouseNumber(attributeStringOf(element, u"HouseNumber").get());
        address->setCountryCode(attributeStringOf(element, u"Country").get());
        // Each address overwrites the response's position, so with several results the last one
        // decides it, while the list keeps them all.
        response->setLocation(position);
        response->addResultAddress(address.get());
        return true;
    });
}

} // namespace

void scanMapResponseString(const String& self, SRMapResponse* response)
{
    if (!response)
        return;
    walkElements(self.characters(), [&](const ElementScan& element) {
        if (element.name == u"Response") {
            takeResponseStatus(element, *response);
        } else if (element.name == u"VisibleMapSection") {
            // The edges are read according to the format held by the response, so that must be set
            // before the scan. Format 0 means geo-decimal texts to convert; with any other the
            // numbers are taken as they stand.
            bool geoDecimal = response->coordinateFormat() == 0;
            auto read = [geoDecimal](const String& text) { return geoDecimal ? gpsFromGeoDecimalString(text) : text.floatValue(); };
            if (std::optional<Rect> section = edgeRect(element, read))
                response->setVisibleMapSection(*section);
        }
        return true;
    });
}

void scanRouteResponseString(const String& self, SRRouteResponse* response)
{
    if (!response)
        return;
    walkElements(self.characters(), [&](const ElementScan& element) {
        if (element.name == u"Response") {
            takeResponseStatus(element, *response);
        } else if (element.name == u"Route") {
            Ref<String> distance = attributeStringOf(element, u"Distance");
            Ref<String> time = attributeStringOf(element, u"Time");
            // A missing attribute counts as 0. The floating-point divisors keep the fraction: a
            // distance of 12500 is stored as 12.5, and a time of 5400 seconds as 1.5 hours.
            response->setDistanceToDrive(Number::numberWithDouble((distance ? distance->intValue() : 0) / 1000.0).get());
            response->setTimeToDrive(Number::numberWithDouble((time ? time->intValue() : 0) / 3600.0).get());
        } else if (element.name == u"List") {
            addListNodes(element, *response);
            // The list holds only numbers, which addListNodes has already read, so this is the one
            // branch that answers false.
            return false;
        } else if (element.name == u"TotalRect") {
            if (std::optional<Rect> rect = edgeRect(element, [](const String& text) { return gpsFromGeoDecimalString(text); }))
                response->setTotalRect(*rect);
        } else if (element.name == u"Country") {
            Ref<String> toll = attributeStringOf(element, u"TotalTollDist");
            // Only countries with a toll distance add an entry. The text itself is compared, so
            // just an empty value or exactly "0" is passed over.
            if (toll && toll->length() > 0 && !toll->isEqualToASCII("0"))
                response->addTollDist(Number::numberWithDouble(toll->doubleValue()).get());
        } else if (element.name == u"RouteItem") {
            response->addRouteItemDic(attributesOf(element).get());
        } else if (element.name == u"Seg") {
            addSegment(element, *response);
        }
        return true;
    });
}

void scanLocateResponseString(const String& self, LocateResponseContents* response)
{
    scanLocateAnswer(self, response, u"ResultAddress");
}

void scanLocateReverseResponseString(const String& self, LocateResponseContents* response)
{
    scanLocateAnswer(self, response, u"Address");
}
