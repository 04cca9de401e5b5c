#pragma once

#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMSchemePart.h"

class SDMFencer;
class SDMStroke;

// A stretchable fence around one row, the argument (slot 0). Each kind makes its fencer on first
// use in the kind's style.
class SDMFencedPart : public SDMSchemePart {
    OBJECT_CLASS(SDMFencedPart)
public:
    SDMFencedPart();
    ~SDMFencedPart() override;

    SDMExpressionPart* argument() const { return slotAtIndex(0); }
    SDMFencer* fencer();

protected:
    virtual int32_t fenceStyle() const = 0;

private:
    Ref<SDMFencer> fencer_;
};

// The plain fences: parentheses, square brackets, braces, bars and a right bar. The part is as tall
// as its argument and a font size wider; it takes the argument's lines. Made by keyboard entry
// (init), a plain fence is an identifier; made from MathML it stays plain.
class SDMPlainFencePart : public SDMFencedPart {
    OBJECT_CLASS(SDMPlainFencePart)
public:
    int16_t numberOfChildren(bool) const override { return 1; }
    void init() override;
    Size size() override;
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    Ref<String> identifierClassName() override;

protected:
    // Bars and square brackets stand in for the parentheses of a matrix that opens the argument.
    virtual bool replacesMatrixFence() const { return false; }
};

// Parentheses, made by the MathML reader where precedence needs them: no element of their own.
class SDMParenthesisPart : public SDMPlainFencePart {
    OBJECT_CLASS(SDMParenthesisPart)
public:
    Ref<String> latexRepresentation() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;
    bool writesNothing() override { return argument()->writesNothing(); }
    Ref<String> plainTextWritten() override;

protected:
    int32_t fenceStyle() const override { return 1; }
};

// Square brackets: the argument's value, always a 4 × 4 matrix class.
class SDMBracketPart : public SDMPlainFencePart {
    OBJECT_CLASS(SDMBracketPart)
public:
    std::string_view tag() const override { return "bracket"; }
    Ref<String> latexRepresentation() override;
    Ref<String> identifierClassName() override;

protected:
    int32_t fenceStyle() const override { return 2; }
    bool replacesMatrixFence() const override { return true; }
};

class SDMCurlyBracketPart : public SDMPlainFencePart {
    OBJECT_CLASS(SDMCurlyBracketPart)
public:
    std::string_view tag() const override { return "curly"; }
    Ref<String> latexRepresentation() override;

protected:
    int32_t fenceStyle() const override { return 6; }
};

// The absolute value: of a number its magnitude; around a lone matrix, the matrix's determinant
// notation, classed as the matrix's first cell.
class SDMAbsolutePart : public SDMPlainFencePart {
    OBJECT_CLASS(SDMAbsolutePart)
public:
    std::string_view tag() const override { return "abs"; }
    Ref<String> latexRepresentation() override;
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    Ref<String> identifierClassName() override;

protected:
    int32_t fenceStyle() const override { return 3; }
    bool replacesMatrixFence() const override { return true; }
};

// A single bar on the right; valued and classed as the absolute value.
class SDMRightBarPart : public SDMAbsolutePart {
    OBJECT_CLASS(SDMRightBarPart)
public:
    std::string_view tag() const override { return "rightbar"; }
    Ref<String> latexRepresentation() override;

protected:
    int32_t fenceStyle() const override { return 5; }
};

// A fence whose scripts stand right of the closing piece. While focused as a whole it takes the
// upgrade and downgrade strokes, which change nothing: all its slots are always there.
class SDMScriptedFencePart : public SDMFencedPart {
    OBJECT_CLASS(SDMScriptedFencePart)
public:
    bool hasLimits() const { return true; }
    bool shouldHaveFencer() const { return true; }
    bool handleStroke(SDMStroke& stroke) override;

protected:
    // The argument's lines, rounded up.
    void takeLinesOf(SDMPart& argument);
};

// ⟨a⟩ₛ: slot 0 the argument, slot 1 the suffix (one level smaller).
class SDMSpikyBracketPart : public SDMScriptedFencePart {
    OBJECT_CLASS(SDMSpikyBracketPart)
public:
    int16_t numberOfChildren(bool) const override { return 2; }
    std::string_view tag() const override { return "spiky"; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"suffix"}; }
    std::vector<std::string_view> qualifiers() const override { return {"suffix"}; }
    std::optional<int32_t> indexForQualifier(std::string_view qualifier) const override;

    SDMExpressionPart* suffix() const { return slotAtIndex(1); }
    void setLevel(int16_t level) override;
    Size size() override;
    Ref<String> latexRepresentation() override;
    Ref<String> identifierClassName() override;

protected:
    int32_t fenceStyle() const override { return 7; }
};

// The evaluation bracket [F]ₐᵇ, F(b) − F(a): slot 0 the expression, slot 1 its variable (never shown,
// written as the bound variable), slots 2 and 3 the lower and upper limit (one level smaller).
class SDMDeterminedPart : public SDMScriptedFencePart {
    OBJECT_CLASS(SDMDeterminedPart)
public:
    int16_t numberOfChildren(bool) const override { return 4; }
    std::string_view tag() const override { return "determined"; }
    std::vector<std::string_view> acceptedQualifiers() const override { return {"bvar", "lowlimit", "uplimit"}; }
    std::vector<std::string_view> qualifiers() const override { return {"bvar", "lowlimit", "uplimit"}; }
    std::optional<int32_t> indexForQualifier(std::string_view qualifier) const override;

    SDMExpressionPart* integrand() const { return argument(); }
    SDMExpressionPart* bvar() const { return slotAtIndex(1); }
    SDMExpressionPart* lowlimit() const { return slotAtIndex(2); }
    SDMExpressionPart* uplimit() const { return slotAtIndex(3); }
    void setLevel(int16_t level) override;
    Size size() override;
    Ref<String> latexRepresentation() override;
    Ref<String> identifierClassName() override;

protected:
    int32_t fenceStyle() const override { return 2; }
};

// The slot of a bound variable, a lower and an upper limit (1, 2, 3): shared by the kinds that
// carry them.
std::optional<int32_t> limitSlotForQualifier(std::string_view qualifier);
