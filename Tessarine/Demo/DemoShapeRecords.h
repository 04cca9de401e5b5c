#pragma once

#include "Docuvane/Shapes/ShapeCustomLogic.h"

// The demo model's shape and connector entities. The meta model names an entity's object class by
// the entity's own name, so the two names stand for the record classes BezierPath and Connector
// (object class aliases, registered when the library loads); the forms' stand-ins of the records
// get the same keys from these custom-logic classes.
class Demo_Shape : public BezierPathCustomLogic {
    OBJECT_CLASS(Demo_Shape)
};

class Demo_Connector : public ConnectorCustomLogic {
    OBJECT_CLASS(Demo_Connector)
};
