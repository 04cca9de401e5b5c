#pragma once

#include "Entavo/Objects/OVObject.h"

#include <cstdint>

// A shape record of a primitive (a schematic symbol or a PCB footprint): its "kind", its geometry
// in grid units in "data", "param1", "param2", "fill" and "rotationAngle" (ShapeRecordData.h,
// CachedBezierPathExtension.h). Models name this object class "BezierPath", an alias of the object
// framework (the runtime name is the graphics layer's path class).
//
// The key "customLogicValue_kindString" answers the text of a text shape or the kind's name, and
// takes the text of a text shape. Every property change drops the record's built path.
// "Rect", "Oval", "Polyline", "Curve", "Text", "Torroid" for kinds 0 to 4 and 6, nil for any
// other; a text shape's transient text instead, when it has one.
Ref<String> kindStringOfBezierPath(OVObject& record);
// Only a text shape takes the value: as its transient text, written into its data.
void takeKindStringForBezierPath(OVObject& record, Object* value);

class BezierPathRecord : public OVObject {
    OBJECT_CLASS(BezierPathRecord)
public:
    // The name models give the class.
    static constexpr const char* modelClassName = "BezierPath";

    // Moves the shape one grid step (one fine-grid step, 0.1, when fine) in the direction of an
    // arrow key: 123 left, 124 right, 125 down, 126 up. Rectangles, ovals and torroids move their
    // origin, polylines and curves every point (written back as point values), texts their
    // position; other kinds stay. Other key codes move nothing but still rewrite the geometry.
    static void shiftBezierPath(OVObject& record, int32_t keyCode, bool fine);

    // The key "customLogicValue_kindString" (kindStringOfBezierPath, takeKindStringForBezierPath).
    Ref<String> kindString() { return kindStringOfBezierPath(*this); }
    void setKindString(Object* value) { takeKindStringForBezierPath(*this, value); }

    void didChangeProperty(const String* key) override;
};

// The step of an arrow key in grid units (single precision), and its direction.
struct ShapeShift {
    float dx = 0;
    float dy = 0;
};
ShapeShift shapeShiftForKeyCode(int32_t keyCode, bool fine);
