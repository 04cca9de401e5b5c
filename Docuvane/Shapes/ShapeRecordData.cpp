/*
 * Converts between the archived data of a record and the objects, points and rectangles that path
 * building works with. Reading goes in two stages: the archive is decoded into an object, then
 * that object is checked for the class and kind expected, and a mismatch gives an empty result
 * instead of an exception.
 */
#include "Docuvane/Shapes/ShapeRecordData.h"

#include "Baserik/Archiving/SRSerializer.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Tools/SRGrid2DPoint.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Value.h"

#include <cmath>

Ref<Object> shapeDataObject(OVObject& record)
{
    auto data = as<Data>(record.valueForKey("data"_key));
    if (!data)
        return nullptr;
    try {
        return SRDeserializer::deserializedObjectFromData(*data);
    } catch (const Exception& exception) {
        // An archive that fails to decode looks to callers like a record without data; only the
        // log tells them apart.
        SRLog("The shape data of %@ does not read: %@", &record, &exception.reason());
        return nullptr;
    }
}

void setShapeDataObject(OVObject& record, Object* value)
{
    record.takeValueForKey(SRSerializer::serializedObject(value).get(), &"data"_key);
}

std::optional<Point> pointOfShapeElement(const Object* element)
{
    if (auto* gridPoint = as<const SRGrid2DPoint>(element))
        return gridPoint->pointValue();
    // The kind is checked before the value is read, since a value object can also hold a
    // rectangle.
    if (auto* value = as<const Value>(element); value && value->kind() == Value::Kind::Point)
        return value->pointValue();
    return std::nullopt;
}

std::optional<std::vector<Point>> pointsOfShapeList(const Array& list)
{
    std::vector<Point> points;
    points.reserve(list.count());
    for (const auto& element : list.elements()) {
        auto point = pointOfShapeElement(element.get());
        // A single foreign element voids the list. An empty list, in contrast, gives an empty
        // vector, which pathThroughPoints answers with no path.
        if (!point)
            return std::nullopt;
        points.push_back(*point);
    }
    return points;
}

std::optional<Rect> rectOfShapeData(const Object* data)
{
    if (auto* value = as<const Value>(data); value && value->kind() == Value::Kind::Rect)
        return value->rectValue();
    return std::nullopt;
}

bool isFinitePoint(Point point) { return std::isfinite(point.x) && std::isfinite(point.y); }

bool isFiniteRect(Rect rect) { return isFinitePoint(rect.origin) && std::isfinite(rect.size.width) && std::isfinite(rect.size.height); }

void dropCachedBezierPath(OVObject& record) { record.removeIVarObjectForKey("cachedBezierPath"_key); }
