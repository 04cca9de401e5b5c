// The row writer of formula MathML: a row becomes nested applications of its operators, split at
// the loosest operator first. The operators' records and significances are read once per row and
// the text is written into one buffer, so a long chain of one operator costs no rescans or copies
// of the rest of the row at every split.
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <string>
#include <vector>

namespace {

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

// A row's parts with each operator's text part, record and significance, read once. An operator
// text without a record gets the first operator of its screen text.
struct RowText {
    explicit RowText(const SDMPartList& list);

    const SDMPartList& parts;
    std::vector<SDMTextPart*> operators;
    std::vector<OVObject*> records;
    std::vector<int> significances;
};

RowText::RowText(const SDMPartList& list)
    : parts(list), operators(list.size(), nullptr), records(list.size(), nullptr), significances(list.size(), 0)
{
    SDMOperatorManager& manager = SDMOperatorManager::sharedManager();
    for (size_t index = 0; index < list.size(); ++index) {
        auto* text = as<SDMTextPart>(list[index].get());
        if (!text)
            continue;
        OVObject* record = text->operatorRecord();
        if (!record && text->kind() == SDMPart::OperatorKind) {
            text->setOperatorRecord(manager.anyOperatorForScreen(text->contents().get()).get());
            record = text->operatorRecord();
        }
        if (!record)
            continue;
        operators[index] = text;
        records[index] = record;
        significances[index] = SDMOperator::significanceOf(*record);
    }
}

// The loosest operator of the parts [begin, end): the first of several equally loose ones; end
// when there is none.
size_t loosestOperatorIn(const RowText& row, size_t begin, size_t end)
{
    size_t found = end;
    for (size_t index = begin; index < end; ++index)
        if (row.records[index] && (found == end || row.significances[index] > row.significances[found]))
            found = index;
    return found;
}

// The first operator of [begin, end) at least as loose as the significance; end when there is none.
size_t nextOperatorAtLeast(const RowText& row, int significance, size_t begin, size_t end)
{
    for (size_t index = begin; index < end; ++index)
        if (row.records[index] && row.significances[index] >= significance)
            return index;
    return end;
}

void writeParts(const RowText& row, size_t begin, size_t end, OVObject* suppressedOperator, std::u16string& out);

// A prefix operator (the minus of a difference) applies to the parts up to the next operator at
// least as loose; the whole is an application of the operator it belongs to (plus). Without those
// parts ("a − − b", "− <") it applies to an empty row: applied to its left operand, it read back
// as that operand's negation and the rest of the row was lost.
void writePrefixOperator(const RowText& row, size_t begin, size_t end, size_t loosest, OVObject* suppressed, std::u16string& out)
{
    OVObject* record = row.records[loosest];
    Ref<OVObject> compatibleRecord = as<OVObject>(nilForNull(record->valueForKey("compatibleOperator"_key)));
    OVObject* compatible = compatibleRecord.get();
    const size_t count = end - begin;
    const size_t operandEnd = nextOperatorAtLeast(row, row.significances[loosest], loosest + 1, end);
    const bool hasOperand = operandEnd > loosest + 1;
    // Typed last after its left operand ("x −"), it is the minus between that operand and an
    // empty row; typed alone, it stands by itself.
    if (!hasOperand && loosest + 1 == end) {
        out += u"<apply><" + tagOf(record) + u"/>";
        if (loosest > begin) {
            writeParts(row, begin, loosest, nullptr, out);
            out += u"<mrow/>";
        }
        out += u"</apply>";
        return;
    }
    // Without its operand the rest of the row follows it, so only a plus already open holds them.
    const bool leftOut = !hasOperand ? suppressed && suppressed == compatible
                         : suppressed ? (suppressed == compatible || count == 2)
                                      : (loosest == begin && count == 2);
    if (!leftOut)
        out += u"<apply><" + tagOf(compatible) + u"/>";
    writeParts(row, begin, loosest, compatible, out);
    out += u"<apply><" + tagOf(record) + u"/>";
    if (hasOperand)
        writeParts(row, loosest + 1, operandEnd, nullptr, out);
    else
        out += u"<mrow/>";
    out += u"</apply>";
    writeParts(row, operandEnd, end, compatible, out);
    if (!leftOut)
        out += u"</apply>";
}

// Whether the operator at the index, within an application of the suppressed operator, is written
// bare: one more operand of that application. Two pluses of different algebras (geometric
// algebra) make one application too.
bool continuesApplication(const RowText& row, size_t index, OVObject* suppressed)
{
    OVObject* record = row.records[index];
    if (!suppressed)
        return false;
    if ((record == suppressed || row.operators[index]->isEqualOperator()) && SDMOperator::isNnaryOperator(record))
        return true;
    return hasUnicodePlus(suppressed) && hasUnicodePlus(record);
}

// Whether the operator's right side starts with a second operator that leaves an empty operand
// between the two ("a + + b", "a + − b"). Left out, the second would read back merged into the
// first: one more operand of the same application, or the minus of a difference, which is written
// as a plus applied to a negation.
bool emptyOperandFollows(const RowText& row, size_t loosest, size_t end, OVObject* rightSuppressed)
{
    const size_t next = loosest + 1;
    if (next >= end || !row.records[next])
        return false;
    if (SDMOperator::isUnaryOperator(row.records[next])) {
        auto compatible = as<OVObject>(nilForNull(row.records[next]->valueForKey("compatibleOperator"_key)));
        return compatible && tagOf(compatible.get()) == tagOf(row.records[loosest]);
    }
    return continuesApplication(row, next, SDMPart::suppressSimplification() ? nullptr : rightSuppressed);
}

// The parts after an n-ary operator are written with it suppressed, so a chain of one operator
// becomes one application.
void writeInfixOperator(const RowText& row, size_t begin, size_t end, size_t loosest, OVObject* suppressed, std::u16string& out)
{
    OVObject* record = row.records[loosest];
    std::u16string left;
    writeParts(row, begin, loosest, nullptr, left);
    const bool bare = continuesApplication(row, loosest, suppressed);
    if (!bare)
        out += u"<apply><" + tagOf(record) + (loosest == begin && left.empty() ? u"*" : u"") + u"/>";
    out += left;
    // An operator typed without its right operand ("x <") is applied to an empty row there, which
    // reads back as nothing after the operator; an application of the left operand alone would
    // read as that operand.
    if (loosest + 1 == end && !left.empty())
        out += u"<mrow/>";
    OVObject* rightSuppressed = end - loosest - 1 == 1 ? nullptr : record;
    if (emptyOperandFollows(row, loosest, end, rightSuppressed))
        out += u"<mrow/>";
    writeParts(row, loosest + 1, end, rightSuppressed, out);
    if (!bare)
        out += u"</apply>";
}

void writeParts(const RowText& row, size_t begin, size_t end, OVObject* suppressedOperator, std::u16string& out)
{
    if (begin >= end)
        return;
    OVObject* suppressed = SDMPart::suppressSimplification() ? nullptr : suppressedOperator;
    const size_t loosest = loosestOperatorIn(row, begin, end);
    if (loosest != end && SDMOperator::isUnaryOperator(row.records[loosest]))
        return writePrefixOperator(row, begin, end, loosest, suppressed, out);
    if (loosest != end)
        return writeInfixOperator(row, begin, end, loosest, suppressed, out);

    SDMPartList factors;
    for (size_t index = begin; index < end; ++index) {
        if (row.parts[index]->timeable())
            factors.push_back(row.parts[index]);
    }
    if (factors.size() >= 2) {
        static const Ref<String> scalar = "StandardScalar"_s;
        Ref<OVObject> implicitTimes = SDMPart::suppressSimplification() ? nullptr
                                                                        : SDMOperatorManager::sharedManager().operatorForTag(*"times"_s, scalar.get());
        // A factor that writes nothing (an empty pair of parentheses) is left out: a product of
        // one factor reads back as that factor alone.
        std::vector<std::u16string> written;
        SDMPartList writing;
        for (const Ref<SDMPart>& factor : factors) {
            std::u16string markup = factor->mathmlWithSuppressApplyForOperator(implicitTimes.get())->characters();
            if (markup.empty())
                continue;
            written.push_back(std::move(markup));
            writing.push_back(factor);
        }
        if (written.size() >= 2) {
            out += u"<apply><times/>";
            for (const std::u16string& markup : written)
                out += markup;
            out += u"</apply>";
            return;
        }
        factors = writing;
    }
    if (factors.size() == 1) {
        out += factors.front()->mathmlWithSuppressApplyForOperator(suppressed)->characters();
        return;
    }
    // Plain letters side by side (typed into an index, a part each) are written as one text, as
    // an index of them is: as elements of their own they would read back as operands of their own.
    std::u16string plain;
    auto writePlain = [&] {
        out += SDMTextPart::plainElement(*String::withCharacters(plain))->characters();
        plain.clear();
    };
    for (size_t index = begin; index < end; ++index) {
        auto* text = as<SDMTextPart>(row.parts[index].get());
        if (text && text->kind() == SDMPart::PlainKind && !as<SDMFactorialPart>(text)) {
            plain += text->contents()->characters();
            continue;
        }
        writePlain();
        out += row.parts[index]->mathmlWithSuppressApplyForOperator(suppressed)->characters();
    }
    writePlain();
}

} // namespace

Ref<String> SDMExpressionPart::mathmlForParts(const SDMPartList& parts, OVObject* suppressedOperator)
{
    if (parts.empty())
        return String::string();
    std::u16string text;
    writeParts(RowText(parts), 0, parts.size(), suppressedOperator, text);
    return String::withCharacters(std::move(text));
}

Ref<String> SDMExpressionPart::mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator)
{
    if (needsOperatorScan_)
        determineOperatorsAndIdentifierClasses();
    return mathmlForParts(parts_, suppressedOperator);
}
