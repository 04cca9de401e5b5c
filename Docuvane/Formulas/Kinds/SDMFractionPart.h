#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

// A numerator over a denominator with a bar; inside a formula set in running text, the two side
// by side with a slash. Slot 0 is the numerator, slot 1 the denominator. A fraction at level 0
// keeps full-size slots (also inside another fraction); a deeper one makes them one level smaller.
class SDMFractionPart : public SDMSchemePart {
    OBJECT_CLASS(SDMFractionPart)
public:
    int16_t numberOfChildren(bool) const override { return 2; }
    std::string_view tag() const override { return "divide"; }

    SDMExpressionPart* enumerator() const;
    SDMExpressionPart* argument() const { return enumerator(); }
    SDMExpressionPart* denominator() const;

    void setLevel(int16_t level) override;
    // Switching between running text and display re-lays the fraction out.
    void setTextFormula(bool flag) override;

    Size size() override;
    // Displayed: the bar. In running text: half the height.
    float middleline() override;
    // In running text the numerator's line; displayed, a fraction centres its bar.
    float ascender() override;
    bool hasAscender() override;

    Ref<String> latexRepresentation() override;
    Ref<String> latexRepresentationForSIUnit() override;
    // Numerator over denominator; none without both values or for a zero denominator.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    Ref<String> identifierClassName() override;

protected:
    // The slots as parts: a kind may fill them with parts of its own that hold a row.
    SDMPart* numeratorSlot() const;
    SDMPart* denominatorSlot() const;

private:
    // The gap between numerator and denominator of the displayed layout.
    float displayedGap() const;
    void layOutDisplayed(Size numerator, Size denominator);
    void layOutInline(Size numerator, Size denominator);
};
