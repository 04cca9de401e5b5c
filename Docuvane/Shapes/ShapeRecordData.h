#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <optional>
#include <vector>

class Array;
class OVObject;
class Object;

// The kinds of shape records. In the design view's choice of what to create, the connector kind
// makes a connector record instead of a shape.
enum ShapeKind : int32_t {
    ShapeKindRect = 0,
    ShapeKindOval = 1,
    ShapeKindPolyline = 2,
    ShapeKindCurve = 3,
    ShapeKindText = 4,
    ShapeKindConnector = 5,
    ShapeKindTorroid = 6,
    ShapeKindCoil = 7,
};

// Whether the kind keeps one rectangle in its data (rectangles, ovals, torroids).
inline bool isRectangleShapeKind(int32_t kind)
{
    return kind == ShapeKindRect || kind == ShapeKindOval || kind == ShapeKindTorroid;
}

// A record's geometry is kept in grid units, serialized in the system archive format in its
// "data". The data comes from storage and other processes: it is read by the bounded archive
// reader, and a damaged archive reads as nothing (logged).

// The object the record's data holds; nil without data or for data that does not read.
Ref<Object> shapeDataObject(OVObject& record);
// Serializes the object as the record's data (through the record's change checks).
void setShapeDataObject(OVObject& record, Object* value);

// The point of a point-list element: a point value or a grid point; none for anything else.
std::optional<Point> pointOfShapeElement(const Object* element);
// The points of a list, in order; none when any element is no point.
std::optional<std::vector<Point>> pointsOfShapeList(const Array& list);
// The rectangle of a rectangle value; none for any other object.
std::optional<Rect> rectOfShapeData(const Object* data);

bool isFinitePoint(Point point);
bool isFiniteRect(Rect rect);

// Drops the record's built path ("cachedBezierPath"), so that the next drawing builds it again.
void dropCachedBezierPath(OVObject& record);
