// Structure insertion: the part of a structure stroke, wrapping the active child or the selection,
// and the parts built from a parameter stroke.
#include "Docuvane/Formulas/Entry/SDMRowEntry.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Entry/SDMBindingManager.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Kinds/SDMBlockParts.h"
#include "Docuvane/Formulas/Kinds/SDMBracketParts.h"
#include "Docuvane/Formulas/Kinds/SDMDerivationParts.h"
#include "Docuvane/Formulas/Kinds/SDMFractionPart.h"
#include "Docuvane/Formulas/Kinds/SDMFunctionParts.h"
#include "Docuvane/Formulas/Kinds/SDMIntegralParts.h"
#include "Docuvane/Formulas/Kinds/SDMRootPart.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Kinds/SDMStackParts.h"
#include "Docuvane/Formulas/Kinds/SDMSumParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"

#include <algorithm>
#include <string>

namespace {

// The same codes stand as hex text in the built-in map of SDMStrokeManager.cpp, so a change here
// needs the same change there and in "default.strokemap". The bracket codes are fallbacks of
// classOfStroke; partOfParameterStroke builds the parts of the others.
constexpr char16_t parenthesisCode = 0xE00A;
constexpr char16_t columnVectorCode = 0xE00E;
constexpr char16_t matrixCode = 0xE00F;
constexpr char16_t caseStructureCode = 0xE020;
constexpr char16_t unitVectorCode = 0xE024;
constexpr char16_t curlyBracketCode = 0xE029;
constexpr char16_t identifierCode = 0xE04D;
constexpr char16_t vectorIdentifierCode = 0xE04E;
constexpr char16_t spikyBracketCode = 0xE051;

// A binding wins over the fallbacks below, and a binding whose class name is unknown at run time
// falls through to them. Null sends the stroke on to the parameter strokes, so a class bound to
// one of their codes would take that code away from them.
const Class* classOfStroke(char16_t code)
{
    if (Ref<SDMBinding> binding = SDMBindingManager::bindingForStroke(code)) {
        if (const Class* bound = classNamed(binding->className()->utf8()))
            return bound;
    }
    switch (code) {
    case parenthesisCode:
        return &SDMParenthesisPart::staticClass();
    case curlyBracketCode:
        return &SDMCurlyBracketPart::staticClass();
    case spikyBracketCode:
        return &SDMSpikyBracketPart::staticClass();
    default:
        return nullptr;
    }
}

// The class is known only at run time, so a scheme part gets its init() here. The result is null
// when the class makes no SDMPart.
Ref<SDMPart> newPartOfClass(const Class& partClass)
{
    Ref<SDMPart> part = as<SDMPart>(partClass.createInstance());
    if (auto* scheme = as<SDMSchemePart>(part.get()))
        scheme->init();
    return part;
}

// Where wrapped children go: a script's base, the argument of the kinds that have one, else a
// first slot that is a row.
SDMExpressionPart* receivingSlotOf(SDMPart& part)
{
    // The first matching kind decides, so a class that is several of these follows the upper one.
    if (auto* script = as<SDMScriptPart>(&part))
        return script->basePart();
    if (auto* derivation = as<SDMDerivationPart>(&part))
        return derivation->enumerator() ? derivation->enumerator()->argument() : nullptr;
    if (auto* fraction = as<SDMFractionPart>(&part))
        return fraction->argument();
    if (auto* fenced = as<SDMFencedPart>(&part))
        return fenced->argument();
    if (auto* function = as<SDMFunctionPart>(&part))
        return function->argument();
    if (auto* root = as<SDMRootPart>(&part))
        return root->argument();
    if (auto* largeOperator = as<SDMLargeOperatorPart>(&part))
        return largeOperator->argument();
    if (auto* integral = as<SDMDIntegralPart>(&part))
        return integral->argument();
    auto* parent = as<SDMParentPart>(&part);
    return parent ? as<SDMExpressionPart>(parent->partAtIndex(0)) : nullptr;
}

// Text being typed in stays whole: a new part goes behind it. A text part that is active with
// another status is wrapped like other children.
bool isTextPartWithOwnCaret(const SDMPart* part) { return as<const SDMTextPart>(part) && part->status() == SDMPart::CaretInside; }

// The part takes the place of the children it wraps and then receives them in one of its slots.
// False means that no part could be made; the row is then untouched.
bool insertPartOfClass(SDMExpressionPart& row, const Class& partClass)
{
    Ref<SDMPart> part = newPartOfClass(partClass);
    if (!part)
        return false;
    part->setTextFormula(row.isTextFormula());
    // A focused row with a negative index is taken as a whole: three children become a selection
    // from 0 of length 3. Index and status are read after this step so that they describe the new
    // selection.
    if (row.currentIndex() < 0 && row.isFocused())
        SDMRowEntry::selectChildren(row, 0, row.numberOfParts(), true);

    int32_t location = row.currentIndex();
    int32_t length = 0;
    SDMPartList wrapped;
    // The status sets the range to replace. A caret in a text at index 2 gives index 3, length 0,
    // with nothing wrapped; another active child at 2 gives index 2, length 1; a selection gives
    // its own start and length. Otherwise the length stays 0.
    if (row.status() == SDMPart::CursorInChild) {
        Ref<SDMPart> child = row.activePart();
        if (isTextPartWithOwnCaret(child.get())) {
            child->deactivate();
            location += 1;
        } else if (child) {
            row.deactivatePart(*child);
            wrapped = {child};
            length = 1;
        }
    } else if (row.status() == SDMPart::ChildrenSelected) {
        length = static_cast<int32_t>(row.selectionLength());
        wrapped = *row.partsInRange(static_cast<size_t>(location), static_cast<size_t>(length));
    }
    // A row without focus can still have a negative index here; the part then goes to the front.
    location = std::max(location, 0);

    // The children leave the row before setParts hands them to the slot, so they do not have two
    // parents at once. A length of 0 makes this a plain insertion.
    row.replacePartsInRange(static_cast<size_t>(location), static_cast<size_t>(length), part);
    SDMExpressionPart* slot = wrapped.empty() ? nullptr : receivingSlotOf(*part);
    if (wrapped.empty() || !slot) {
        row.activatePartAtIndex(location, true, true);
        return true;
    }
    slot->setParts(wrapped);
    auto* scheme = as<SDMSchemePart>(part.get());
    // The wrapped children are in place, so the caret goes on to the second slot, as it does when
    // a fraction is typed behind its argument. A part with fewer than two slots leaves nothing
    // more to enter, and the caret goes behind it.
    if (scheme && scheme->numberOfParts() >= 2)
        SDMRowEntry::enterSlot(row, *scheme, 1);
    else
        row.setCursorToIndex(location + 1);
    part->partModified(true);
    return true;
}

// The parameter as a row or column count of at least 1; none beyond the largest allowed.
std::optional<int> dimensionOf(const SDMStroke& stroke, size_t index)
{
    Ref<String> parameter = stroke.parameterAtIndex(index);
    // A missing parameter and a value below 1 both count as 1, and 100 is the last value accepted.
    // A larger one refuses the stroke; it is not cut down to the limit.
    const int value = std::max(1, parameter ? parameter->intValue() : 0);
    if (value > SDMMaximumStrokeDimension) {
        SRLog("SDMExpressionPart: %d rows or columns asked for, at most %d are allowed", value, SDMMaximumStrokeDimension);
        return std::nullopt;
    }
    return value;
}

Ref<SDMTextPart> textPartHolding(const std::u16string& contents, int32_t kind, bool vector)
{
    auto text = make<SDMTextPart>();
    text->setContents(*String::withCharacters(contents));
    text->setKind(kind);
    text->setVector(vector);
    return text;
}

std::u16string parameterText(const SDMStroke& stroke, size_t index)
{
    Ref<String> parameter = stroke.parameterAtIndex(index);
    return parameter ? parameter->characters() : std::u16string();
}

// All the parameters as typed, commas included: an identifier's name may hold them.
std::u16string wholeParameterText(const SDMStroke& stroke)
{
    std::u16string text;
    // The stroke manager splits the typed text at commas, and this joins it again: "a" and "b"
    // give "a,b". An empty parameter still gets its comma.
    for (size_t index = 0; index < stroke.numberOfParameters(); ++index)
        text += (index ? u"," : u"") + parameterText(stroke, index);
    return text;
}

// The part of a parameter stroke; none with the answer when the stroke builds nothing.
Ref<SDMPart> partOfParameterStroke(const SDMStroke& stroke, bool& answer)
{
    // A null part with a true answer means that the stroke is used up without inserting anything;
    // with false it counts as not handled, and a container may act on it.
    answer = true;
    const size_t parameters = stroke.numberOfParameters();
    switch (stroke.strokecode()) {
    case columnVectorCode:
    case caseStructureCode: {
        std::optional<int> rows = dimensionOf(stroke, 0);
        if (!rows) {
            answer = false;
            return nullptr;
        }
        if (stroke.strokecode() == caseStructureCode) {
            auto cases = make<SDMCaseStructurePart>();
            cases->initWithNumberOfRows(*rows);
            return cases;
        }
        auto vector = make<SDMVectorPart>();
        vector->initWithNumberOfRows(static_cast<size_t>(*rows));
        return vector;
    }
    case matrixCode: {
        // The number of parameters chooses the part: "2,3" makes a matrix of 2 rows and 3 columns,
        // while none or one makes a partial derivative, with the one as its variable. Both counts
        // are read before the test, so each one that is too large is logged.
        if (parameters == 2) {
            std::optional<int> rows = dimensionOf(stroke, 0);
            std::optional<int> columns = dimensionOf(stroke, 1);
            if (!rows || !columns) {
                answer = false;
                return nullptr;
            }
            auto matrix = make<SDMMatrixPart>();
            matrix->initWithNumberOfRows(*rows, *columns);
            return matrix;
        }
        // The answer is still true here, so three or more parameters insert nothing, yet the
        // stroke counts as handled.
        if (parameters > 2)
            return nullptr;
        auto derivative = SDMSchemePart::createPart<SDMPartialDerivationPart>();
        if (parameters == 1) {
            // The sign is the differential's, not part of the variable's name.
            Ref<SDMTextPart> variable = textPartHolding(parameterText(stroke, 0), SDMPart::IdentifierKind, false);
            variable->insertLeadingD(true);
            derivative->denominator()->setParts({variable});
        }
        return derivative;
    }
    case unitVectorCode: {
        // Exactly one parameter is needed, the index under the "e". With "1,2" the stroke is
        // refused.
        if (parameters != 1) {
            answer = false;
            return nullptr;
        }
        auto unitVector = SDMSchemePart::createPart<SDMSubPart>();
        unitVector->setKind(SDMPart::IdentifierKind);
        unitVector->setVector(true);
        unitVector->basePart()->setParts({textPartHolding(u"e", SDMPart::IdentifierKind, true)});
        unitVector->subPart()->setParts({textPartHolding(parameterText(stroke, 0), SDMPart::PlainKind, false)});
        return unitVector;
    }
    case identifierCode:
    case vectorIdentifierCode:
        if (parameters == 0) {
            answer = false;
            return nullptr;
        }
        return textPartHolding(wholeParameterText(stroke), SDMPart::IdentifierKind, stroke.strokecode() == vectorIdentifierCode);
    default:
        answer = false;
        return nullptr;
    }
}

// The parts that are complete once inserted: the caret goes behind them.
bool isCompleteWhenInserted(char16_t code) { return code == unitVectorCode || code == identifierCode || code == vectorIdentifierCode; }

bool insertPartOfParameterStroke(SDMExpressionPart& row, SDMStroke& stroke)
{
    // Parameter strokes wrap nothing. The caret leaves the text to the right before the part is
    // built, so it has moved even when the stroke then builds nothing.
    if (row.status() == SDMPart::CursorInChild && isTextPartWithOwnCaret(row.activePart()))
        row.setCursorToIndex(row.currentIndex() + 1);
    bool answer = true;
    Ref<SDMPart> part = partOfParameterStroke(stroke, answer);
    if (!part)
        return answer;
    // Here the whole row is replaced, where insertPartOfClass would wrap it. This comes after the
    // part is built, so a refused stroke does not empty the row.
    if (row.currentIndex() < 0 && row.isFocused()) {
        row.removeAllParts();
        row.setCursorToIndex(0);
    }
    const int32_t index = std::max(row.currentIndex(), 0);
    row.insertPart(part, static_cast<size_t>(index));
    part->partModified(true);
    // A matrix, vector, case structure or derivative still needs its contents and is entered; a
    // finished part at index 2 leaves the caret at 3.
    if (isCompleteWhenInserted(stroke.strokecode()))
        row.setCursorToIndex(index + 1);
    else
        row.activatePartAtIndex(index, true, true);
    return true;
}

} // namespace

bool insertPartFromStroke(SDMExpressionPart& row, SDMStroke& stroke)
{
    // Classes come first; a code without one goes to the parameter strokes, which refuse the codes
    // they do not know.
    if (const Class* partClass = classOfStroke(stroke.strokecode()))
        return insertPartOfClass(row, *partClass);
    return insertPartOfParameterStroke(row, stroke);
}
