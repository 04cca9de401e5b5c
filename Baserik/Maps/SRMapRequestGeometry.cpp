// The geometry of map requests: Mercator conversion, pixels of the answered picture, scaling and
// the automatic fitting of the visible rectangle. The fitting works in single precision.

#include "Baserik/Collections/ScalarValues.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapLocation.h"
#include "Baserik/Maps/SRMapPresentableObjectProtocol.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double EarthRadius = 6371000;
// The factors below are derived from this value: MetresPerDegree is EarthRadius times it over 180,
// HalfDegreeFactor is it over 360, QuarterTurn a quarter of it and DoubledDegreesPerRadian 360
// over it. Change them together, or the two conversions no longer undo each other.
constexpr double MercatorPi = 3.141592654;
constexpr double MetresPerDegree = 111194.92665907778;
constexpr double HalfDegreeFactor = 0.008726646261111111;
constexpr double QuarterTurn = 0.7853981635;
constexpr double DoubledDegreesPerRadian = 114.5915590112021;

constexpr float SmallestExtent = 0.06f;
constexpr float NudgeWithoutMargin = 0.00001f;

// A bounding box collected in single precision; the first point sets it.
struct MapBox {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool started = false;

    void include(Point point)
    {
        auto x = static_cast<float>(point.x);
        auto y = static_cast<float>(point.y);
        // Without this case the zero start values would count as a point and stretch the box to
        // (0, 0).
        if (!started) {
            minX = maxX = x;
            minY = maxY = y;
            started = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    float width() const { return maxX - minX; }
    float height() const { return maxY - minY; }
    Rect rect() const { return makeRect(minX, minY, maxX - minX, maxY - minY); }
};

// Whether a point, taken in single precision, lies in the European box.
bool countsForFitting(Point point)
{
    // Narrowed before the test so that the value checked is the same one MapBox stores.
    return SRMapNode::isValidLocationInEurope(Point {static_cast<float>(point.x), static_cast<float>(point.y)});
}

// Widens [low, high] evenly to at least the extent.
void widenTo(float& low, float& high, float extent)
{
    if (extent <= high - low)
        return;
    // The centre stays put: 8 to 8.2 with an extent of 1 gives a half of 0.4 and so 7.6 to 8.6.
    float half = (extent - (high - low)) / 2;
    low -= half;
    high += half;
}

} // namespace

Point SRMapRequest::mercatorFromGPS(Point point)
{
    // Longitude scales linearly, so 10 degrees give about 1111949 metres. Latitude 0 gives tan of
    // a quarter turn, which is 1, and so y = 0; towards the poles y grows without bound, so
    // latitudes must stay inside them.
    return Point {point.x * MetresPerDegree, std::log(std::tan(point.y * HalfDegreeFactor + QuarterTurn)) * EarthRadius};
}

Point SRMapRequest::gpsFromMercator(Point point)
{
    // Undoes mercatorFromGPS step by step: y = 0 gives exp 1, atan a quarter turn and so latitude
    // 0.
    return Point {point.x * 180 / EarthRadius / MercatorPi,
        (std::atan(std::exp(point.y / EarthRadius)) - QuarterTurn) * DoubledDegreesPerRadian};
}

Rect SRMapRequest::mercatorRectFromGPS(const Rect& rect)
{
    Point origin = mercatorFromGPS(rect.origin);
    // Both corners are converted because y is not linear in latitude; a converted height alone
    // would depend on where the rectangle lies.
    Point farCorner = mercatorFromGPS(Point {rect.maxX(), rect.maxY()});
    return makeRect(origin.x, origin.y, farCorner.x - origin.x, farCorner.y - origin.y);
}

Rect SRMapRequest::gpsRectFromMercator(const Rect& rect)
{
    Point origin = gpsFromMercator(rect.origin);
    Point farCorner = gpsFromMercator(Point {rect.maxX(), rect.maxY()});
    return makeRect(origin.x, origin.y, farCorner.x - origin.x, farCorner.y - origin.y);
}

bool SRMapRequest::calculateUnionRectForObjects(const Array& objects, Rect* unionRect)
{
    SRLog("calculateUnionRectForObjects %@", &objects);
    // An empty array leaves unionRect untouched.
    if (objects.count() == 0)
        return false;
    MapBox box;
    for (size_t index = 0; index < objects.count(); ++index) {
        auto* presentable = asPresentableObject(objects.objectAtIndex(index));
        Ref<Object> x = presentable ? presentable->x() : nullptr;
        Ref<Object> y = presentable ? presentable->y() : nullptr;
        SRLog("i %d presentableObject %@ x %@ y %@", static_cast<int>(index), objects.objectAtIndex(index), x, y);
        auto longitude = floatValueOf(x.get());
        auto latitude = floatValueOf(y.get());
        // Tested before the box is touched, so an object without usable coordinates or outside the
        // European box has no influence on the extent.
        if (!longitude || !latitude || !countsForFitting(Point {*longitude, *latitude}))
            continue;
        box.include(Point {*longitude, *latitude});
    }
    SRLog("after numberOfLocations %@", textFromRect(box.rect()));
    // A third of the extent is added on each side, so a width of 3 becomes 5. Below the smallest
    // extent the margin is fixed at 0.02, a third of 0.06, so the two cases meet without a jump
    // and a single point still gets a box 0.04 wide.
    float marginX = box.width() < SmallestExtent ? 0.02f : box.width() / 3;
    float marginY = box.height() < SmallestExtent ? 0.02f : box.height() / 3;
    if (unionRect) {
        float minX = box.minX - marginX;
        float minY = box.minY - marginY;
        *unionRect = makeRect(minX, minY, (box.maxX + marginX) - minX, (box.maxY + marginY) - minY);
    }
    return true;
}

Point SRMapRequest::pixelFromGPS(Point point) const { return pixelFromGPS(point, imageSize_); }

Point SRMapRequest::pixelFromGPS(Point point, Size imageSize) const
{
    Rect section = visibleMapSection();
    // Neither axis is flipped, so pixel y grows with latitude. For a section at (8, 50) sized 2 by
    // 1 and an image of 400 by 200, the point (9, 50.25) gives pixel (200, 50). The section must
    // have a width and height other than zero.
    return Point {(point.x - section.origin.x) * imageSize.width / section.size.width,
        (point.y - section.origin.y) * imageSize.height / section.size.height};
}

Point SRMapRequest::gpsFromPixel(Point pixel) const { return gpsFromPixel(pixel, imageSize_); }

Point SRMapRequest::gpsFromPixel(Point pixel, Size imageSize) const
{
    Rect section = visibleMapSection();
    SRLog("gpsFromPixel %@ imageSize %@ visibleMapSection %@", textFromPoint(pixel), textFromSize(imageSize), textFromRect(section));
    // The inverse of pixelFromGPS for the same image size: x 200 of 400 in a section 2 wide from 8
    // gives 200 * 2 / 400 + 8 = 9. Here the image size must not be zero.
    return Point {pixel.x * section.size.width / imageSize.width + section.origin.x,
        pixel.y * section.size.height / imageSize.height + section.origin.y};
}

float SRMapRequest::pixelWidthFromGPSWidth(float width) const
{
    // A width is a distance, so the section's origin plays no part.
    return static_cast<float>(width * imageSize_.width / visibleMapSection().size.width);
}

Rect SRMapRequest::gpsRectForPixelRect(const Rect& pixelRect) const
{
    Point origin = gpsFromPixel(pixelRect.origin);
    Point farCorner = gpsFromPixel(Point {pixelRect.maxX(), pixelRect.maxY()});
    return makeRect(origin.x, origin.y, farCorner.x - origin.x, farCorner.y - origin.y);
}

Ref<Array> SRMapRequest::objectStringIdentifiersForObjectsInPixelRect(const Rect& pixelRect) const
{
    Rect area = gpsRectForPixelRect(pixelRect);
    auto identifiers = MutableArray::array();
    for (const Ref<Object>& element : *locations_) {
        auto* location = as<SRMapLocation>(element.get());
        auto* presentable = location ? asPresentableObject(location->presentableObject()) : nullptr;
        if (!presentable)
            continue;
        Point point = location->point();
        // The lower edges belong to the area and the upper ones do not, so a point on the border
        // of two adjoining areas is found in only one of them.
        bool inside = point.x >= area.minX() && point.x < area.maxX() && point.y >= area.minY() && point.y < area.maxY();
        Ref<String> identifier = inside ? presentable->objectStringIdentifier() : nullptr;
        if (identifier)
            identifiers->addObject(identifier.get());
    }
    return identifiers;
}

void SRMapRequest::applyScaleFactor(float factor)
{
    auto width = static_cast<float>(factor * visibleRect_.size.width);
    auto height = static_cast<float>(factor * visibleRect_.size.height);
    // The origin moves by half the change in size to keep the centre, which needs the old size;
    // the size is therefore replaced last. Origin (8, 50) with size 2 by 1 and factor 0.5 becomes
    // (8.5, 50.25) with size 1 by 0.5.
    visibleRect_.origin.x += (visibleRect_.size.width - width) / 2;
    visibleRect_.origin.y += (visibleRect_.size.height - height) / 2;
    visibleRect_.size = Size {width, height};
    requestedScale_ = height;
    // From now on determineVisibleRect returns early and leaves the scaled rectangle alone.
    visibleRectManuallySet_ = true;
}

// The empty start rectangle adds nothing, since only one with a positive width is merged in.
bool SRMapRequest::determineVisibleRect() { return determineVisibleRectStartingWithRect(Rect {}, true); }

bool SRMapRequest::determineVisibleRectWithoutMargin() { return determineVisibleRectStartingWithRect(Rect {}, false); }

bool SRMapRequest::determineVisibleRectStartingWithRect(const Rect& start) { return determineVisibleRectStartingWithRect(start, true); }

bool SRMapRequest::determineVisibleRectStartingWithRect(const Rect& start, bool addMargin)
{
    SRLog("%@ determineVisibleRectStartingWithRect %@ _visibleRectManuallySet %d", this, textFromRect(start), visibleRectManuallySet_);
    if (visibleRectManuallySet_)
        return true;
    SRLog("%@ has _locations %@", this, locations_);
    if (locations_->count() == 0 && hintPaths_->count() == 0) {
        SRLog("No valid locations and no visible rect given. Visible rect could not be determined automatically...");
        return false;
    }
    MapBox box;
    for (const Ref<Object>& element : *locations_) {
        auto* location = as<SRMapNode>(element.get());
        if (location && countsForFitting(location->point()))
            box.include(location->point());
    }
    for (const Ref<Object>& element : *hintPaths_) {
        auto* path = as<SRHintPath>(element.get());
        // The path test sits in the loop condition, so an element that is not a hint path simply
        // gives no rounds.
        for (uint32_t index = 0; path && index < path->numberOfNodes(); ++index) {
            SRMapNode* node = path->nodeAtIndex(static_cast<int32_t>(index));
            if (!node)
                continue;
            if (!countsForFitting(node->point())) {
                SRLog("Ouch, %@ contains %@ at index %d", path, textFromPoint(node->point()), static_cast<int>(index));
                continue;
            }
            box.include(node->point());
        }
    }
    // Taken before any margin is added, so that the margins and the zero tests below depend on the
    // bare extent of the points.
    float width = box.width();
    float height = box.height();
    if (addMargin) {
        float scale = requestedScale_;
        float marginBaseX;
        float marginBaseY;
        if (scale > 0 && scale < 9) {
            // A box of three fifths of the scale reaches the scale exactly once a third is added
            // on each side: scale 1 and width 0.6 give 0.6 + 2 * 0.2 = 1. Wider boxes get margins
            // from their own width.
            float minimum = scale * 3 / 5;
            marginBaseX = std::max(minimum, width);
            marginBaseY = std::max(minimum, height);
        } else {
            marginBaseX = std::max(width, SmallestExtent);
            marginBaseY = std::max(height, SmallestExtent);
        }
        box.minX -= marginBaseX / 3;
        box.maxX += marginBaseX / 3;
        box.minY -= marginBaseY / 3;
        box.maxY += marginBaseY / 3;
        // Boxes still narrower than the scale are filled up to it: scale 1 and width 0.2 give 0.6
        // with margins, then 1 here. A scale of 0 changes nothing, while one of 9 or more still
        // widens the box.
        widenTo(box.minX, box.maxX, scale);
        widenTo(box.minY, box.maxY, scale);
    } else {
        // The cast drops the fraction, so an extent of 0.4 is nudged as well. For a single point
        // the nudge is what gives the rectangle a size other than zero.
        if (static_cast<int>(width) == 0) {
            box.minX -= NudgeWithoutMargin;
            box.maxX += NudgeWithoutMargin;
        }
        if (static_cast<int>(height) == 0) {
            box.minY -= NudgeWithoutMargin;
            box.maxY += NudgeWithoutMargin;
        }
    }
    // Merged after the margins, so the start rectangle itself gets none. An empty one is skipped,
    // as its corner at (0, 0) would otherwise stretch the box.
    if (start.size.width > 0) {
        box.minX = std::min(box.minX, static_cast<float>(start.minX()));
        box.minY = std::min(box.minY, static_cast<float>(start.minY()));
        box.maxX = std::max(box.maxX, static_cast<float>(start.maxX()));
        box.maxY = std::max(box.maxY, static_cast<float>(start.maxY()));
    }
    storeVisibleRect(box.rect());
    return true;
}
