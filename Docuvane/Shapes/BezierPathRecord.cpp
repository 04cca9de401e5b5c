/*
 * Moves shape records by key code and gives them a readable name. A key code becomes a shift, new
 * geometry is built from the record's data according to its kind, and the result is stored before
 * the cached path is dropped. The name is the record's text if it has one, else a word for its
 * kind; setting it affects text shapes only.
 */
#include "Docuvane/Shapes/BezierPathRecord.h"

#include "Docuvane/Shapes/CachedBezierPathExtension.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Value.h"

DEFINE_CLASS(BezierPathRecord, OVObject,
    c.keyAccessor("customLogicValue_kindString", &BezierPathRecord::kindString);
    c.keySetter("setCustomLogicValue_kindString:", &BezierPathRecord::setKindString););

namespace {

// The constant exists to run the registration during static initialisation; its value carries no
// information.
const bool bezierPathAliasRegistered = [] {
    OVObject::registerObjectClassAlias(BezierPathRecord::modelClassName, BezierPathRecord::staticClass());
    return true;
}();

Point shifted(Point point, ShapeShift shift) { return Point {point.x + shift.dx, point.y + shift.dy}; }

// The list with each point moved, as point values; other elements stay as they are.
Ref<Array> shiftedPointList(const Array& list, ShapeShift shift)
{
    Array::Elements moved;
    moved.reserve(list.count());
    for (const auto& element : list.elements()) {
        auto point = pointOfShapeElement(element.get());
        moved.push_back(point ? Ref<Object>(Value::valueWithPoint(shifted(*point, shift))) : element);
    }
    return Array::withElements(std::move(moved));
}

// The moved geometry of the record's data; nil when this kind or data does not move.
Ref<Object> shiftedShapeData(OVObject& record, ShapeShift shift)
{
    const int32_t kind = record.integerForKey("kind"_key);
    if (isRectangleShapeKind(kind)) {
        // Missing or null data must stop here: the fallback to an empty rectangle below would
        // otherwise store geometry for a shape that has none.
        if (!nilForNull(record.valueForKey("data"_key)))
            return nullptr;
        Rect rect = rectOfShapeData(shapeDataObject(record).get()).value_or(Rect {});
        rect.origin = shifted(rect.origin, shift);
        return Value::valueWithRect(rect);
    }
    auto list = as<Array>(shapeDataObject(record));
    if (!list)
        return nullptr;
    if (kind == ShapeKindPolyline || kind == ShapeKindCurve)
        return shiftedPointList(*list, shift);
    // A text shape's data is a pair whose first element is the position. Only that one moves; the
    // second is carried over as it is.
    if (kind != ShapeKindText || list->count() != 2)
        return nullptr;
    auto position = pointOfShapeElement(list->objectAtIndex(0));
    if (!position)
        return nullptr;
    return Array::withObjects({Value::valueWithPoint(shifted(*position, shift)), Ref<Object>(list->objectAtIndex(1))});
}

} // namespace

ShapeShift shapeShiftForKeyCode(int32_t keyCode, bool fine)
{
    const float step = fine ? 0.1f : 1.0f;
    switch (keyCode) {
    // 123 and 124 move along x, 125 and 126 along y, by 1 or, when fine, by 0.1. With another code
    // the shift is zero, yet the caller still stores the data again.
    case 123: return {-step, 0};
    case 124: return {step, 0};
    case 125: return {0, -step};
    case 126: return {0, step};
    default: return {};
    }
}

void BezierPathRecord::shiftBezierPath(OVObject& record, int32_t keyCode, bool fine)
{
    auto moved = shiftedShapeData(record, shapeShiftForKeyCode(keyCode, fine));
    if (!moved)
        return;
    setShapeDataObject(record, moved.get());
    // The record may be any OVObject, so the drop cannot be left to the didChangeProperty of this
    // class.
    dropCachedBezierPath(record);
}

Ref<String> kindStringOfBezierPath(OVObject& record)
{
    // Text wins over the kind, whatever the kind is; "Text" appears only for a text shape without
    // a string here.
    if (auto text = as<String>(record.iVarObjectForKey("text"_key)))
        return text;
    switch (record.integerForKey("kind"_key)) {
    case ShapeKindRect: return "Rect"_s;
    case ShapeKindOval: return "Oval"_s;
    case ShapeKindPolyline: return "Polyline"_s;
    case ShapeKindCurve: return "Curve"_s;
    case ShapeKindText: return "Text"_s;
    case ShapeKindTorroid: return "Torroid"_s;
    default: return nullptr;
    }
}

void takeKindStringForBezierPath(OVObject& record, Object* value)
{
    // For other kinds the value is ignored, so a shape cannot change its kind through its name.
    if (record.integerForKey("kind"_key) != ShapeKindText)
        return;
    // Must precede the save, which is handed only the record and not the value.
    record.setIVarObject(value, "text"_key);
    saveTextIVarObjectForBezierPath(record);
}

void BezierPathRecord::didChangeProperty(const String* key)
{
    OVObject::didChangeProperty(key);
    // Dropped for every key, without asking whether it affects the outline, so a new property
    // needs no entry here.
    dropCachedBezierPath(*this);
}
