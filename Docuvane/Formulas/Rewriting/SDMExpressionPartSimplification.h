#pragma once

// Simplification and symbolic calculus of formulas by rewriting their formula MathML text:
// number folding passes compute with literal numbers, rule passes try the rewrite rules of
// "FormulaRewriteRules.rules" (Docuvane's resources): differentiation, the integral table,
// evaluation brackets and identities. Every operation takes a MathML text and answers one; none
// raises. Texts longer than 256 Ki characters or nested deeper than 256 elements come back
// unchanged with a log line. Main thread only (the rule driver asks the operator tables).

#include "Platform/Core/Runtime/Ref.h"

#include <vector>

class SDMExpressionPart;
class String;

class SDMExpressionPartSimplification {
public:
    // The row's simplified MathML. With `dissolveAll` (the formula carrier's switch) a row with a
    // numeric value answers it as a number ("name = number" for an assignment).
    static Ref<String> simplifiedMathML(SDMExpressionPart& row, bool dissolveAll);
    // One pass: internal form, number folding, the rules, external form. Nil when a number
    // cannot be written back.
    static Ref<String> simplifiedMathML(const String& mathml);
    // simplifiedMathML until the text stops changing, at most five times.
    static Ref<String> completelySimplifiedMathML(const String& mathml);
    static Ref<String> mathmlAfterApplyingRules(const String& mathml);

    static Ref<String> mathmlAfterConvertingToInternalRepresentation(const String& mathml);
    static Ref<String> mathmlAfterConvertingToInternalRepresentation_A(const String& mathml);
    static Ref<String> mathmlAfterConvertingToInternalRepresentation_B(const String& mathml);
    // Nil when a number element cannot be read.
    static Ref<String> mathmlAfterConvertingToExternalRepresentation(const String& mathml);
    static Ref<String> mathmlAfterConvertingToExternalRepresentation_A(const String& mathml);
    static Ref<String> mathmlAfterConvertingToExternalRepresentation_B(const String& mathml);

    static Ref<String> mathmlAfterMinusCNConversion(const String& mathml);
    // Nil for a plus application without operands.
    static Ref<String> mathmlAfterPlusCNSimplification(const String& mathml);
    static Ref<String> mathmlAfterTimesCNSimplification(const String& mathml);
    static Ref<String> mathmlAfterFractionCNSimplification(const String& mathml);
    static Ref<String> mathmlAfterPowerCNSimplification(const String& mathml);
    static Ref<String> fractionMathMLForEnumerators(const std::vector<double>& enumerators, const std::vector<double>& denominators);
    static bool shouldHandleValueAsFloat(double value);
    static std::vector<Ref<String>> operandArrayFromOperandsString(const String& operands);

    static Ref<String> mathmlAfterSimplificationWithRule(const String& mathml, const String& rule);
    static Ref<String> mathmlAfterConvertingUpExpression(const String& mathml);
    static Ref<String> mathmlAfterConvertingDownExpression(const String& mathml);
    static Ref<String> mathmlAfterPairSimplification(const String& mathml);
    static Ref<String> mathmlAfterConvertingMiddleExpression(const String& mathml);
    // Children first, then the up rules on the node.
    static Ref<String> mathmlAfterConvertingUp(const String& mathml);
    // The down rules on the node, then its children.
    static Ref<String> mathmlAfterConvertingDown(const String& mathml);
};
