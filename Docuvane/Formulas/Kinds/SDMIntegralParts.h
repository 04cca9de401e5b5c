#pragma once

#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

class SDMStroke;
class SDMTextPart;

// ∫ f dx, optionally with limits: slot 0 the integrand, slot 1 the integration variable, slots 2
// and 3 the lower and upper limit (there together or not at all, one level smaller). The sign is
// stretched from glyph pieces to the height of integrand and variable; the "d" before the variable
// is the part's own text part, no child. Integrals have no numeric value: they are integrated by
// the rewrite rules.
class SDMIntegralPart : public SDMSchemePart {
    OBJECT_CLASS(SDMIntegralPart)
public:
    SDMIntegralPart();
    ~SDMIntegralPart() override;

    int16_t numberOfChildren(bool optionalSlotsPresent) const override { return optionalSlotsPresent ? 4 : 2; }
    std::string_view tag() const override { return "int"; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"bvar", "lowlimit", "uplimit"}; }
    std::vector<std::string_view> qualifiers() const override;
    std::optional<int32_t> indexForQualifier(std::string_view qualifier) const override;
    void initWithArray(const std::vector<SDMPartList>* childLists, const SDMQualifiedPartLists* qualified, Dictionary* identifierDic) override;

    SDMExpressionPart* integrand() const { return slotAtIndex(0); }
    SDMExpressionPart* bvar() const { return slotAtIndex(1); }
    SDMExpressionPart* lowlimit() const { return parts_.size() > 2 ? slotAtIndex(2) : nullptr; }
    SDMExpressionPart* uplimit() const { return parts_.size() > 3 ? slotAtIndex(3) : nullptr; }
    bool hasLimits() const { return parts_.size() > 2; }
    SDMTextPart* diffPart() const noexcept { return diffPart_.get(); }

    // Adds two empty limits.
    void upgrade() override;
    // Removes the limits.
    void downgrade() override;
    // While the part is focused, the upgrade and downgrade strokes add and remove the limits.
    bool handleStroke(SDMStroke& stroke) override;
    void setLevel(int16_t level) override;
    // A vector integrated over a vector variable is a scalar; one vector makes a vector; else the
    // integrand's class.
    Ref<String> identifierClassName() override;

    Size size() override;
    void drawWithFrame(Rect frame, Object* view) override;
    Ref<String> latexRepresentation() override;

private:
    Ref<SDMTextPart> diffPart_;
    float diffOrigin_ = 0;
};

// ∫ f dx dy: one sign before a row holding the integrand with its differentials (slot 0).
class SDMDIntegralPart : public SDMSchemePart {
    OBJECT_CLASS(SDMDIntegralPart)
public:
    int16_t numberOfChildren(bool) const override { return 1; }
    std::string_view tag() const override { return "dint"; }

    SDMExpressionPart* argument() const { return slotAtIndex(0); }
    Ref<String> identifierClassName() override;
    Size size() override;
    Ref<String> latexRepresentation() override;
};

// The surface integral: drawn as the base, written ∫∫ in LaTeX.
class SDMSIntegralPart : public SDMDIntegralPart {
    OBJECT_CLASS(SDMSIntegralPart)
public:
    std::string_view tag() const override { return "sint"; }
    Ref<String> latexRepresentation() override;
};

// The line integral: a small circle on the sign.
class SDMLIntegralPart : public SDMDIntegralPart {
    OBJECT_CLASS(SDMLIntegralPart)
public:
    std::string_view tag() const override { return "lint"; }
    void drawWithFrame(Rect frame, Object* view) override;
    Ref<String> latexRepresentation() override;
};
