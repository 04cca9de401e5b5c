/*
 * Gives objects of other classes the behaviour of the shape and connector record classes by
 * forwarding to shared free functions. The object passed in carries all the state. A key other
 * than kindString reads as nil and is ignored when written, while a change of any property drops
 * the kept path.
 */
#include "Docuvane/Shapes/ShapeCustomLogic.h"

#include "Docuvane/Shapes/BezierPathRecord.h"
#include "Docuvane/Shapes/ShapeRecordData.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"

DEFINE_CLASS(BezierPathCustomLogic, OVCustomClassProtocol);
DEFINE_CLASS(ConnectorCustomLogic, OVCustomClassProtocol);

Ref<Object> BezierPathCustomLogic::customLogicValueForKey(const String& key, OVObject& object)
{
    return key.isEqualToString(&"kindString"_key) ? kindStringOfBezierPath(object) : nullptr;
}

void BezierPathCustomLogic::takeCustomLogicValue(Object* value, const String& key, OVObject& object)
{
    if (key.isEqualToString(&"kindString"_key))
        takeKindStringForBezierPath(object, value);
}

void BezierPathCustomLogic::didChangeProperty(const String& key, OVObject& object) { dropCachedBezierPath(object); }

void ConnectorCustomLogic::didChangeProperty(const String& key, OVObject& object) { dropCachedBezierPath(object); }
