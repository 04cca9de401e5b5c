#pragma once

// The passes of the formula rewriter on MathML text, shared by the files of this folder. An
// empty answer stands for "no text". SDMExpressionPartSimplification.h is the public face.

#include <string>
#include <string_view>
#include <vector>

namespace SDMRewriting {

// Texts longer than this are not rewritten: every rule is tried on the whole text.
constexpr size_t MaximumTextLength = size_t {1} << 18;
// Elements nested deeper than this are not rewritten: the passes recurse per element.
constexpr size_t MaximumDepth = 256;

// Number folding --------------------------------------------------------------------------------
bool shouldHandleValueAsFloat(double value);
// The value in the "%G" style (an upper-case E), the same in every locale, with the significant
// digits given, or with as many as read back to the same value (0): folds lose no digits.
std::u16string floatNumberElement(double value, int significantDigits = 0);
// The 64-bit integer form for whole values within ±99999999, else the float form.
std::u16string numberElement(double value, int significantDigits = 0);
std::u16string fractionMathML(const std::vector<double>& enumerators, const std::vector<double>& denominators);
// Every minus application of one number as one negative number; with `cancelDoubleMinus` a
// number that is negative already loses its minus instead.
std::u16string negatedNumbersMerged(std::u16string_view text, bool cancelDoubleMinus);
std::u16string minusCNConversion(std::u16string_view text);
std::u16string plusCNSimplification(std::u16string_view text);
std::u16string timesCNSimplification(std::u16string_view text);
std::u16string fractionCNSimplification(std::u16string_view text);
std::u16string powerCNSimplification(std::u16string_view text);

// Representation changes --------------------------------------------------------------------------
std::u16string internalRepresentationA(std::u16string_view text);
std::u16string internalRepresentationB(std::u16string_view text);
std::u16string internalRepresentation(std::u16string_view text);
std::u16string externalRepresentationA(std::u16string_view text);
std::u16string externalRepresentationB(std::u16string_view text);
std::u16string externalRepresentation(std::u16string_view text);

// Rules -------------------------------------------------------------------------------------------
std::u16string afterRule(std::u16string_view text, std::u16string_view rule);
std::u16string upExpression(std::u16string_view text);
std::u16string downExpression(std::u16string_view text);
std::u16string pairSimplification(std::u16string_view text);
std::u16string middleExpression(std::u16string_view text);
// The integral table on its own, for integrals where they are to be worked out (the right side of
// an equation, an evaluation bracket).
std::u16string integralExpression(std::u16string_view text);
std::u16string convertingUp(std::u16string_view text);
std::u16string convertingDown(std::u16string_view text);
std::u16string afterApplyingRules(std::u16string_view text);

// The deepest nesting of elements in the text.
size_t nestingDepth(std::u16string_view text);

} // namespace SDMRewriting
