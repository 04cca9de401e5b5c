// The row's strokes by status, and typing into a new text part.
#include "Docuvane/Formulas/Entry/SDMRowEntry.h"

#include "Docuvane/Formulas/Entry/SDMRowStructures.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Kinds/SDMScriptParts.h"
#include "Docuvane/Formulas/Parts/SDMExpressionPart.h"
#include "Docuvane/Formulas/Parts/SDMRowKeyboard.h"
#include "Docuvane/Formulas/Parts/SDMSchemePart.h"
#include "Docuvane/Formulas/Text/SDMTextPart.h"
#include "Entavo/DisplayGroups/OVInterfaceSignals.h"
#include "Platform/Core/Values/CharacterSet.h"

#include <optional>

namespace {

// The binding table gives this code to both the subscript and the power row; here it means the
// power.
constexpr char16_t powerCode = 0xE001;
constexpr char16_t physicalValueCode = 0xE002;
constexpr char16_t accentCode = 0xE014;

// What a container does with a stroke the row itself does not take.
bool parentPartAnswer(SDMExpressionPart& row, SDMStroke& stroke) { return row.SDMParentPart::handleStroke(stroke); }

// The container's general handling gets the stroke only when no structure was inserted for it.
bool structureOrParentPartAnswer(SDMExpressionPart& row, SDMStroke& stroke)
{
    return insertPartFromStroke(row, stroke) || parentPartAnswer(row, stroke);
}

// An index one past the last child, as when deleting forward at the row's end, removes nothing;
// the caret is still set and the change reported.
void removeChildAndPutCaret(SDMExpressionPart& row, int32_t index)
{
    if (index >= 0 && index < row.numberOfParts())
        row.removePartAtIndex(static_cast<size_t>(index));
    row.setCursorToIndex(index);
    row.partModified(true);
}

// Passes false because only the caret moves; removeChildAndPutCaret passes true because the
// content may change.
void moveCaretWithRedraw(SDMExpressionPart& row, int32_t index)
{
    row.setCursorToIndex(index);
    row.partModified(false);
}

void setFocus(SDMExpressionPart& row, int32_t status)
{
    row.setStatus(status);
    row.partModified(false);
}

// Vector flag or dot accent on the identifier left of the caret.
bool accentLeftIdentifier(SDMExpressionPart& row, int32_t index, char16_t code)
{
    // Only an identifier directly left of the caret takes an accent. Any other neighbour is left
    // unchanged and the stroke is refused.
    auto* text = as<SDMTextPart>(row.partAtIndex(index - 1));
    if (!text || text->kind() != SDMPart::IdentifierKind)
        return false;
    if (code == SDMStroke::VectorAccent)
        text->setVector(true);
    else
        text->setAccent(1);
    text->partModified(true);
    return true;
}

// Handles strokes while the caret stands between children. Caret index i has child i - 1 on its
// left and child i on its right, so 0 is before the first child and numberOfParts() behind the
// last. Unlike the other states, strokes left over here go to structure insertion without falling
// back to the container's handling.
bool strokeAtCaret(SDMExpressionPart& row, SDMStroke& stroke)
{
    const int32_t index = row.currentIndex();
    const char16_t code = stroke.strokecode();
    if (stroke.isPrintable())
        return handleStrokeInTextPartAtIndex(row, stroke, index);
    switch (code) {
    case SDMStroke::DeleteForward:
        // Deleting first tries to step into the neighbour; the child is removed whole only when
        // activatePartAtIndex answers false.
        if (!row.activatePartAtIndex(index, true, false))
            removeChildAndPutCaret(row, index);
        return true;
    case SDMStroke::CarriageReturn:
    case SDMStroke::Escape:
        // The row takes the focus as a whole, yet the answer is false, so the caller can still act
        // on the stroke.
        row.setStatus(SDMPart::FocusedFromLeft);
        row.partModified(true);
        return false;
    case SDMStroke::DeleteBackward:
        // At index 0 there is nothing to delete, but the stroke still counts as taken and does not
        // reach the container.
        if (index > 0 && !row.activatePartAtIndex(index - 1, false, false))
            removeChildAndPutCaret(row, index - 1);
        return true;
    case SDMStroke::UpArrow:
        setFocus(row, SDMPart::FocusedFromRight);
        return true;
    case SDMStroke::LeftArrow:
        // At the edge the row itself is focused, and the status records the side. A later
        // DownArrow uses it to put the caret back: at 0 from the left, at numberOfParts() from the
        // right.
        if (index == 0)
            setFocus(row, SDMPart::FocusedFromLeft);
        else if (!row.activatePartAtIndex(index - 1, false, false))
            moveCaretWithRedraw(row, index - 1);
        return true;
    case SDMStroke::RightArrow:
        if (index >= row.numberOfParts())
            setFocus(row, SDMPart::FocusedFromRight);
        else if (!row.activatePartAtIndex(index, true, false))
            moveCaretWithRedraw(row, index + 1);
        return true;
    case SDMStroke::Subscript:
        return SDMRowStructures::subscriptLeftPart(row, index);
    case powerCode:
        return SDMRowStructures::powerAtCaret(row, index);
    case physicalValueCode:
        return SDMRowStructures::physicalValueAtCaret(row, index);
    case SDMStroke::VectorAccent:
    case accentCode:
        return accentLeftIdentifier(row, index, code);
    default:
        return insertPartFromStroke(row, stroke);
    }
}

// Decides what a typed character does once the active child has refused it. The order counts:
// function texts and texts in sub mode are dealt with before the mapping mode is looked at, so
// they do not get the plain treatment of starting a new text part.
bool printableStrokeAfterChild(SDMExpressionPart& row, SDMPart& child, int32_t index, SDMStroke& stroke)
{
    auto* text = as<SDMTextPart>(&child);
    if (text && text->function())
        return SDMRowStructures::functionOfText(row, *text, index);
    if (text && text->subMode())
        return SDMRowStructures::subscriptOfTextInSubMode(row, *text, index, stroke);
    if (!child.mappingMode()) {
        // A focused child is replaced by what is typed, so the new text takes its index. Otherwise
        // the text goes behind it: with child 2 active, it starts at 3.
        if (child.isFocused()) {
            row.removePartAtIndex(static_cast<size_t>(index));
            row.setCursorToIndex(index);
        } else {
            row.setCursorToIndex(index + 1);
        }
        // The index is read from the row again because the two branches above leave the caret in
        // different places.
        return handleStrokeInTextPartAtIndex(row, stroke, row.currentIndex());
    }
    if (text)
        return SDMRowStructures::mappingOfText(row, *text, index);
    if (auto* subscript = as<SDMSubPart>(&child))
        return SDMRowStructures::mappingOfSubscript(row, *subscript, index);
    return false;
}

bool strokeAfterActiveChild(SDMExpressionPart& row, SDMStroke& stroke)
{
    const int32_t index = row.currentIndex();
    // The Ref keeps the child alive through this function, even if handling the stroke takes it
    // out of the row.
    Ref<SDMPart> child = row.activePart();
    if (!child) {
        // Without an active child the row falls back to a plain caret at the same index and
        // handles the stroke there.
        row.setCursorToIndex(index);
        return strokeAtCaret(row, stroke);
    }
    // The child goes first; everything below deals only with strokes it has refused.
    if (child->handleStroke(stroke))
        return true;
    const char16_t code = stroke.strokecode();
    auto* text = as<SDMTextPart>(child.get());
    // A refused space is swallowed. This test and the two after it come before the printable
    // branch, which would treat these characters as ordinary text.
    if (code == u' ')
        return true;
    if (code == u'/')
        return SDMRowStructures::fractionOfChild(row, index);
    // An operator has no factorial: its "!" could not be written.
    if (code == u'!' && text && text->kind() != SDMPart::OperatorKind)
        return SDMRowStructures::factorialOfText(row, *text, index);
    if (stroke.isPrintable())
        return printableStrokeAfterChild(row, *child, index, stroke);
    switch (code) {
    case SDMStroke::DeleteForward:
    case SDMStroke::DeleteBackward:
        // A delete the child did not take for itself removes the child as a whole.
        removeChildAndPutCaret(row, index);
        return true;
    case SDMStroke::Escape:
        moveCaretWithRedraw(row, index + 1);
        return true;
    case SDMStroke::UpArrow:
        child->deactivate();
        // A row with a single child does not take the focus itself but passes the stroke up, with
        // the child already deactivated.
        if (row.numberOfParts() < 2)
            return false;
        row.setStatus(SDMPart::FocusedFromLeft);
        row.partModified(true);
        return true;
    case SDMStroke::LeftArrow:
        // Without shift the caret leaves the child on the arrow's side: index for left, index + 1
        // for right. With shift the child becomes the start of a selection.
        if (!stroke.shiftPressed()) {
            moveCaretWithRedraw(row, index);
            return true;
        }
        child->deactivate();
        if (index == 0)
            return false;
        // The selection grows to the left: with child 2 active and a length of 1, it becomes
        // children 1 and 2, and its left end is the one that moves from then on.
        SDMRowEntry::selectChildren(row, index - 1, static_cast<int32_t>(row.selectionLength()) + 1, false);
        return true;
    case SDMStroke::RightArrow: {
        if (!stroke.shiftPressed()) {
            moveCaretWithRedraw(row, index + 1);
            return true;
        }
        const auto length = static_cast<int32_t>(row.selectionLength());
        child->deactivate();
        // Nothing lies to the right to add: with three children, index 2 and length 1 reach 3, so
        // the container gets the stroke.
        if (index + length >= row.numberOfParts())
            return false;
        SDMRowEntry::selectChildren(row, index, length + 1, true);
        return true;
    }
    case SDMStroke::Subscript:
        return SDMRowStructures::scriptOfChild(row, index, false);
    case powerCode:
        return SDMRowStructures::scriptOfChild(row, index, true);
    case physicalValueCode:
        // If the child cannot be turned into a physical value, the caret moves behind it and the
        // same stroke is handled there, as if no child had been active.
        if (SDMRowStructures::physicalValueOfNumber(row, index))
            return true;
        row.setCursorToIndex(index + 1);
        return strokeAtCaret(row, stroke);
    case SDMStroke::Upgrade:
    case SDMStroke::Downgrade:
        // Only a child focused as a whole can change its grade; with the caret deeper inside, the
        // stroke is refused.
        if (!child->isFocused())
            return false;
        if (code == SDMStroke::Upgrade)
            child->upgrade();
        else
            child->downgrade();
        return true;
    default:
        // An operator is left first, so that a structure is inserted with the caret behind it.
        // Other children stay active while the structure is inserted.
        if (text && text->kind() == SDMPart::OperatorKind)
            row.setCursorToIndex(index + 1);
        return structureOrParentPartAnswer(row, stroke);
    }
}

// The selection shrinks by one child at its moving end; one child left becomes the active child,
// none leaves the caret.
void shrinkSelection(SDMExpressionPart& row, int32_t index, int32_t length, bool fromTheLeft)
{
    // Index 2 and length 3, shrunk from the left, leave index 3 and length 2; shrunk from the
    // right, they leave index 2 and length 2.
    const int32_t start = fromTheLeft ? index + 1 : index;
    const int32_t remaining = length - 1;
    if (remaining == 1)
        row.activatePartAtIndex(start, fromTheLeft, false);
    else if (remaining == 0)
        row.setCursorToIndex(start);
    else
        SDMRowEntry::selectChildren(row, start, remaining, !fromTheLeft);
    row.partModified(false);
}

// Here index is the first selected child, and the direction tells which end moves. A shifted arrow
// in that direction extends the selection and one against it shrinks it; an unshifted arrow drops
// the selection and puts the caret at the end it points to.
bool strokeOnSelection(SDMExpressionPart& row, SDMStroke& stroke)
{
    const int32_t index = row.currentIndex();
    const auto length = static_cast<int32_t>(row.selectionLength());
    const bool toTheRight = row.selectingToTheRight();
    const char16_t code = stroke.strokecode();
    if (stroke.isPrintable()) {
        // A typed character replaces the selection: the children go first, then a new text part
        // starts at their index.
        row.removePartsInRange(static_cast<size_t>(index), static_cast<size_t>(length));
        row.setCursorToIndex(index);
        return handleStrokeInTextPartAtIndex(row, stroke, index);
    }
    switch (code) {
    case SDMStroke::DeleteForward:
    case SDMStroke::DeleteBackward:
        row.removePartsInRange(static_cast<size_t>(index), static_cast<size_t>(length));
        row.setCursorToIndex(index);
        row.partModified(true);
        return true;
    case SDMStroke::CarriageReturn:
    case SDMStroke::Escape:
        return false;
    case powerCode:
    case physicalValueCode:
        return SDMRowStructures::wrapSelection(row, index, length, code == powerCode);
    case SDMStroke::LeftArrow:
        if (!stroke.shiftPressed()) {
            moveCaretWithRedraw(row, index);
        } else if (!toTheRight) {
            // At the row's edge the selection cannot grow, so it stays as it is and the container
            // gets the stroke.
            if (index == 0)
                return false;
            SDMRowEntry::selectChildren(row, index - 1, length + 1, false);
        } else if (length == 0) {
            moveCaretWithRedraw(row, index);
        } else {
            shrinkSelection(row, index, length, false);
        }
        return true;
    case SDMStroke::RightArrow:
        if (!stroke.shiftPressed()) {
            moveCaretWithRedraw(row, index + length);
        } else if (toTheRight) {
            // Index 1 and length 2 in a row of three already reach the end, so the stroke is
            // refused.
            if (index + length >= row.numberOfParts())
                return false;
            SDMRowEntry::selectChildren(row, index, length + 1, true);
        } else {
            shrinkSelection(row, index, length, true);
        }
        return true;
    default:
        return structureOrParentPartAnswer(row, stroke);
    }
}

bool strokeOnFocusedRow(SDMExpressionPart& row, SDMStroke& stroke)
{
    const char16_t code = stroke.strokecode();
    if (stroke.isPrintable()) {
        // Typing on a focused row replaces its whole content with a new text part.
        row.removeAllParts();
        row.setCursorToIndex(0);
        return handleStrokeInTextPartAtIndex(row, stroke, 0);
    }
    switch (code) {
    case SDMStroke::CarriageReturn:
    case SDMStroke::Escape:
    case SDMStroke::LeftArrow:
    case SDMStroke::RightArrow:
        return false;
    case SDMStroke::DownArrow:
        // A row that suppresses activation refuses to let the caret in and leaves the stroke to
        // its container.
        if (row.cActivationSuppressed())
            return false;
        moveCaretWithRedraw(row, row.status() == SDMPart::FocusedFromLeft ? 0 : row.numberOfParts());
        return true;
    case SDMStroke::DeleteBackward:
        row.removeAllParts();
        return true;
    default:
        // With a single child the stroke is meant for that child, so it is activated and the
        // stroke dispatched again, restrictions included. This relies on the activation taking the
        // row out of its focused status, since a focused row would come back to this branch.
        if (row.numberOfParts() == 1) {
            row.activatePartAtIndex(0, true, false);
            return handleRowStroke(row, stroke);
        }
        return structureOrParentPartAnswer(row, stroke);
    }
}

// Refusals by the row's white and black lists; the upgrade stroke lifts a letters-and-digits
// restriction.
std::optional<bool> answerOfRestrictions(SDMExpressionPart& row, SDMStroke& stroke)
{
    const char16_t code = stroke.strokecode();
    // Tested before the lists, so neither can block the upgrade. The stroke is used up by lifting
    // the restriction; a second upgrade is handled like any other stroke.
    if (row.allowLettersAndDigitsOnly() && code == SDMStroke::Upgrade) {
        row.setAllowLettersAndDigitsOnly(false);
        return true;
    }
    // The subscript stroke passes a white list that does not contain it, but the black list below
    // can still refuse it.
    if (row.whiteListSet() && code != SDMStroke::Subscript && !row.whiteListSet()->characterIsMember(code))
        return false;
    if (row.blackListSet() && row.blackListSet()->characterIsMember(code))
        return false;
    // No value means that no restriction applies and normal handling goes on, whereas false
    // refuses the stroke.
    return std::nullopt;
}

class EntryRowKeyboard final : public SDMRowKeyboard {
public:
    bool handleStroke(SDMExpressionPart& row, SDMStroke& stroke) override { return handleRowStroke(row, stroke); }
    bool handleCommand(SDMExpressionPart& row, const String& command) override { return handleRowCommand(row, command); }
};

// Every row answers from the keyboard entry as soon as the library is loaded.
const bool rowKeyboardInstalled = [] {
    // The installer receives a pointer, so the keyboard must outlive this initializer; being
    // static, it does.
    static EntryRowKeyboard keyboard;
    SDMRowKeyboard::install(&keyboard);
    return true;
}();

} // namespace

// Checks the restrictions, then hands the stroke to the one handler for the row's status. True
// means that the stroke is used up; false leaves it to the caller, which is how strokes travel
// outwards through nested parts.
bool handleRowStroke(SDMExpressionPart& row, SDMStroke& stroke)
{
    if (std::optional<bool> answer = answerOfRestrictions(row, stroke))
        return *answer;
    switch (row.status()) {
    case SDMPart::CaretInside:
        return strokeAtCaret(row, stroke);
    case SDMPart::CursorInChild:
        return strokeAfterActiveChild(row, stroke);
    case SDMPart::ChildrenSelected:
        return strokeOnSelection(row, stroke);
    case SDMPart::FocusedFromLeft:
    case SDMPart::FocusedFromRight:
        return strokeOnFocusedRow(row, stroke);
    default:
        return false;
    }
}

// Starts a text part at the index and activates it before it sees the stroke. A stroke that is not
// printable just leaves the new, empty part active.
bool handleStrokeInTextPartAtIndex(SDMExpressionPart& row, SDMStroke& stroke, int32_t index)
{
    auto text = make<SDMTextPart>();
    row.insertPart(text, static_cast<size_t>(index));
    row.activatePartAtIndex(index, true, true);
    if (!stroke.isPrintable())
        return true;
    // A refused character must not leave an empty part behind, so the part is taken out again and
    // the caret returns to the index.
    if (!text->handleStroke(stroke)) {
        row.removePart(text.get());
        row.setCursorToIndex(index);
        return false;
    }
    // A part limited to one character is complete, so the caret moves behind it, from index 2 to
    // 3, and the next character starts a new part. Otherwise the part stays active and is offered
    // the next character first.
    if (!text->multipleCharactersAllowed())
        row.setCursorToIndex(index + 1);
    return true;
}

namespace SDMRowEntry {

// Activates from the outside in: the part becomes the row's active child before one of its slots
// is entered from the left.
void enterSlot(SDMExpressionPart& row, SDMSchemePart& part, int32_t slot)
{
    row.activatePart(part);
    part.activatePartAtIndex(slot, true, false);
}

// The caret is set first because setCursorToIndex on its own is how the row returns to a plain
// caret; the selection status, length and direction are then put on top.
void selectChildren(SDMExpressionPart& row, int32_t index, int32_t length, bool selectingToTheRight)
{
    row.setCursorToIndex(index);
    row.setStatus(SDMPart::ChildrenSelected);
    row.setSelectionLength(static_cast<uint32_t>(length));
    row.setSelectingToTheRight(selectingToTheRight);
    row.partModified(false);
}

void beep() { OVBeep(); }

} // namespace SDMRowEntry
