// Structures a row builds around its children from the keyboard.
#include "Docuvane/Formulas/Entry/SDMRowStructures.h"

#include "Docuvane/Formulas/Entry/SDMRowEntry.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMFactorialPart.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMPhysicalValuePart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"

#include <string>
#include <vector>

namespace {

// A child moved into a new structure leaves the cursor behind.
void detach(SDMPart& part)
{
    if (part.status() != SDMPart::Inactive)
        part.deactivate();
}

template <class Kind>
Ref<Kind> newPart()
{
    return SDMSchemePart::createPart<Kind>();
}

// The row whose children go into a script's base: a row's own, or the argument of parentheses
// (which the script makes unnecessary); none when the part itself is the base.
SDMExpressionPart* rowOfBase(SDMPart& part)
{
    if (auto* parentheses = as<SDMParenthesisPart>(&part))
        return parentheses->argument();
    return as<SDMExpressionPart>(&part);
}

SDMPartList baseContentsOf(SDMPart& part)
{
    SDMExpressionPart* row = rowOfBase(part);
    return row ? row->parts() : SDMPartList {Ref<SDMPart>(&part)};
}

// The base's parts leave the part for the script's base.
void moveIntoBase(SDMPart& part, SDMScriptPart& script, const SDMPartList& base)
{
    if (SDMExpressionPart* row = rowOfBase(part))
        row->removeAllParts();
    script.basePart()->setParts(base);
}

// A subscript's base reads back as itself: one that writes nothing (an empty pair of parentheses,
// an empty text) makes a subscript without base, which the reader refuses with the whole formula,
// and an operator alone reads back as an identifier.
bool readsBackAsSubscriptBase(const SDMPartList& base)
{
    if (base.size() == 1 && base.front()->kind() == SDMPart::OperatorKind)
        return false;
    auto* text = base.size() == 1 ? as<SDMTextPart>(base.front().get()) : nullptr;
    if (text && text->isEmpty())
        return false;
    return !SDMExpressionPart::partsWritten(base).empty();
}

// Every typed subscript is made here, around the row's child at the index, and takes the child's
// place with its base complete, so the row's identifier classes give it the class that reading it
// back gives (a vector's factorial makes a vector); its index is entered. A base that would not
// read back is refused with a beep (nil).
SDMSubPart* subscriptOfChild(SDMExpressionPart& row, int32_t index, int32_t kind)
{
    Ref<SDMPart> child = row.partAtIndex(index);
    SDMPartList base = baseContentsOf(*child);
    if (!readsBackAsSubscriptBase(base)) {
        SDMRowEntry::beep();
        return nullptr;
    }
    detach(*child);
    auto subscript = newPart<SDMSubPart>();
    subscript->setIdentifierClass(child->identifierClass());
    row.removePartAtIndex(static_cast<size_t>(index));
    moveIntoBase(*child, *subscript, base);
    // An identifier's subscript is written inside <ci>, whose kind reading gives the base's parts
    // too; any other kind is the subscript's own, as when read back.
    if (kind == SDMPart::IdentifierKind)
        subscript->setKind(kind);
    else
        subscript->SDMPart::setKind(kind);
    row.insertPart(subscript, static_cast<size_t>(index));
    SDMRowEntry::enterSlot(row, *subscript, 1);
    child->partModified(true);
    return subscript.get();
}

Ref<SDMTextPart> textPartWith(const std::u16string& contents, int32_t kind)
{
    auto text = make<SDMTextPart>();
    text->setContents(*String::withCharacters(contents));
    text->setKind(kind);
    return text;
}

std::vector<Ref<String>> stringsOf(const Array* array)
{
    std::vector<Ref<String>> strings;
    for (size_t index = 0; array && index < array->count(); ++index) {
        if (auto string = as<String>(array->objectAtIndex(index)))
            strings.push_back(string);
    }
    return strings;
}

// The argument names of "name(a, b)": the enclosed text without spaces, split at ",".
std::vector<Ref<String>> argumentNamesOf(const std::u16string& enclosed)
{
    std::u16string compact;
    for (char16_t character : enclosed) {
        if (character != u' ')
            compact += character;
    }
    std::vector<Ref<String>> names;
    size_t start = 0;
    for (size_t comma = compact.find(u','); ; comma = compact.find(u',', start)) {
        names.push_back(String::withCharacters(compact.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start)));
        if (comma == std::u16string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

// x_i(t) as the one argument of a mapping: a subscript of mapping-identifier text parts.
Ref<SDMSubPart> subscriptedArgument(const std::u16string& variable, const std::u16string& index)
{
    auto argument = newPart<SDMSubPart>();
    argument->basePart()->setParts({textPartWith(variable, SDMPart::MappingIdentifierKind)});
    argument->subPart()->setParts({textPartWith(index, SDMPart::MappingIdentifierKind)});
    return argument;
}

// The part takes the place of the left part, which moves into the part's receiving row; the
// part's second slot is entered.
void wrapLeftPart(SDMExpressionPart& row, int32_t index, SDMSchemePart& part, SDMExpressionPart& receiving, const Ref<SDMPart>& left)
{
    row.replacePartAtIndex(static_cast<size_t>(index - 1), Ref<SDMPart>(&part));
    receiving.setParts({left});
    SDMRowEntry::enterSlot(row, part, 1);
    left->partModified(true);
}

SDMTextPart* singleTextPart(SDMExpressionPart* row)
{
    return row && row->numberOfParts() == 1 ? as<SDMTextPart>(row->partAtIndex(0)) : nullptr;
}

} // namespace

namespace SDMRowStructures {

bool subscriptLeftPart(SDMExpressionPart& row, int32_t index)
{
    Ref<SDMPart> left = row.partAtIndex(index - 1);
    if (!left)
        return false;
    subscriptOfChild(row, index - 1, left->kind());
    return true;
}

bool powerAtCaret(SDMExpressionPart& row, int32_t index)
{
    auto power = newPart<SDMSuperPart>();
    Ref<SDMPart> left = row.partAtIndex(index - 1);
    if (!left) {
        row.insertPart(power, static_cast<size_t>(index));
        row.activatePart(*power);
        power->partModified(true);
        return true;
    }
    wrapLeftPart(row, index, *power, *power->basePart(), left);
    return true;
}

bool physicalValueAtCaret(SDMExpressionPart& row, int32_t index)
{
    auto value = newPart<SDMPhysicalValuePart>();
    Ref<SDMPart> left = row.partAtIndex(index - 1);
    if (!left || left->kind() != SDMPart::NumberKind) {
        row.insertPart(value, static_cast<size_t>(index));
        SDMRowEntry::enterSlot(row, *value, 0);
        return true;
    }
    wrapLeftPart(row, index, *value, *value->numberPart(), left);
    return true;
}

bool scriptOfChild(SDMExpressionPart& row, int32_t index, bool power)
{
    Ref<SDMPart> child = row.partAtIndex(index);
    if (!child) {
        SDMRowEntry::beep();
        return true;
    }
    if (!power) {
        // The child refused the stroke and left its slot: refused here too, the caret goes back.
        auto* parent = as<SDMParentPart>(child.get());
        if (!subscriptOfChild(row, index, child->kind()) && parent)
            parent->activatePartAtIndex(parent->currentIndex(), false, false);
        return true;
    }
    detach(*child);
    auto script = newPart<SDMSuperPart>();
    SDMPartList base = baseContentsOf(*child);
    row.replacePartAtIndex(static_cast<size_t>(index), script);
    moveIntoBase(*child, *script, base);
    SDMRowEntry::enterSlot(row, *script, 1);
    child->partModified(true);
    return true;
}

bool physicalValueOfNumber(SDMExpressionPart& row, int32_t index)
{
    Ref<SDMPart> child = row.partAtIndex(index);
    if (!child || child->kind() != SDMPart::NumberKind)
        return false;
    detach(*child);
    auto value = newPart<SDMPhysicalValuePart>();
    row.replacePartAtIndex(static_cast<size_t>(index), value);
    value->numberPart()->setParts({child});
    SDMRowEntry::enterSlot(row, *value, 1);
    return true;
}

bool fractionOfChild(SDMExpressionPart& row, int32_t index)
{
    Ref<SDMPart> child = row.partAtIndex(index);
    detach(*child);
    auto fraction = newPart<SDMFractionPart>();
    fraction->setTextFormula(row.isTextFormula());
    row.replacePartAtIndex(static_cast<size_t>(index), fraction);
    fraction->argument()->setParts({child});
    SDMRowEntry::enterSlot(row, *fraction, 1);
    return true;
}

bool factorialOfText(SDMExpressionPart& row, SDMTextPart& text, int32_t index)
{
    auto factorial = make<SDMFactorialPart>();
    factorial->takeOverTextPart(text);
    factorial->setTextFormula(row.isTextFormula());
    row.replacePartAtIndex(static_cast<size_t>(index), factorial);
    // The factorial is complete: the caret goes behind it.
    row.setCursorToIndex(index + 1);
    return true;
}

bool functionOfText(SDMExpressionPart& row, SDMTextPart& text, int32_t index)
{
    auto function = make<SDMFunctionPart>();
    function->initWithFunction(text.function());
    row.replacePartAtIndex(static_cast<size_t>(index), function);
    row.activatePartAtIndex(index, true, true);
    return true;
}

bool subscriptOfTextInSubMode(SDMExpressionPart& row, SDMTextPart& text, int32_t index, SDMStroke& stroke)
{
    Ref<SDMTextPart> base(&text);
    base->leaveSubMode();
    SDMSubPart* subscript = subscriptOfChild(row, index, SDMPart::IdentifierKind);
    if (!subscript)
        return true;
    SDMExpressionPart* indexRow = subscript->subPart();
    subscript->setMappingMode(base->mappingMode());
    indexRow->setMappingMode(base->mappingMode());
    indexRow->handleStroke(stroke);
    return true;
}

bool wrapSelection(SDMExpressionPart& row, int32_t index, int32_t length, bool power)
{
    if (length == 0) {
        SDMRowEntry::beep();
        return true;
    }
    SDMPartList selected = *row.partsInRange(static_cast<size_t>(index), static_cast<size_t>(length));
    Ref<SDMSchemePart> part;
    if (power) {
        auto superPart = newPart<SDMSuperPart>();
        row.replacePartsInRange(static_cast<size_t>(index), static_cast<size_t>(length), superPart);
        superPart->basePart()->setParts(selected);
        part = superPart;
    } else {
        auto value = newPart<SDMPhysicalValuePart>();
        row.replacePartsInRange(static_cast<size_t>(index), static_cast<size_t>(length), value);
        value->numberPart()->setParts(selected);
        part = value;
    }
    SDMRowEntry::enterSlot(row, *part, 1);
    part->partModified(true);
    return true;
}

bool mappingOfText(SDMExpressionPart& row, SDMTextPart& text, int32_t index)
{
    const std::u16string contents = text.contents()->characters();
    const size_t open = contents.find(u'(');
    const size_t close = open == std::u16string::npos ? std::u16string::npos : contents.rfind(u')');
    if (close == std::u16string::npos || close <= open + 1)
        return false;
    std::vector<Ref<String>> arguments = argumentNamesOf(contents.substr(open + 1, close - open - 1));
    std::vector<Ref<String>> vectorArguments = stringsOf(text.vectorArguments().get());
    Ref<SDMSubPart> leftSubscript = as<SDMSubPart>(row.partAtIndex(index - 1));
    auto mapping = make<SDMMappingPart>();
    if (open > 0) {
        mapping->initWithName(*String::withCharacters(contents.substr(0, open)), arguments, vectorArguments);
        mapping->setVector(text.isVector());
        if (text.accent() != 0)
            mapping->setAccent(text.accent());
        mapping->setIdentifierClass(text.identifierClass());
        row.replacePartAtIndex(static_cast<size_t>(index), mapping);
        row.setCursorToIndex(index + 1);
    } else if (leftSubscript) {
        mapping->initWithSubPart(leftSubscript, arguments, vectorArguments);
        row.replacePartsInRange(static_cast<size_t>(index - 1), 2, mapping);
        row.setCursorToIndex(index);
    } else {
        row.setCursorToIndex(index + 1);
        return true;
    }
    mapping->partModified(true);
    return true;
}

bool mappingOfSubscript(SDMExpressionPart& row, SDMSubPart& subscript, int32_t index)
{
    SDMTextPart* baseText = singleTextPart(subscript.basePart());
    SDMTextPart* indexText = singleTextPart(subscript.subPart());
    const std::u16string base = baseText ? baseText->contents()->characters() : std::u16string();
    const size_t open = base.find(u'(');
    Ref<SDMSubPart> leftSubscript = as<SDMSubPart>(row.partAtIndex(index - 1));
    // Without a variable before the index ("f(" then the index) the argument would be a subscript
    // without base, which is not read back.
    if (!indexText || open == std::u16string::npos || open + 1 == base.size() || (open == 0 && !leftSubscript)) {
        row.setCursorToIndex(index + 1);
        return false;
    }
    Ref<SDMSubPart> argument = subscriptedArgument(base.substr(open + 1), indexText->contents()->characters());
    auto mapping = make<SDMMappingPart>();
    if (open > 0) {
        mapping->initWithName(*String::withCharacters(base.substr(0, open)), SDMPartList {argument});
        mapping->setIdentifierClass(subscript.identifierClass());
        row.replacePartAtIndex(static_cast<size_t>(index), mapping);
        row.setCursorToIndex(index + 1);
    } else {
        mapping->initWithSubPart(leftSubscript, SDMPartList {argument});
        row.replacePartsInRange(static_cast<size_t>(index - 1), 2, mapping);
        row.setCursorToIndex(index);
    }
    mapping->partModified(true);
    return false;
}

} // namespace SDMRowStructures
