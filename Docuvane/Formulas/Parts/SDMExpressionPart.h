#pragma once

#include "Docuvane/Formulas/Parts/SDMParentPart.h"

// A row of parts: the root of every formula and the content of every slot of a fixed-slot part.
// What a row adds to a parent part of its own (layout of juxtaposed parts, the row's keyboard
// state machine, its MathML and value) belongs to the row's own operations; here it is the plain
// parent that slots are made of.
class SDMExpressionPart : public SDMParentPart {
    OBJECT_CLASS(SDMExpressionPart)
public:
    // The only child; a row of several (or no) children logs as every part does.
    SDMPart* singlePart() override;
};
