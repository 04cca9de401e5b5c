// What a row denotes: the identifier class inferred from its operators and operands (fixing the
// operator records on the way) and its numeric value read with operator precedence.
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <optional>
#include <span>

namespace {

SDMTextPart* operatorTextPart(SDMPart* part)
{
    auto* text = as<SDMTextPart>(part);
    return text && text->kind() == SDMPart::OperatorKind ? text : nullptr;
}

bool isNumberPart(SDMPart& part)
{
    auto* text = as<SDMTextPart>(&part);
    return text && text->kind() == SDMPart::NumberKind;
}

bool namesVector(const String* className) { return className && className->rangeOfString(*"Vector"_s).found(); }

bool sameClassName(const String* left, const String* right)
{
    if (!left || !right)
        return left == right;
    return left->isEqualToString(right);
}

SDMPartList slice(const SDMPartList& parts, size_t begin, size_t end)
{
    return SDMPartList(parts.begin() + static_cast<std::ptrdiff_t>(begin), parts.begin() + static_cast<std::ptrdiff_t>(end));
}

// The indexes of the loosest operators among the parts, in order; which parts count as operators
// and how loose they are is the caller's.
template <class Significance>
std::vector<size_t> loosestOperators(std::span<const Ref<SDMPart>> parts, Significance significanceOf)
{
    std::vector<size_t> indexes;
    std::optional<int> loosest;
    for (size_t index = 0; index < parts.size(); ++index) {
        std::optional<int> significance = significanceOf(*parts[index]);
        if (!significance)
            continue;
        if (!loosest || *significance > *loosest) {
            loosest = significance;
            indexes.clear();
        }
        if (*significance == *loosest)
            indexes.push_back(index);
    }
    return indexes;
}

// The class of one part: a number is a scalar; a part without a class is given the dictionary
// and asked again.
Ref<String> classOfSinglePart(SDMPart& part, Dictionary* identifierDic)
{
    if (isNumberPart(part))
        return SDMPart::standardScalarName();
    if (Ref<String> name = part.identifierClassName())
        return name;
    part.setIdentifierClassesWithIdentifierDic(identifierDic);
    return part.identifierClassName();
}

Ref<String> classOfWrittenParts(std::span<const Ref<SDMPart>> parts, Dictionary* identifierDic);

// Two operands side by side: the gradient of a scalar is a vector, of a vector a scalar;
// otherwise the implicit product of the operator table decides.
Ref<String> classOfJuxtaposedPair(std::span<const Ref<SDMPart>> pair, Dictionary* identifierDic)
{
    if (pair[0]->isGradientOperator()) {
        Ref<String> operand = classOfWrittenParts(pair.subspan(1), identifierDic);
        if (sameClassName(operand.get(), SDMPart::standardScalarName().get()))
            return SDMPart::standardVectorName();
        return namesVector(operand.get()) ? SDMPart::standardScalarName() : nullptr;
    }
    Ref<String> left = classOfWrittenParts(pair.subspan(0, 1), identifierDic);
    Ref<String> right = classOfWrittenParts(pair.subspan(1), identifierDic);
    if (Ref<OVObject> product = SDMOperatorManager::sharedManager().operatorForScreen(nullptr, left.get(), right.get()))
        return SDMOperator::resultingClassName(product.get());
    if (namesVector(left.get()) && namesVector(right.get())) {
        SRLog("Returning Standard4x4Matrix Is this correct?");
        return "Standard4x4Matrix"_s;
    }
    return nullptr;
}

// Three or more operands side by side: the first class that differs from the first part's, else
// the implicit product of that class.
Ref<String> classOfJuxtaposedParts(std::span<const Ref<SDMPart>> parts, Dictionary* identifierDic)
{
    Ref<String> first = classOfSinglePart(*parts.front(), identifierDic);
    for (size_t index = 1; index < parts.size(); ++index) {
        Ref<String> other = classOfSinglePart(*parts[index], identifierDic);
        if (!sameClassName(other.get(), first.get()))
            return other;
    }
    if (!first)
        return nullptr;
    return SDMOperator::resultingClassName(SDMOperatorManager::sharedManager().operatorForScreen(nullptr, *first).get());
}

// The class of parts that all write something; its segments between operators are such parts
// too, so they are classed in place.
Ref<String> classOfWrittenParts(std::span<const Ref<SDMPart>> parts, Dictionary* identifierDic)
{
    if (parts.empty())
        return nullptr;
    const std::vector<size_t> operators = loosestOperators(parts, [](SDMPart& part) -> std::optional<int> {
        SDMTextPart* text = operatorTextPart(&part);
        return text ? std::optional<int>(text->operatorSignificance()) : std::nullopt;
    });
    if (!operators.empty()) {
        SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
        Ref<String> left = classOfWrittenParts(parts.subspan(0, operators.front()), identifierDic);
        for (size_t k = 0; k < operators.size(); ++k) {
            const size_t end = k + 1 < operators.size() ? operators[k + 1] : parts.size();
            Ref<String> right = classOfWrittenParts(parts.subspan(operators[k] + 1, end - operators[k] - 1), identifierDic);
            SDMTextPart& operatorPart = *operatorTextPart(parts[operators[k]].get());
            manager.determineOperatorForTextPart(operatorPart, left.get(), right.get());
            left = SDMOperator::resultingClassName(operatorPart.operatorRecord());
        }
        return left;
    }
    if (parts.size() == 1)
        return classOfSinglePart(*parts.front(), identifierDic);
    if (parts.size() == 2)
        return classOfJuxtaposedPair(parts, identifierDic);
    return classOfJuxtaposedParts(parts, identifierDic);
}

} // namespace

// The class of the parts as they are written: counted, a part that writes nothing (an empty pair
// of parentheses), a factor without class, would choose other operators around it than reading
// the row back does. The parts are taken first: classing them may change the list given.
Ref<String> SDMExpressionPart::identifierClassNameForParts(const SDMPartList& typedParts, Dictionary* identifierDic)
{
    const SDMPartList parts = partsWritten(typedParts);
    return classOfWrittenParts(parts, identifierDic);
}

Ref<String> SDMExpressionPart::determineOperatorsAndIdentifierClassesForParts(const SDMPartList& parts, Dictionary* identifierDic)
{
    for (const Ref<SDMPart>& part : parts)
        part->setIdentifierClassesWithIdentifierDic(identifierDic);
    return identifierClassNameForParts(parts, identifierDic);
}

int32_t SDMExpressionPart::indexOfOperatorWithMinSignificance(int significance, size_t start, const SDMPartList& parts)
{
    for (size_t index = start; index < parts.size(); ++index) {
        auto* text = as<SDMTextPart>(parts[index].get());
        OVObject* record = text ? text->operatorRecord() : nullptr;
        if (record && SDMOperator::significanceOf(*record) >= significance)
            return static_cast<int32_t>(index);
    }
    return -1;
}

Ref<Number> SDMExpressionPart::scalarForParts(const SDMPartList& parts, const Dictionary* coefficients, const String* argumentKey)
{
    if (parts.empty())
        return nullptr;
    const std::vector<size_t> operators = loosestOperators(parts, [](SDMPart& part) -> std::optional<int> {
        auto* text = as<SDMTextPart>(&part);
        OVObject* record = text ? text->operatorRecord() : nullptr;
        return record ? std::optional<int>(SDMOperator::significanceOf(*record)) : std::nullopt;
    });
    if (!operators.empty()) {
        // An empty left segment is an empty left value (- a); the operator record decides what it
        // means. A missing value anywhere else leaves the whole fold without a value.
        Ref<Number> value;
        if (operators.front() > 0) {
            value = scalarForParts(slice(parts, 0, operators.front()), coefficients, argumentKey);
            if (!value)
                return nullptr;
        }
        for (size_t k = 0; k < operators.size(); ++k) {
            if (k > 0 && !value)
                return nullptr;
            const size_t end = k + 1 < operators.size() ? operators[k + 1] : parts.size();
            Ref<Number> right = scalarForParts(slice(parts, operators[k] + 1, end), coefficients, argumentKey);
            OVObject& record = *static_cast<SDMTextPart&>(*parts[operators[k]]).operatorRecord();
            value = finiteNumber(SDMOperator::scalarForLeftValue(value.get(), right.get(), record));
        }
        return value;
    }
    if (parts.size() == 1 && parts.front()->isMappingPart()) {
        Ref<String> name = parts.front()->identifierNameUnderscoreRepresentation();
        return name && coefficients ? finiteNumber(Ref<Number>(as<Number>(nilForNull(coefficients->objectForKey(*name))))) : nullptr;
    }
    if (parts.size() == 1)
        return parts.front()->scalarForCoefficientDic(coefficients, argumentKey);
    double product = 1;
    for (const Ref<SDMPart>& part : parts) {
        if (!part->timeable()) {
            SRLog("One of the parts in %@ is not timeable!", Array::withElements(Array::Elements(parts.begin(), parts.end())));
            return nullptr;
        }
    }
    for (const Ref<SDMPart>& part : parts) {
        Ref<Number> factor = part->scalarForCoefficientDic(coefficients, argumentKey);
        if (!factor)
            return nullptr;
        product *= factor->doubleValue();
    }
    return finiteNumber(product);
}

bool SDMExpressionPart::allowInnerRulesForMathML(const String& mathml)
{
    if (mathml.rangeOfString(*"lowlimit"_s).found())
        return false;
    const Range first = mathml.rangeOfString(*"<int/>"_s);
    if (!first.found())
        return true;
    const size_t after = first.location + first.length;
    return !mathml.rangeOfString(*"<int/>"_s, 0, Range {after, mathml.length() - after}).found();
}

void SDMExpressionPart::determineOperatorsAndIdentifierClasses()
{
    if (!identifierDic_ && parts_.size() > 1)
        return;
    determineOperatorsAndIdentifierClassesForParts(parts_, identifierDic_.get());
    needsOperatorScan_ = false;
}

void SDMExpressionPart::setIdentifierClassesWithIdentifierDic(Dictionary* identifierDic)
{
    if (identifierDic == identifierDic_.get())
        return;
    SDMParentPart::setIdentifierClassesWithIdentifierDic(identifierDic);
    if (parts_.size() < 2)
        return;
    // With a dictionary this is the row's own operator scan, which then is not due again.
    if (identifierDic)
        determineOperatorsAndIdentifierClasses();
    else
        determineOperatorsAndIdentifierClassesForParts(parts_, identifierDic);
}

Ref<String> SDMExpressionPart::identifierClassName()
{
    // Changed since its parts were given their classes (a vector mark typed on a part of a root
    // or a fraction), a row gives them first: asked before, the row around it chose its operators
    // for the old classes, and otherwise once reopened.
    if (needsOperatorScan_)
        determineOperatorsAndIdentifierClasses();
    return identifierClassNameForParts(parts_, identifierDic_.get());
}

Ref<Number> SDMExpressionPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey)
{
    return scalarForCoefficientDic(coefficients, argumentKey, nullptr);
}

Ref<Number> SDMExpressionPart::scalarForCoefficientDic(const Dictionary* coefficients, const String* argumentKey, SDMPartList* preParts)
{
    auto* equalSign = parts_.size() > 2 ? as<SDMTextPart>(parts_[1].get()) : nullptr;
    if (equalSign && equalSign->isEqualOperator()) {
        if (preParts)
            *preParts = slice(parts_, 0, 2);
        return scalarForParts(slice(parts_, 2, parts_.size()), coefficients, argumentKey);
    }
    if (preParts)
        preParts->clear();
    return scalarForParts(parts_, coefficients, argumentKey);
}
