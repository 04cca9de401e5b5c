#pragma once

#include "Docuvane/Formulas/Text/SDMTextPart.h"

// A text part standing for the factorial of its value: it shows its characters followed by "!".
class SDMFactorialPart : public SDMTextPart {
    OBJECT_CLASS(SDMFactorialPart)
public:
    // 12! is the largest factorial a 32-bit value holds.
    static constexpr int32_t LargestArgument = 12;

    // Takes over the kind, identifier class, vector mark, accent and characters of the text part.
    void takeOverTextPart(SDMTextPart& part);

    Ref<String> latexRepresentation() override;
    Ref<String> mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator) override;
    // A factorial writes its "!" only as an application of its own.
    Ref<String> plainTextWritten() override { return nullptr; }
    // Only a number has a factorial: its integer part n gives n! for 0 ≤ n ≤ 12; anything else
    // (an identifier, a negative number, a factorial beyond 32 bits) has none.
    Ref<Number> scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey) override;

protected:
    // The characters followed by "!".
    std::vector<TextRun> textRuns() const override;
};
