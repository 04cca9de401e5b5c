// The row writer of formula MathML: a row becomes nested applications of its operators, split at
// the loosest operator first.
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <string>

namespace {

int significanceOfOperator(OVObject& record)
{
    auto significance = as<Number>(nilForNull(record.valueForKey("significance"_key)));
    return significance ? significance->intValue() : 0;
}

std::u16string tagOf(OVObject* record)
{
    Ref<String> tag = record ? SDMOperator::mathmlForOperator(*record) : nullptr;
    if (!tag) {
        SRLog("ATTENTION: could not determine mathml for operatorPart. This will most likely lead to invalid mathmal");
        return {};
    }
    return tag->characters();
}

bool hasUnicodePlus(OVObject* record)
{
    auto unicode = record ? as<String>(nilForNull(record->valueForKey("unicode"_key))) : nullptr;
    return unicode && unicode->isEqualToASCII("+");
}

std::u16string writtenParts(const SDMPartList& parts, OVObject* suppressed)
{
    return parts.empty() ? std::u16string() : SDMExpressionPart::mathmlForParts(parts, suppressed)->characters();
}

SDMPartList partsBetween(const SDMPartList& parts, size_t begin, size_t end) { return SDMPartList(parts.begin() + begin, parts.begin() + end); }

// The operator the row is split at: the loosest, the first of several equally loose ones.
struct RowOperator {
    size_t index = 0;
    SDMTextPart* part = nullptr;
    OVObject* record = nullptr;
};

RowOperator loosestOperatorOf(const SDMPartList& parts)
{
    RowOperator found;
    SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
    for (size_t index = 0; index < parts.size(); ++index) {
        auto* text = as<SDMTextPart>(parts[index].get());
        if (!text)
            continue;
        OVObject* record = text->operatorRecord();
        if (!record && text->kind() == SDMPart::OperatorKind) {
            text->setOperatorRecord(manager.anyOperatorForScreen(text->contents().get()).get());
            record = text->operatorRecord();
        }
        if (record && (!found.record || significanceOfOperator(*record) > significanceOfOperator(*found.record)))
            found = RowOperator {index, text, record};
    }
    return found;
}

// A prefix operator (the minus of a difference) applies to the parts up to the next operator at
// least as loose; the whole is an application of the operator it belongs to (plus).
std::u16string prefixOperatorMathML(const SDMPartList& parts, const RowOperator& loosest, OVObject* suppressed)
{
    Ref<OVObject> compatibleRecord = as<OVObject>(nilForNull(loosest.record->valueForKey("compatibleOperator"_key)));
    OVObject* compatible = compatibleRecord.get();
    const size_t count = parts.size();
    const int32_t next = SDMExpressionPart::indexOfOperatorWithMinSignificance(significanceOfOperator(*loosest.record), loosest.index + 1, parts);
    const size_t end = next < 0 ? count : static_cast<size_t>(next);
    const SDMPartList operand = partsBetween(parts, loosest.index + 1, end);
    const std::u16string applied = operand.empty() ? std::u16string()
                                                    : u"<apply><" + tagOf(loosest.record) + u"/>" + writtenParts(operand, nullptr) + u"</apply>";
    const std::u16string left = writtenParts(partsBetween(parts, 0, loosest.index), compatible);
    const std::u16string right = writtenParts(partsBetween(parts, end, count), compatible);
    const bool leftOut = suppressed ? (suppressed == compatible || count == 2) : (loosest.index == 0 && count == 2);
    if (!applied.empty()) {
        if (leftOut)
            return left + applied + right;
        return u"<apply><" + tagOf(compatible) + u"/>" + left + applied + right + u"</apply>";
    }
    return leftOut ? left : u"<apply><" + tagOf(loosest.record) + u"/>" + left + u"</apply>";
}

std::u16string infixOperatorMathML(const SDMPartList& parts, const RowOperator& loosest, OVObject* suppressed)
{
    const SDMPartList after = partsBetween(parts, loosest.index + 1, parts.size());
    const std::u16string left = writtenParts(partsBetween(parts, 0, loosest.index), nullptr);
    const std::u16string right = writtenParts(after, after.size() == 1 ? nullptr : loosest.record);
    if (suppressed && (loosest.record == suppressed || loosest.part->isEqualOperator()) && SDMOperator::isNnaryOperator(loosest.record))
        return left + right;
    if (suppressed && hasUnicodePlus(suppressed) && hasUnicodePlus(loosest.record)) {
        SRLog("Suppress extra apply to support geometric algebra");
        return left + right;
    }
    const std::u16string prefix = loosest.index == 0 && left.empty() ? u"*" : u"";
    return u"<apply><" + tagOf(loosest.record) + prefix + u"/>" + left + right + u"</apply>";
}

} // namespace

Ref<String> SDMExpressionPart::mathmlForParts(const SDMPartList& parts, OVObject* suppressedOperator)
{
    if (parts.empty())
        return String::string();
    OVObject* suppressed = SDMPart::suppressSimplification() ? nullptr : suppressedOperator;
    const RowOperator loosest = loosestOperatorOf(parts);
    if (loosest.record && SDMOperator::isUnaryOperator(loosest.record))
        return String::withCharacters(prefixOperatorMathML(parts, loosest, suppressed));
    if (loosest.record)
        return String::withCharacters(infixOperatorMathML(parts, loosest, suppressed));

    SDMPartList factors;
    for (const Ref<SDMPart>& part : parts) {
        if (part->timeable())
            factors.push_back(part);
    }
    std::u16string text;
    if (factors.size() >= 2) {
        static const Ref<String> scalar = "StandardScalar"_s;
        Ref<OVObject> implicitTimes = SDMPart::suppressSimplification() ? nullptr
                                                                        : SDMOperatorManager::sharedManager().operatorForTag(*"times"_s, scalar.get());
        text = u"<apply><times/>";
        for (const Ref<SDMPart>& factor : factors)
            text += factor->mathmlWithSuppressApplyForOperator(implicitTimes.get())->characters();
        return String::withCharacters(text + u"</apply>");
    }
    if (factors.size() == 1)
        return factors.front()->mathmlWithSuppressApplyForOperator(suppressed);
    for (const Ref<SDMPart>& part : parts)
        text += part->mathmlWithSuppressApplyForOperator(suppressed)->characters();
    return String::withCharacters(std::move(text));
}

Ref<String> SDMExpressionPart::mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator)
{
    if (needsOperatorScan_)
        determineOperatorsAndIdentifierClasses();
    return mathmlForParts(parts_, suppressedOperator);
}
