#pragma once

#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"

// One piece of a piecewise function: valid on the closed interval [start, stop], carrying its
// formula as MathML. It shows only its interval ("[start]", the last piece "[start] [stop]").
class SDMFunctionClusterSegmentPart : public SDMTextPart {
    OBJECT_CLASS(SDMFunctionClusterSegmentPart)
public:
    SDMFunctionClusterSegmentPart();
    ~SDMFunctionClusterSegmentPart() override;

    void setStart(double start, double stop);
    void markAsLastPart();
    double start() const noexcept { return start_; }
    double stop() const noexcept { return stop_; }
    const Ref<String>& functionMathML() const noexcept { return functionMathML_; }
    void setFunctionMathML(const String& mathml);
    // The parent behaviour; the dictionary is also kept for building the formula.
    void setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic) override;
    bool responsibleForValue(const Number* value) const;
    // The formula's value; the formula is read on first use and kept.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;

private:
    double start_ = 0;
    double stop_ = 0;
    Ref<String> functionMathML_;
    Ref<Dictionary> identifierDic_;
    Ref<SDMExpressionPart> calcPart_;
};

// A piecewise function of one free variable: a row of segments. The segment whose interval holds
// the variable's value computes the value; beyond all intervals the last segment answers at its
// stop, so the function keeps its final value.
class SDMFunctionClusterPart : public SDMExpressionPart {
    OBJECT_CLASS(SDMFunctionClusterPart)
public:
    void setArgument(const String* argument) { argument_ = argument ? String::withCharacters(argument->characters()) : nullptr; }
    // The stored name, "x" when none is stored.
    Ref<String> argument() const;
    // The last segment shows its stop.
    void numberOfPartsChanged() override;
    Ref<String> identifierClassName() override { return standardScalarName(); }
    bool timeable() override { return true; }
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;

private:
    Ref<String> argument_;
};
