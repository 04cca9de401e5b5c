/*
 * Defines the two custom-logic classes and, during static initialization, maps their names to the
 * record classes, so callers of this code need no set-up step.
 */
#include "Tessarine/Demo/DemoShapeRecords.h"

#include "Docuvane/Shapes/BezierPathRecord.h"
#include "Docuvane/Shapes/Connector.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Demo_Shape, BezierPathCustomLogic);
DEFINE_CLASS(Demo_Connector, ConnectorCustomLogic);

namespace {

const bool demoRecordClassesRegistered = [] {
    OVObject::registerObjectClassAlias("Demo_Shape", BezierPathRecord::staticClass());
    OVObject::registerObjectClassAlias("Demo_Connector", Connector::staticClass());
    return true;
}();

} // namespace
