#include "Docuvane/Formulas/Rewriting/SDMExpressionPartSimplification.h"

#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Rewriting/SDMMathMLElements.h"
#include "Docuvane/Formulas/Rewriting/SDMRewritePasses.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Entavo/Objects/OVObject.h"

#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <optional>

using namespace SDMMathMLElements;

namespace SDMRewriting {

namespace {

// The powers of e of a product moved next to its first one, so that the pair rules, which meet
// neighbours only, join them into one power (e^x·cos e^x·e^(sin e^x) is e^(x + sin e^x)·cos e^x).
void gatherPowersOfE(std::vector<std::u16string>& operands)
{
    auto isPowerOfE = [](const std::u16string& operand) { return operand.starts_with(u"<apply><power/><ci>e</ci>"); };
    auto first = std::find_if(operands.begin(), operands.end(), isPowerOfE);
    if (first != operands.end())
        std::stable_partition(first + 1, operands.end(), isPowerOfE);
}

// The operands combined left to right by the pair rules: a changed pair becomes one entry (the
// content of the application of the same operator, or the changed text itself).
std::u16string combinedOperands(const Application& application, std::vector<std::u16string> operands)
{
    if (application.tag == u"times")
        gatherPowersOfE(operands);
    bool combined = false;
    for (size_t index = 0; index + 1 < operands.size(); ++index) {
        const std::u16string pair = u"<apply>" + application.head + operands[index] + operands[index + 1] + u"</apply>";
        const std::u16string changed = pairSimplification(pair);
        if (changed == pair)
            continue;
        std::optional<Application> result = applicationAt(changed);
        if (result && result->head == application.head && result->rest.empty()) {
            std::u16string content;
            for (const std::u16string& operand : result->operands)
                content += operand;
            operands[index] = std::move(content);
            combined = true;
        } else {
            operands[index] = changed;
        }
        operands.erase(operands.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    }
    if (operands.size() == 1 && !combined)
        return operands.front();
    return applicationText(application.head, operands);
}

// The operator table's arity of a MathML tag; none for tags that name no operator.
std::optional<int> arityOfTag(const std::u16string& tag)
{
    Ref<Number> arity = as<Number>(SDMOperatorManager::sharedManager().arityOfOperatorWithTag(*String::withCharacters(tag)));
    if (!arity)
        return std::nullopt;
    return arity->intValue();
}

// How often the rules of one node are tried again on their own result: a derivative of a sum or
// of a chain of functions takes one step per try.
constexpr int MaximumNodeRewrites = 16;

// The middle rules, and where integrals are to be worked out the integral table, on the node
// until it stops changing.
std::u16string rewrittenNode(std::u16string text, bool integrating)
{
    for (int round = 0; round < MaximumNodeRewrites; ++round) {
        std::u16string rewritten = middleExpression(text);
        if (integrating && rewritten.starts_with(u"<apply><int/>"))
            rewritten = integralExpression(rewritten);
        if (rewritten == text)
            break;
        text = std::move(rewritten);
    }
    return text;
}

// Integrals are worked out on the right side of an equation and inside an evaluation bracket: a
// bare integral is a formula of its own.
bool integratesOperand(const Application& application, size_t index, bool integrating)
{
    return integrating || (application.tag == u"eq" && index > 0) || application.tag == u"determined";
}

std::u16string rulesApplied(std::u16string_view text, bool integrating, size_t depth);

// Every operand through the rules, then neighbours combined by the pair rules; an application of
// a prefix operator (minus) is left as it is.
std::u16string operandsApplied(const std::u16string& text, bool integrating, size_t depth)
{
    std::optional<Application> application = applicationAt(text);
    if (!application || application->headIsIdentifier())
        return text;
    const std::optional<int> arity = arityOfTag(application->tag);
    if (arity && *arity == 0)
        return text;
    std::vector<std::u16string> operands;
    operands.reserve(application->operands.size());
    for (size_t index = 0; index < application->operands.size(); ++index)
        operands.push_back(rulesApplied(application->operands[index], integratesOperand(*application, index, integrating), depth + 1));
    if (!arity)
        return applicationText(application->head, operands) + application->rest;
    return combinedOperands(*application, std::move(operands)) + application->rest;
}

std::u16string withNumbersFolded(std::u16string text)
{
    text = convertingUp(text);
    text = minusCNConversion(text);
    text = timesCNSimplification(text);
    text = fractionCNSimplification(text);
    return plusCNSimplification(text);
}

// The operands first, so that a derivative or an integral is taken of a simplified operand; then
// the rules of the node; when they changed it, its new operands.
std::u16string rulesApplied(std::u16string_view text, bool integrating, size_t depth)
{
    if (!text.starts_with(u"<apply>") || depth > MaximumDepth)
        return std::u16string(text);
    std::u16string prepared = convertingUp(text);
    prepared = minusCNConversion(prepared);
    prepared = timesCNSimplification(prepared);
    prepared = plusCNSimplification(prepared);
    prepared = convertingUp(prepared);
    prepared = replacedEverywhere(operandsApplied(prepared, integrating, depth), u"<partialdiff/>", u"<diff/>");
    std::u16string rewritten = withNumbersFolded(rewrittenNode(prepared, integrating));
    if (rewritten == prepared)
        return rewritten;
    return operandsApplied(rewritten, integrating, depth);
}

} // namespace

std::u16string afterApplyingRules(std::u16string_view text) { return rulesApplied(text, false, 0); }

} // namespace SDMRewriting

namespace {

using namespace SDMRewriting;

Ref<String> stringOf(std::u16string text) { return String::withCharacters(std::move(text)); }
Ref<String> textOrNil(std::u16string text) { return text.empty() ? nullptr : String::withCharacters(std::move(text)); }

// Whether the passes may work on the text; logs why not.
bool rewritable(const std::u16string& text)
{
    if (text.size() > MaximumTextLength) {
        SRLog("simplifiedMathML: a text of %d characters is longer than %d and stays as it is", static_cast<int>(text.size()), static_cast<int>(MaximumTextLength));
        return false;
    }
    if (nestingDepth(text) > MaximumDepth) {
        SRLog("simplifiedMathML: a text nested deeper than %d elements stays as it is", static_cast<int>(MaximumDepth));
        return false;
    }
    return true;
}

std::u16string simplifiedText(const std::u16string& text)
{
    if (!rewritable(text))
        return text;
    std::u16string simplified = internalRepresentation(text);
    simplified = fractionCNSimplification(simplified);
    simplified = powerCNSimplification(simplified);
    simplified = timesCNSimplification(simplified);
    simplified = plusCNSimplification(simplified);
    simplified = afterApplyingRules(simplified);
    return externalRepresentation(simplified);
}

template <std::u16string (*Pass)(std::u16string_view)>
Ref<String> guarded(const String& mathml)
{
    if (!rewritable(mathml.characters()))
        return String::withCharacters(mathml.characters());
    return stringOf(Pass(mathml.characters()));
}

} // namespace

Ref<String> SDMExpressionPartSimplification::simplifiedMathML(SDMExpressionPart& row, bool dissolveAll)
{
    if (dissolveAll) {
        SDMPartList preParts;
        Ref<Number> value = row.scalarForCoefficientDic(nullptr, nullptr, &preParts);
        if (value) {
            // The part tree computes in single precision: six digits are all it knows.
            std::u16string number = numberElement(value->doubleValue(), 6);
            if (preParts.empty())
                return stringOf(std::move(number));
            return stringOf(u"<apply><eq/>" + preParts.front()->mathml()->characters() + number + u"</apply>");
        }
    }
    return simplifiedMathML(*row.mathml());
}

Ref<String> SDMExpressionPartSimplification::simplifiedMathML(const String& mathml) { return textOrNil(simplifiedText(mathml.characters())); }

Ref<String> SDMExpressionPartSimplification::completelySimplifiedMathML(const String& mathml)
{
    std::u16string text = mathml.characters();
    for (int pass = 0; pass < 5; ++pass) {
        std::u16string simplified = simplifiedText(text);
        if (simplified == text)
            break;
        text = std::move(simplified);
    }
    return textOrNil(std::move(text));
}

Ref<String> SDMExpressionPartSimplification::mathmlAfterApplyingRules(const String& mathml) { return guarded<afterApplyingRules>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingToInternalRepresentation(const String& mathml) { return guarded<internalRepresentation>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingToInternalRepresentation_A(const String& mathml) { return guarded<internalRepresentationA>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingToInternalRepresentation_B(const String& mathml) { return guarded<internalRepresentationB>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingToExternalRepresentation(const String& mathml) { return textOrNil(externalRepresentation(mathml.characters())); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingToExternalRepresentation_A(const String& mathml) { return textOrNil(externalRepresentationA(mathml.characters())); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingToExternalRepresentation_B(const String& mathml) { return guarded<externalRepresentationB>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterMinusCNConversion(const String& mathml) { return guarded<minusCNConversion>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterPlusCNSimplification(const String& mathml) { return textOrNil(plusCNSimplification(mathml.characters())); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterTimesCNSimplification(const String& mathml) { return guarded<timesCNSimplification>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterFractionCNSimplification(const String& mathml) { return guarded<fractionCNSimplification>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterPowerCNSimplification(const String& mathml) { return guarded<powerCNSimplification>(mathml); }

Ref<String> SDMExpressionPartSimplification::fractionMathMLForEnumerators(const std::vector<double>& enumerators, const std::vector<double>& denominators)
{
    return stringOf(fractionMathML(enumerators, denominators));
}

bool SDMExpressionPartSimplification::shouldHandleValueAsFloat(double value) { return SDMRewriting::shouldHandleValueAsFloat(value); }

std::vector<Ref<String>> SDMExpressionPartSimplification::operandArrayFromOperandsString(const String& operands)
{
    std::vector<Ref<String>> answer;
    for (std::u16string& operand : SDMMathMLElements::operandArrayFromOperandsString(operands.characters()))
        answer.push_back(stringOf(std::move(operand)));
    return answer;
}

Ref<String> SDMExpressionPartSimplification::mathmlAfterSimplificationWithRule(const String& mathml, const String& rule)
{
    if (!rewritable(mathml.characters()))
        return String::withCharacters(mathml.characters());
    return stringOf(afterRule(mathml.characters(), rule.characters()));
}

Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingUpExpression(const String& mathml) { return guarded<upExpression>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingDownExpression(const String& mathml) { return guarded<downExpression>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterPairSimplification(const String& mathml) { return guarded<pairSimplification>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingMiddleExpression(const String& mathml) { return guarded<middleExpression>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingUp(const String& mathml) { return guarded<convertingUp>(mathml); }
Ref<String> SDMExpressionPartSimplification::mathmlAfterConvertingDown(const String& mathml) { return guarded<convertingDown>(mathml); }
