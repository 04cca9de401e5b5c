/*
 * Builds the drawable path of a shape or connector record on first request and keeps it on the
 * record as a transient object. Both entry points go through securedBezierPath, which answers from
 * the kept value or runs the builder passed to it and stores the outcome, with the null value
 * standing for no path. For shapes the builder reads the archived data, picks a construction by
 * kind and then applies the rotation. Nothing here compares a kept path with the current geometry,
 * so whoever changes a record must drop it.
 */
#include "Docuvane/Shapes/CachedBezierPathExtension.h"

#include "Docuvane/Shapes/SDMBezierPathExtension.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Geometry/AffineTransform.h"
#include "Platform/Graphics/Paths/BezierPath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Larger sizes are not cut down to this one: textPath uses size 1 for them, as it does for zero
// and negative sizes.
constexpr double largestTextSize = 1000;
// A coil draws at most one turn.
constexpr int64_t largestCoilSweep = 360;
// Degrees from the start of one stroke to the start of the next; a stroke covers 9 of them, which
// leaves a gap of 3.
constexpr int64_t coilStrokeStep = 12;

// A number of the record as a double; none when unset, NaN when set to something not finite.
std::optional<double> shapeParameter(OVObject& record, const Key& key)
{
    // An object that is no number counts as unset, like the null value.
    auto number = as<Number>(nilForNull(record.valueForKey(key)));
    if (!number)
        return std::nullopt;
    return number->doubleValue();
}

// Whole degrees of a parameter, as an integer reads it; none for an unset or endless value.
std::optional<int64_t> wholeDegrees(OVObject& record, const Key& key)
{
    // An unset parameter counts as 0 degrees, so only an infinite or NaN one gives no result.
    const double degrees = shapeParameter(record, key).value_or(0);
    if (!std::isfinite(degrees))
        return std::nullopt;
    // The limit keeps the cast defined for huge doubles and leaves room in 64 bits for coilPath to
    // add a full turn. The cast drops the fraction towards zero: 12.9 gives 12 and -0.5 gives 0.
    constexpr double limit = 2147483647.0;
    return static_cast<int64_t>(std::clamp(degrees, -limit, limit));
}

// The rectangle of a rectangle kind: the empty one for data of another class; none for data that
// is not finite.
std::optional<Rect> shapeRectangle(const Object* data)
{
    const Rect rect = rectOfShapeData(data).value_or(Rect {});
    return isFiniteRect(rect) ? std::optional<Rect>(rect) : std::nullopt;
}

Ref<BezierPath> pathThroughPoints(const std::vector<Point>& points, bool asCurve)
{
    if (points.empty())
        return nullptr;
    auto path = BezierPath::bezierPath();
    path->moveToPoint(points[0]);
    // Exactly four points make one cubic segment: the first and last are its ends, the second and
    // third its control points. A curve of three or five points falls through to straight lines.
    if (asCurve && points.size() == 4) {
        path->curveToPoint(points[3], points[1], points[2]);
        return path;
    }
    for (size_t index = 1; index < points.size(); ++index)
        path->lineToPoint(points[index]);
    return path;
}

Ref<BezierPath> pointListPath(const Object* data, bool asCurve)
{
    auto* list = as<const Array>(data);
    auto points = list ? pointsOfShapeList(*list) : std::nullopt;
    // One element that is no point, or one infinite or NaN coordinate, voids the whole list; no
    // point is skipped.
    if (!points || !std::all_of(points->begin(), points->end(), isFinitePoint))
        return nullptr;
    return pathThroughPoints(*points, asCurve);
}

Ref<BezierPath> textPath(OVObject& record, const Object* data)
{
    // The data of a text is a list of exactly two elements, the position and then the string;
    // saveTextIVarObjectForBezierPath writes the same layout.
    auto* list = as<const Array>(data);
    if (!list || list->count() != 2)
        return nullptr;
    auto position = pointOfShapeElement(list->objectAtIndex(0));
    auto* text = as<String>(list->objectAtIndex(1));
    double size = shapeParameter(record, "param1"_key).value_or(1);
    if (!position || !text || !isFinitePoint(*position) || !std::isfinite(size))
        return nullptr;
    if (!(size > 0 && size <= largestTextSize))
        size = 1;
    record.setIVarObject(text, "text"_key);
    auto font = Font::systemFontOfSize(size);
    auto path = BezierPath::bezierPath();
    // The glyph outlines start at the current point, so this move must come before they are
    // appended. Without a font the path consists of the move alone.
    path->moveToPoint(*position);
    if (font)
        appendBezierPathWithString(*path, *text, *font);
    return path;
}

Ref<BezierPath> torroidPath(Rect rect)
{
    // The ring is a fifteenth of width plus height thick: for 30 by 30 the inset is 4 and the hole
    // measures 22 by 22.
    const float inset = static_cast<float>((rect.size.width + rect.size.height) / 15);
    auto path = BezierPath::bezierPathWithOvalInRect(rect);
    const Rect hole = makeRect(rect.origin.x + inset, rect.origin.y + inset, rect.size.width - 2 * inset, rect.size.height - 2 * inset);
    // Reversed, the hole runs against the outer ellipse, so the two windings cancel inside it and
    // a fill by the nonzero rule leaves it empty.
    path->appendBezierPath(*BezierPath::bezierPathWithOvalInRect(hole)->bezierPathByReversingPath());
    return path;
}

// The torroid a coil winds over: the record of the same entity whose primary key the coil's data
// names.
Ref<OVObject> torroidOfCoil(OVObject& coil, const Object* data)
{
    auto* dictionary = as<const Dictionary>(data);
    Object* key = dictionary ? nilForNull(dictionary->objectForKey("torroidKey")) : nullptr;
    OVEditingContext* context = coil.editingContext();
    OVEntity* entity = coil.entity();
    if (!key || !context || !entity || !entity->name())
        return nullptr;
    return context->objectWithPrimaryKey(key, *entity->name());
}

Ref<BezierPath> coilPath(OVObject& coil, const Object* data)
{
    auto torroid = torroidOfCoil(coil, data);
    auto start = wholeDegrees(coil, "param1"_key);
    auto end = wholeDegrees(coil, "param2"_key);
    if (!torroid || !start || !end)
        return nullptr;
    // The ellipse comes from the torroid's data; of the coil's own data only the key is read.
    auto rect = shapeRectangle(shapeDataObject(*torroid).get());
    if (!rect)
        return nullptr;
    // A sweep longer than a turn is cut: 0 to 720 ends at 360. An end at or before the start stays
    // as it is and gives a path without strokes.
    const int64_t stop = std::min(*end, *start + largestCoilSweep);
    const double cx = rect->origin.x + rect->size.width / 2;
    const double cy = rect->origin.y + rect->size.height / 2;
    const double rx = rect->size.width / 2;
    const double ry = rect->size.height / 2;
    // The same thickness as in torroidPath, so that the strokes reach from the rim of the ring to
    // its hole.
    const double d = static_cast<float>((rect->size.width + rect->size.height) / 15);
    // Gives the point at an angle on the torroid's ellipse with both half axes lengthened by grow,
    // so 0 lies on the outer rim and -d on the rim of the hole.
    auto at = [&](int64_t degrees, double grow) {
        const double radians = static_cast<float>(static_cast<double>(degrees) / 180 * 3.14159);
        return Point {cx + (rx + grow) * std::cos(radians), cy + (ry + grow) * std::sin(radians)};
    };
    // "fill" winds from the outer rim down into the hole, else from the hole up to the rim.
    const bool inward = coil.boolForKey("fill"_key);
    const double from = inward ? 0 : -d;
    const double to = inward ? -d : 0;
    // The control points overshoot both rims, which bends each stroke around the ring. For a 30 by
    // 30 torroid the rims lie at 15 and 11, and an inward stroke has its control points at 19 and
    // 7.
    const double firstBulge = inward ? d : -2 * d;
    const double secondBulge = inward ? -2 * d : d;
    auto path = BezierPath::bezierPath();
    // A stroke is drawn only while more than one step remains before the stop: from 0 to 360 the
    // strokes start at 0, 12 and so on up to 336, 29 in all.
    for (int64_t theta = *start; theta < stop - coilStrokeStep; theta += coilStrokeStep) {
        path->moveToPoint(at(theta, from));
        path->curveToPoint(at(theta + 9, to), at(theta + 3, firstBulge), at(theta + 6, secondBulge));
    }
    return path;
}

Ref<BezierPath> buildShapePath(OVObject& record)
{
    // Missing data must end here, because shapeRectangle would turn it into the empty rectangle.
    if (!nilForNull(record.valueForKey("data"_key)))
        return nullptr;
    auto data = shapeDataObject(record);
    switch (record.integerForKey("kind"_key)) {
    case ShapeKindRect:
        if (auto rect = shapeRectangle(data.get()))
            return BezierPath::bezierPathWithRect(*rect);
        return nullptr;
    case ShapeKindOval:
        if (auto rect = shapeRectangle(data.get()))
            return BezierPath::bezierPathWithOvalInRect(*rect);
        return nullptr;
    case ShapeKindTorroid:
        if (auto rect = shapeRectangle(data.get()))
            return torroidPath(*rect);
        return nullptr;
    case ShapeKindPolyline: return pointListPath(data.get(), false);
    case ShapeKindCurve: return pointListPath(data.get(), true);
    case ShapeKindText: return textPath(record, data.get());
    case ShapeKindCoil: return coilPath(record, data.get());
    default: return nullptr;
    }
}

// Turns the path about the centre of its bounds; NO for an angle that is not finite.
bool rotateShapePath(OVObject& record, BezierPath& path)
{
    auto angle = shapeParameter(record, "rotationAngle"_key);
    if (!angle)
        return true;
    if (!std::isfinite(*angle))
        return false;
    const Rect bounds = path.bounds();
    auto transform = AffineTransform::transform();
    // The steps reach a point in reverse order: the centre moves to the origin, the turn follows,
    // and the first move puts the centre back.
    transform->translateXBy(bounds.midX(), bounds.midY());
    transform->rotateByDegrees(*angle);
    transform->translateXBy(-bounds.midX(), -bounds.midY());
    path.transformUsingAffineTransform(*transform);
    return true;
}

// The kept path, or the kept answer that there is none (the null value), or nothing kept.
Ref<Object> keptBezierPath(OVObject& record) { return record.iVarObjectForKey("cachedBezierPath"_key); }

Ref<BezierPath> keepBezierPath(OVObject& record, Ref<BezierPath> path)
{
    // No path is stored as the null value, because a missing transient object means that nothing
    // was built yet.
    record.setIVarObject(path ? static_cast<Object*>(path.get()) : Null::null(), "cachedBezierPath"_key);
    return path;
}

template <class Build>
Ref<BezierPath> securedBezierPath(OVObject* record, bool* built, Build build)
{
    if (built)
        *built = false;
    if (!record)
        return nullptr;
    // A kept null value is an object too, so it enters this branch, and the cast turns it into no
    // path without building again.
    if (auto kept = keptBezierPath(*record))
        return as<BezierPath>(kept);
    if (built)
        *built = true;
    return keepBezierPath(*record, build(*record));
}

} // namespace

Ref<BezierPath> secureExistenceOfCachedBezierPathForBezierPath(OVObject* record, bool* built)
{
    return securedBezierPath(record, built, [](OVObject& shape) -> Ref<BezierPath> {
        auto path = buildShapePath(shape);
        return path && rotateShapePath(shape, *path) ? path : nullptr;
    });
}

Ref<BezierPath> secureExistenceOfCachedBezierPathForConnector(OVObject* record, bool* built)
{
    return securedBezierPath(record, built, [](OVObject& connector) -> Ref<BezierPath> {
        const Point center {connector.floatForKey("x"_key), connector.floatForKey("y"_key)};
        if (!isFinitePoint(center))
            return nullptr;
        // A connector at 5, 7 gets the rectangle from 4, 6 with size 2 by 2.
        return BezierPath::bezierPathWithOvalInRect(makeRect(center.x - 1, center.y - 1, 2, 2));
    });
}

void saveTextIVarObjectForBezierPath(OVObject& record)
{
    if (record.integerForKey("kind"_key) != ShapeKindText)
        return;
    auto list = as<Array>(shapeDataObject(record));
    Ref<Object> text = nilForNull(record.iVarObjectForKey("text"_key));
    if (!list || list->count() != 2 || !text)
        return;
    // The position goes back as the object that was read, so a grid point is not turned into a
    // point value.
    setShapeDataObject(record, Array::withObjects({Ref<Object>(list->objectAtIndex(0)), text}).get());
}

void dropUnbuiltBezierPaths(const Array& records)
{
    for (const auto& element : records.elements())
        if (auto* record = as<OVObject>(element.get()); record && Null::isNull(keptBezierPath(*record).get()))
            dropCachedBezierPath(*record);
}
