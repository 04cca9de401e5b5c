#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

class SDMStroke;

// A large operator sign followed by its argument, optionally with a lower limit below and an upper
// limit above the sign. Slot 0 is the argument; slots 1 (lower limit) and 2 (upper limit) are
// there together or not at all, one level smaller and set as text formulas. The sign is a glyph
// of "Symbol" at 1.5 × the font size, in a box as large as that font's box.
class SDMLargeOperatorPart : public SDMSchemePart {
    OBJECT_CLASS(SDMLargeOperatorPart)
public:
    int16_t numberOfChildren(bool optionalSlotsPresent) const override { return optionalSlotsPresent ? 3 : 1; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"bvar", "lowlimit", "uplimit"}; }
    std::vector<std::string_view> qualifiers() const override;
    std::optional<int32_t> indexForQualifier(std::string_view qualifier) const override;
    // The inherited construction; then a bound variable given as "bvar" is put in front of the
    // lower limit (with "=" when the limit has a value: i = 1) and both limits become text formulas.
    void initWithArray(const std::vector<SDMPartList>* childLists, const SDMQualifiedPartLists* qualified, Dictionary* identifierDic) override;

    SDMExpressionPart* argument() const;
    SDMExpressionPart* lowlimit() const;
    SDMExpressionPart* uplimit() const;
    bool hasLimits() const { return parts_.size() > 1; }

    void setLevel(int16_t level) override;
    // Adds empty limits.
    void upgrade() override;
    // Removes the limits.
    void downgrade() override;
    // While the part is focused, the upgrade and downgrade strokes add and remove the limits.
    bool handleStroke(SDMStroke& stroke) override;

    Size size() override;
    Ref<String> latexRepresentation() override;
    Ref<String> identifierClassName() override;
    // The bound variable of an assignment "i = a" in the lower limit as "bvar", the rest as
    // "lowlimit"; any other lower limit as an implicit product in "bvar".
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;

protected:
    // The sign's glyph index in "Symbol".
    virtual uint16_t signGlyph() const = 0;
    // The LaTeX command of the sign ("\sum").
    virtual const char* latexCommand() const = 0;
};

// The summation sign.
class SDMSumPart : public SDMLargeOperatorPart {
    OBJECT_CLASS(SDMSumPart)
public:
    std::string_view tag() const override { return "sum"; }

protected:
    uint16_t signGlyph() const override { return 45; }
    const char* latexCommand() const override { return "\\sum"; }
};

// The product sign.
class SDMProductPart : public SDMLargeOperatorPart {
    OBJECT_CLASS(SDMProductPart)
public:
    std::string_view tag() const override { return "prod"; }

protected:
    uint16_t signGlyph() const override { return 46; }
    const char* latexCommand() const override { return "\\prod"; }
};
