#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

// A number written with its unit, such as 9.81 m/s², typeset as one unit and written to LaTeX in
// the SI-unit notation. Slot 0 holds the number, slot 1 the unit (kind 7); both keep the part's
// level, and the number gives the part its class and its lines. The part has no value of its own.
class SDMPhysicalValuePart : public SDMSchemePart {
    OBJECT_CLASS(SDMPhysicalValuePart)
public:
    int16_t numberOfChildren(bool) const override { return 2; }
    std::string_view tag() const override { return "pv"; }

    SDMExpressionPart* numberPart() const;
    // Each access makes the unit (and its children) kind 7.
    SDMExpressionPart* unitPart() const;

    // Number and unit side by side on a common baseline (middle line when either has none).
    Size size() override;
    bool hasAscender() override;
    float ascender() override;
    float middleline() override;

    Ref<String> latexRepresentation() override;
    Ref<String> identifierClassName() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;
};
