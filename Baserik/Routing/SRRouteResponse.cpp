/*
 * Holds the result of a route request: distance, time, toll, stations, route items and segments,
 * with the raw answer text or an error message. Whoever reads the answer fills it through the
 * setters and add methods; callers then read it directly or by the registered keys. Time is kept
 * in hours and toll in kilometres, and the text forms are worked out from them on demand. An
 * archive holds the result without the raw text.
 */
#include "Baserik/Routing/SRRouteResponse.h"

#include "Baserik/Archiving/SRArchiver.h"
#include "Baserik/Archiving/SRUnarchiver.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"

#include <cmath>

DEFINE_CLASS(SRRouteItem, Object);
DEFINE_CLASS(SRRouteSegment, Object);
DEFINE_CLASS(SRRouteResponse, Object,
    c.archivable();
    c.keyAccessor("errorMessage", &SRRouteResponse::errorMessage);
    c.keyAccessor("requestSucceeded", &SRRouteResponse::requestSucceeded);
    c.keyAccessor("xmlString", &SRRouteResponse::xmlString);
    c.keyAccessor("distanceToDrive", &SRRouteResponse::distanceToDrive);
    c.keyAccessor("timeToDrive", &SRRouteResponse::timeToDrive);
    c.keyAccessor("timeToDriveString", &SRRouteResponse::timeToDriveString);
    c.keyAccessor("totalTollDistance", &SRRouteResponse::totalTollDistance);
    c.keyAccessor("routeItems", &SRRouteResponse::routeItems);
    c.keyAccessor("segments", &SRRouteResponse::segments);
    c.keyAccessor("nodes", &SRRouteResponse::nodes);
    c.keyAccessor("totalRect", &SRRouteResponse::totalRect););

// The three lists exist from the start, so the add methods and initWithArchiver append without
// checking for nil.
SRRouteResponse::SRRouteResponse()
    : routeItems_(MutableArray::array())
    , segments_(MutableArray::array())
    , nodes_(MutableArray::array())
{
}

SRRouteResponse::~SRRouteResponse() = default;

void SRRouteResponse::setErrorMessage(const String* message) { errorMessage_ = message ? as<String>(message->copy()) : nullptr; }

void SRRouteResponse::setXMLString(const String* text)
{
    // A text that is present leaves the error message alone, so an error entered earlier, while
    // the answer was scanned, is kept.
    xmlString_ = text ? as<String>(text->copy()) : nullptr;
    if (!text)
        setErrorMessage("No response received!"_s.get());
}

void SRRouteResponse::setDistanceToDrive(Number* kilometres) { distanceToDrive_ = kilometres; }

void SRRouteResponse::setTimeToDrive(Number* hours) { timeToDrive_ = hours; }

Ref<String> SRRouteResponse::timeToDriveString() const
{
    return timeToDrive_ ? stringFromTimeToDrive(timeToDrive_->floatValue()) : nullptr;
}

Ref<String> SRRouteResponse::stringFromTimeToDrive(float hours)
{
    float wholeHours = std::floor(hours);
    // Minutes are cut, not rounded: 1.75 hours give "01:45", and 1.995 hours, 59.7 minutes past
    // one, give "01:59", where rounding would show 60 minutes.
    auto minutes = static_cast<int>((hours - wholeHours) * 60);
    return String::format("%02d:%02d", static_cast<int>(wholeHours), minutes);
}

void SRRouteResponse::addTollDist(const Number* metres)
{
    // Adds up in kilometres: sections of 1500 and 500 metres give 2.0. setTollDistance, in
    // contrast, takes kilometres and replaces the sum.
    if (metres)
        totalTollDist_ += metres->doubleValue() / 1000;
}

void SRRouteResponse::setTollDistance(const Number* kilometres) { totalTollDist_ = kilometres ? kilometres->doubleValue() : 0; }

Ref<Number> SRRouteResponse::totalTollDistance() const
{
    // A route without toll answers nil, not the number 0, so callers have to expect nil.
    return totalTollDist_ > 0 ? Number::numberWithDouble(totalTollDist_) : nullptr;
}

void SRRouteResponse::addRouteItemDic(Dictionary* item) { routeItems_->addObject(item); }

void SRRouteResponse::addSegmentDic(Dictionary* segment) { segments_->addObject(segment); }

void SRRouteResponse::addNode(SRMapNode* node) { nodes_->addObject(node); }

void SRRouteResponse::addNodes(const Array* nodes)
{
    if (nodes)
        nodes_->addObjectsFromArray(*nodes);
}

Ref<Array> SRRouteResponse::nodesInRect(const Rect& rect) const
{
    auto inside = MutableArray::array();
    for (const Ref<Object>& element : *nodes_) {
        // addNodes takes over arrays without looking at their elements, so anything that is not a
        // map node is passed over here.
        auto* node = as<SRMapNode>(element.get());
        if (!node)
            continue;
        Point point = node->point();
        // The lower edges belong to the rectangle and the upper ones do not: with x from 10 to 20,
        // a node at 10 is inside and one at 20 is not. A node on the common edge of two adjoining
        // rectangles is thus found in just one of them.
        if (point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY())
            inside->addObject(node);
    }
    return inside;
}

void SRRouteResponse::encodeWithArchiver(SRArchiver& archiver) const
{
    auto dictionary = MutableDictionary::dictionary();
    archiver.encodeObject(errorMessage_.get(), "errorMessage"_s.get(), dictionary.get());
    archiver.encodeObject(distanceToDrive_.get(), "distanceToDrive"_s.get(), dictionary.get());
    archiver.encodeObject(timeToDrive_.get(), "timeToDrive"_s.get(), dictionary.get());
    archiver.encodeObject(nodes_.get(), "nodes"_s.get(), dictionary.get());
    archiver.encodeObject(routeItems_.get(), "routeItems"_s.get(), dictionary.get());
    archiver.encodeObject(segments_.get(), "segments"_s.get(), dictionary.get());
    archiver.encodeObject(textFromRect(totalRect_).get(), "totalRect"_s.get(), dictionary.get());
    // Writes the plain sum, not totalTollDistance(), which would be nil for a route without toll.
    archiver.encodeObject(Number::numberWithDouble(totalTollDist_).get(), "totalTollDist"_s.get(), dictionary.get());
    archiver.encodeObject(dictionary);
}

void SRRouteResponse::initWithArchiver(SRUnarchiver& unarchiver)
{
    auto dictionary = as<Dictionary>(unarchiver.decodeObject());
    if (!dictionary)
        return;
    // Values are found by key, so the names must match those in encodeWithArchiver. These three
    // become nil when their key is absent, while the rectangle and the toll keep the values they
    // have.
    errorMessage_ = as<String>(dictionary->objectForKey("errorMessage"));
    distanceToDrive_ = as<Number>(dictionary->objectForKey("distanceToDrive"));
    timeToDrive_ = as<Number>(dictionary->objectForKey("timeToDrive"));
    if (auto* rect = as<String>(dictionary->objectForKey("totalRect")))
        totalRect_ = rectFromText(*rect);
    // The pairs copy the references, not the lists, so what is appended here arrives in the
    // members themselves.
    for (auto [key, list] : {std::pair {"nodes", nodes_}, {"routeItems", routeItems_}, {"segments", segments_}}) {
        if (auto* archived = as<Array>(dictionary->objectForKey(key)))
            list->addObjectsFromArray(*archived);
    }
    if (auto* toll = as<Number>(dictionary->objectForKey("totalTollDist")))
        totalTollDist_ = toll->doubleValue();
}

Ref<String> timeToDriveString(const Number& self) { return SRRouteResponse::stringFromTimeToDrive(self.floatValue()); }
