#pragma once

#include "Docuvane/Documents/SDMTextAttachment.h"

#include <optional>

// The base of formula attachments as the styling pass sees them: whether a formula stands in
// text or on a line of its own, its label, and its alignment with the other formulas of an
// equation array. The formula carrier derives from it.
class SDMFormulaAttachment : public SDMTextAttachment {
    OBJECT_CLASS(SDMFormulaAttachment)
public:
    virtual bool isTextFormula() const { return textFormula_; }
    virtual void setTextFormula(bool flag) { textFormula_ = flag; }
    // The number of terms after which a long formula is broken into lines; 0 for none.
    virtual int multilineSeparation() const { return 0; }
    // Makes the formula record of a numbered formula that has none, in the section.
    virtual bool createFormulaInSection(OVObject& section) { return false; }
    virtual void setLabel(String* label) {}
    // Where the formula's comparison sign stands from its left edge, when it has one.
    virtual std::optional<double> minLeftMarginToCompareSymbol() const { return std::nullopt; }
    virtual double minWidth() const { return 0; }
    virtual void setLeftMarginToCompareSymbol(double margin) {}
    virtual void setBorderWidth(double width) {}

private:
    bool textFormula_ = false;
};
