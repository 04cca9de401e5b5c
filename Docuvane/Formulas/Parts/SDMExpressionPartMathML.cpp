// The row writer of formula MathML: a row becomes nested applications of its operators, split at
// the loosest operator first. The operators' records and significances are read once per row and
// the text is written into one buffer, so a long chain of one operator costs no rescans or copies
// of the rest of the row at every split.
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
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

// Whether the parts [begin, end) are one pair of parentheses holding a prefix operator of the
// application (the minus of a plus: "a + (−b)", "+ (−c)", "(ab −) − c", "a + (b − −)"). Written
// bare, that minus would read back as one of the application's own and the parentheses be lost,
// the chain around them read otherwise.
bool holdsPrefixOperatorOf(const RowText& row, size_t begin, size_t end, OVObject* application)
{
    auto* parentheses = end == begin + 1 ? as<SDMParenthesisPart>(row.parts[begin].get()) : nullptr;
    if (!parentheses || !application)
        return false;
    // Parentheses around parentheses write what the innermost hold.
    SDMPartList inner;
    while (parentheses) {
        SDMExpressionPart& argument = *parentheses->argument();
        if (argument.needsOperatorScan())
            argument.determineOperatorsAndIdentifierClasses();
        inner = SDMExpressionPart::partsWritten(argument.parts());
        parentheses = inner.size() == 1 ? as<SDMParenthesisPart>(inner.front().get()) : nullptr;
    }
    // Held with an operator looser than the application's, they read back as parentheses anyway.
    const std::u16string applicationTag = tagOf(application);
    const int significance = SDMOperator::significanceOf(*application);
    bool prefixOperator = false;
    for (const Ref<SDMPart>& part : inner) {
        auto* text = as<SDMTextPart>(part.get());
        OVObject* record = text ? text->operatorRecord() : nullptr;
        if (!record)
            continue;
        if (SDMOperator::significanceOf(*record) > significance)
            return false;
        auto compatible = as<OVObject>(nilForNull(record->valueForKey("compatibleOperator"_key)));
        prefixOperator = prefixOperator || (SDMOperator::isUnaryOperator(record) && compatible && tagOf(compatible.get()) == applicationTag);
    }
    return prefixOperator;
}

// An operand of the application: parentheses that would be lost are written as a row element
// holding their content as one element (an application of its own, not operands of the one
// around it), which reads back as parentheses.
void writeOperand(const RowText& row, size_t begin, size_t end, OVObject* suppressedOperator, OVObject* application, std::u16string& out)
{
    if (!holdsPrefixOperatorOf(row, begin, end, application))
        return writeParts(row, begin, end, suppressedOperator, out);
    out += u"<mrow>";
    writeParts(row, begin, end, nullptr, out);
    out += u"</mrow>";
}

// A prefix operator (the minus of a difference) applies to the parts up to the next operator at
// least as loose; the whole is an application of the operator it belongs to (plus). Without those
// parts ("a − − b", "− <") it applies to an empty row: applied to its left operand, it read back
// as that operand's negation and the rest of the row was lost.
void writePrefixOperator(const RowText& row, size_t begin, size_t end, size_t loosest, OVObject* suppressed, std::u16string& out)
{
    OVObject* record = row.records[loosest];
    Ref<OVObject> compatibleRecord = as<OVObject>(nilForNull(record->valueForKey("compatibleOperator"_key)));
    OVObject* compatible = compatibleRecord.get();
    const size_t operandEnd = nextOperatorAtLeast(row, row.significances[loosest], loosest + 1, end);
    const bool hasOperand = operandEnd > loosest + 1;
    // Typed last after its left operand ("x −"), it is the minus between that operand and an
    // empty row; typed alone, it stands by itself.
    if (!hasOperand && loosest + 1 == end) {
        out += u"<apply><" + tagOf(record) + u"/>";
        if (loosest > begin) {
            writeOperand(row, begin, loosest, nullptr, compatible, out);
            out += u"<mrow/>";
        }
        out += u"</apply>";
        return;
    }
    // Without its operand the rest of the row follows it, so only a plus already open holds them.
    // A negation of all the parts ("−ab", "−(ab)") is its own application, whatever number of
    // parts its operand has: counted, parentheses around the operand, which the reader leaves out
    // where the minus holds the operand alone, made it a plus applied to the negation.
    const bool negationAlone = hasOperand && loosest == begin && operandEnd == end;
    const bool leftOut = negationAlone || (suppressed && (suppressed == compatible || (hasUnicodePlus(suppressed) && hasUnicodePlus(compatible))));
    if (!leftOut)
        out += u"<apply><" + tagOf(compatible) + u"/>";
    // The left operand is an operand of its own, as an infix operator's is: parentheses written
    // bare there would join the plus, and read back holding the minus too.
    writeOperand(row, begin, loosest, nullptr, compatible, out);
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
// algebra) make one application too, and so do two equal signs of different classes; an equal
// sign within another application (a product's parentheses) is its own, or it would be lost.
bool continuesApplication(const RowText& row, size_t index, OVObject* suppressed)
{
    OVObject* record = row.records[index];
    if (!suppressed)
        return false;
    const bool sameOperator = record == suppressed || (row.operators[index]->isEqualOperator() && tagOf(record) == tagOf(suppressed));
    if (sameOperator && SDMOperator::isNnaryOperator(record))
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
    writeOperand(row, begin, loosest, nullptr, record, left);
    // An operator alone (what parentheses holding it write) is its own application: bare, it
    // wrote nothing.
    const bool alone = loosest == begin && loosest + 1 == end;
    const bool bare = !alone && continuesApplication(row, loosest, suppressed);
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
    writeOperand(row, loosest + 1, end, rightSuppressed, record, out);
    if (!bare)
        out += u"</apply>";
}

// Parentheses around parts side by side write nothing of their own: among plain text those parts
// stand beside the text around them, as they read back (texts merge with the texts beside them).
void appendSideBySide(const Ref<SDMPart>& part, SDMPartList& parts)
{
    auto* parentheses = as<SDMParenthesisPart>(part.get());
    const SDMPartList inner = parentheses ? SDMExpressionPart::partsWritten(parentheses->argument()->parts()) : SDMPartList {};
    const bool sideBySide = parentheses && std::none_of(inner.begin(), inner.end(), [](const Ref<SDMPart>& innerPart) {
        auto* text = as<SDMTextPart>(innerPart.get());
        return text && (text->kind() == SDMPart::OperatorKind || text->operatorRecord());
    });
    if (!sideBySide) {
        parts.push_back(part);
        return;
    }
    for (const Ref<SDMPart>& innerPart : inner)
        appendSideBySide(innerPart, parts);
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

    // Plain letters side by side (typed into an index, a part each), the texts of a mapping's name
    // and parentheses around such text are written as one text, as an index of them is: as
    // elements of their own they would read back as operands of their own, or fill the next slot
    // of a structure. Among them no part is a factor, and none is left out.
    const bool plainText = std::any_of(row.parts.begin() + static_cast<std::ptrdiff_t>(begin), row.parts.begin() + static_cast<std::ptrdiff_t>(end),
        [](const Ref<SDMPart>& part) { return part->plainTextWritten() != nullptr; });
    if (!plainText) {
        SDMPartList factors;
        for (size_t index = begin; index < end; ++index) {
            if (row.parts[index]->timeable())
                factors.push_back(row.parts[index]);
        }
        if (factors.size() >= 2) {
            Ref<OVObject> implicitTimes = SDMPart::suppressSimplification()
                ? nullptr
                : SDMOperatorManager::sharedManager().operatorForTag(*"times"_s, SDMPart::standardScalarName().get());
            out += u"<apply><times/>";
            for (const Ref<SDMPart>& factor : factors)
                out += factor->mathmlWithSuppressApplyForOperator(implicitTimes.get())->characters();
            out += u"</apply>";
            return;
        }
        if (factors.size() == 1) {
            out += factors.front()->mathmlWithSuppressApplyForOperator(suppressed)->characters();
            return;
        }
    }
    // Several elements side by side (a text beside a function) stand in one row element, which
    // reads back as all of them where one element is read (a function's argument, a slot).
    SDMPartList sideBySide;
    for (size_t index = begin; index < end; ++index)
        appendSideBySide(row.parts[index], sideBySide);
    std::u16string elements;
    int count = 0;
    std::u16string plain;
    auto writePlain = [&] {
        if (plain.empty())
            return;
        elements += SDMTextPart::plainElement(*String::withCharacters(plain))->characters();
        plain.clear();
        ++count;
    };
    for (const Ref<SDMPart>& part : sideBySide) {
        if (Ref<String> text = part->plainTextWritten()) {
            plain += text->characters();
            continue;
        }
        writePlain();
        Ref<String> element = part->mathmlWithSuppressApplyForOperator(suppressed);
        if (element->length() > 0) {
            elements += element->characters();
            ++count;
        }
    }
    writePlain();
    out += count > 1 ? u"<mrow>" + elements + u"</mrow>" : elements;
}

} // namespace

Ref<String> SDMExpressionPart::mathmlForParts(const SDMPartList& parts, OVObject* suppressedOperator)
{
    // The operators around a part that writes nothing are written as if it were not typed, as
    // they read back: counted, it could nest the chain around it otherwise.
    const SDMPartList written = partsWritten(parts);
    if (written.empty())
        return String::string();
    std::u16string text;
    writeParts(RowText(written), 0, written.size(), suppressedOperator, text);
    return String::withCharacters(std::move(text));
}

SDMPartList SDMExpressionPart::partsWritten(const SDMPartList& parts)
{
    SDMPartList written;
    written.reserve(parts.size());
    for (const Ref<SDMPart>& part : parts) {
        if (!part->writesNothing())
            written.push_back(part);
    }
    return written;
}

Ref<String> SDMExpressionPart::plainTextWritten()
{
    const SDMPartList written = partsWritten(parts_);
    if (written.empty())
        return nullptr;
    std::u16string text;
    for (const Ref<SDMPart>& part : written) {
        Ref<String> piece = part->plainTextWritten();
        if (!piece)
            return nullptr;
        text += piece->characters();
    }
    return String::withCharacters(std::move(text));
}

bool SDMExpressionPart::writesNothing()
{
    return std::all_of(parts_.begin(), parts_.end(), [](const Ref<SDMPart>& part) { return part->writesNothing(); });
}

Ref<String> SDMExpressionPart::mathmlWithSuppressApplyForOperator(OVObject* suppressedOperator)
{
    if (needsOperatorScan_)
        determineOperatorsAndIdentifierClasses();
    return mathmlForParts(parts_, suppressedOperator);
}
