/*
 * Moves a connector record by an arrow-key step and discards its kept circle when a property
 * changes. The move takes records of other classes too, so it drops the circle itself instead of
 * relying on the override of didChangeProperty.
 */
#include "Docuvane/Shapes/Connector.h"

#include "Docuvane/Shapes/BezierPathRecord.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

DEFINE_CLASS(Connector, OVObject);

void Connector::shiftConnector(OVObject& record, int32_t keyCode, bool fine)
{
    if (!nilForNull(record.valueForKey("x"_key)) || !nilForNull(record.valueForKey("y"_key)))
        return;
    const ShapeShift shift = shapeShiftForKeyCode(keyCode, fine);
    // Both sums are complete before either coordinate is written back.
    const float x = record.floatForKey("x"_key) + shift.dx;
    const float y = record.floatForKey("y"_key) + shift.dy;
    record.takeValueForKey(Number::numberWithFloat(x).get(), &"x"_key);
    record.takeValueForKey(Number::numberWithFloat(y).get(), &"y"_key);
    dropCachedBezierPath(record);
}

void Connector::didChangeProperty(const String* key)
{
    OVObject::didChangeProperty(key);
    dropCachedBezierPath(*this);
}
