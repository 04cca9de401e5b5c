#pragma once

#include "Entavo/Objects/OVObject.h"

#include <cstdint>

// A connector record of a primitive (a pin of a schematic symbol): "x" and "y" in grid units and
// its "name"; drawn as a circle of diameter 2 around its position (CachedBezierPathExtension.h).
// Every property change drops the record's built circle.
class Connector : public OVObject {
    OBJECT_CLASS(Connector)
public:
    // Moves the connector one grid step (one fine-grid step, 0.1, when fine) in the direction of an
    // arrow key (123 left, 124 right, 125 down, 126 up); both coordinates are written back in
    // single precision. A connector without x or y stays.
    static void shiftConnector(OVObject& record, int32_t keyCode, bool fine);

    void didChangeProperty(const String* key) override;
};
