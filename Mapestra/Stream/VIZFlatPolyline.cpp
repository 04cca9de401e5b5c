/*
 * Holds a line of the flat shape stream and turns polyline bodies into paths in pixels. An object
 * is filled from points or from a body and can write itself back as a body. The static scanBytes
 * makes no such object: it reads the body, hands out kind and texts, maps the points to pixels and
 * then draws them in one pass, adding arrowheads for one kind. Both ways in rely on
 * readPolylineBody to check the lengths before points are read.
 */
#include "Mapestra/Stream/VIZFlatPolyline.h"

#include "Baserik/Tools/SR2DMatrix.h"
#include "Mapestra/Drawing/VIZMapPath.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"

DEFINE_CLASS(VIZFlatPolyline, Object);

using namespace VIZFlatShapeFormat;

namespace {

constexpr float arrowWingAngle = 0.7f;
constexpr float arrowWingLength = 17;

Ref<String> textOrNil(std::string_view utf8) { return utf8.empty() ? nullptr : String::withUTF8(utf8); }

// Points between two arrowheads: one below 10 points, else a tenth of them.
uint32_t arrowSpacing(uint32_t count) { return count < 10 ? 1 : count / 10; }

// Two strokes ending at the tip, turned either way from the vector back along the line; nothing
// when a turned vector has no length.
bool addArrowhead(BezierPath& path, Point tip, Point back)
{
    const Point left = SR2DMatrix(arrowWingAngle).vectorAfterMultiplyingMatrixAndVector(back);
    const Point right = SR2DMatrix(-arrowWingAngle).vectorAfterMultiplyingMatrixAndVector(back);
    const float leftLength = lengthOfVector(left);
    const float rightLength = lengthOfVector(right);
    // A point that repeats the one before gives a zero vector, which would make the divisions
    // below divide by zero. The negated tests also refuse a length that is not a number.
    if (!(leftLength > 0) || !(rightLength > 0))
        return false;
    // Dividing by the vector's own length gives the same wing size however far away the previous
    // point is: a vector 10 pixels long is stretched by 1.7, one of 34 pixels is halved.
    path.moveToPoint(vectorByAddingVectors(tip, extendVectorByFactor(left, arrowWingLength / leftLength)));
    path.lineToPoint(tip);
    path.moveToPoint(vectorByAddingVectors(tip, extendVectorByFactor(right, arrowWingLength / rightLength)));
    path.lineToPoint(tip);
    return true;
}

} // namespace

VIZFlatPolyline::VIZFlatPolyline(std::span<const Point> points, uint8_t kind) : kind_(kind)
{
    content_.reserve(points.size());
    for (const Point& point : points)
        content_.push_back({static_cast<float>(point.x), static_cast<float>(point.y)});
}

Ref<VIZFlatPolyline> VIZFlatPolyline::polylineWithBytes(std::span<const uint8_t> body)
{
    auto polyline = readPolylineBody(body);
    if (!polyline)
        return nullptr;
    // Starts empty and takes the points directly as FlatPoint. The body's name and ref are not
    // kept, so serializedData cannot give them back.
    auto result = make<VIZFlatPolyline>(std::span<const Point> {}, polyline->kind);
    result->content_.reserve(polyline->count);
    for (uint32_t index = 0; index < polyline->count; ++index)
        result->content_.push_back(polyline->point(index));
    return result;
}

VIZFlatPolyline::~VIZFlatPolyline() = default;

Ref<Data> VIZFlatPolyline::serializedData() const
{
    std::vector<uint8_t> body;
    appendPolylineBody(body, kind_, content_, {}, {});
    return Data::withBytes(std::move(body));
}

Ref<BezierPath> VIZFlatPolyline::scanBytes(std::span<const uint8_t> body, Rect visibleMapSection, Size imageSize, int32_t* kind,
    Ref<String>* name, Ref<String>* ref)
{
    auto polyline = readPolylineBody(body);
    if (!polyline)
        return nullptr;
    // The outputs are set before the points are judged, so a caller can receive kind, name and ref
    // together with a nil path. For a body that is not whole they stay untouched.
    if (kind)
        *kind = polyline->kind;
    if (name)
        *name = textOrNil(polyline->name);
    if (ref)
        *ref = textOrNil(polyline->ref);
    const PixelMapping mapping(visibleMapSection, imageSize);
    if (polyline->count < 2 || !mapping.showsAnything())
        return nullptr;

    std::vector<Point> pixels;
    pixels.reserve(polyline->count);
    for (uint32_t index = 0; index < polyline->count; ++index) {
        if (auto pixel = mapping.pixel(polyline->point(index)))
            pixels.push_back(*pixel);
    }
    // Tested again because the count checked above includes points that had no finite pixel.
    if (pixels.size() < 2)
        return nullptr;

    Ref<BezierPath> path = BezierPath::bezierPath();
    // For a closed kind the last pixel is not drawn to: closePath replaces its stroke and runs
    // from the pixel before it back to the first.
    const bool closes = VIZMapPath::isClosedPathForKind(polyline->kind);
    const bool arrows = polyline->kind == ArrowedHintPathKind;
    // Taken from the body's count, not from the pixels kept. With 25 points the spacing is 2, and
    // when all are kept the arrowheads fall on indexes 2, 5, 8 and so on.
    const uint32_t spacing = arrowSpacing(polyline->count);
    uint32_t sinceArrow = 0;
    for (size_t index = 0; index < pixels.size(); ++index) {
        const Point pixel = pixels[index];
        if (index == 0)
            path->moveToPoint(pixel);
        else if (closes && index + 1 == pixels.size())
            path->closePath();
        else
            path->lineToPoint(pixel);
        if (!arrows)
            continue;
        const Point back = index > 0 ? Point {pixels[index - 1].x - pixel.x, pixels[index - 1].y - pixel.y} : Point {};
        // An arrowhead that cannot be drawn leaves the counter growing, so the next point tries
        // again. A drawn one ends at the tip, which lets the next lineToPoint carry on from this
        // pixel.
        if (sinceArrow >= spacing && addArrowhead(*path, pixel, back))
            sinceArrow = 0;
        else
            ++sinceArrow;
    }
    if (arrows)
        path->setLineCapStyle(LineCapStyle::Round);
    return path;
}
