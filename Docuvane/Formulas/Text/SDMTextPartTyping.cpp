// Keystrokes of a text part: typed characters, deletion, caret moves, accents and the subscript
// and vector strokes.
#include "Docuvane/Formulas/Text/SDMTextPart.h"

#include "Baserik/Logging/SRLog.h"
#include "Docuvane/Formulas/Keyboard/SDMStroke.h"
#include "Docuvane/Formulas/Tables/SDMFunction.h"
#include "Docuvane/Formulas/Tables/SDMOperatorManager.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"

#include <algorithm>

namespace {

constexpr char16_t partialDifferential = 0x2202;

// Requires at least one character, since all_of alone would accept an empty text. Points are not
// counted, so "1.2.3" and a lone "." pass as well.
bool onlyDigitsAndPoints(const std::u16string& characters)
{
    return !characters.empty() && std::all_of(characters.begin(), characters.end(), [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
}

// The accent a stroke sets; 0 for strokes that set none.
int32_t accentOfStroke(char16_t code)
{
    // The results are the accent numbers of the part; check (8) comes from no stroke here. Because
    // 0 is no accent, handleControlStroke can use the result directly as its test.
    switch (code) {
    case 0xE014:
        return 1; // dot
    case 0xE015:
        return 2; // ddot
    case 0xE019:
        return 3; // tilde
    case 0xE018:
        return 4; // hat
    case 0xE017:
        return 5; // grave
    case 0xE016:
        return 6; // acute
    case 0xE01E:
        return 7; // breve
    case 0xE01C:
        return 9; // bar
    default:
        return 0;
    }
}

} // namespace

bool SDMTextPart::activateFromLeft(bool fromLeft, bool deep)
{
    if (deep)
        setCursorToIndex(fromLeft ? 0 : static_cast<int32_t>(contents_->length()));
    else
        setStatus(fromLeft ? FocusedFromLeft : FocusedFromRight);
    return true;
}

// Stores the index unchecked: typing clamps it, and the deletions compare it with the length
// before they touch the characters.
void SDMTextPart::setCursorToIndex(int32_t index)
{
    currentIndex_ = index;
    setStatus(CaretInside);
}

// Answers NO when the character belongs to a new part. The refusals by kind come before the
// insertion, so they leave the characters as they were; kind and caret are settled only after it.
bool SDMTextPart::handlePrintableStroke(SDMStroke& stroke, int32_t index)
{
    Ref<String> typed = stroke.string();
    if (stroke.isCalligraph()) {
        // The sum overflows 16 bits on purpose: 0xE030 + 0x2011 = 0x10041, which the cast cuts to
        // 0x0041, "A"; likewise 0xE049 becomes "Z".
        typed = String::withCharacter(static_cast<char16_t>(stroke.strokecode() + 0x2011));
        calligraph_ = true;
    }
    const std::u16string& text = typed->characters();
    const size_t position = std::min(static_cast<size_t>(std::max(index, 0)), contents_->length());

    // After the subscript stroke only "(" is taken. Any other character is refused with the flag
    // still set, until a control stroke, a stroke on the focused part or leaveSubMode clears it.
    if (subMode_) {
        if (text != u"(")
            return false;
        subMode_ = false;
    }
    // Inside a mapping's arguments the kind is neither checked nor changed, so operators and
    // digits go in too. The closing parenthesis is also inserted, but answers NO before the caret
    // moves.
    if (mappingMode_) {
        contents_->insertString(*typed, position);
        if (text == u")")
            return false;
        currentIndex_ = static_cast<int32_t>(position + text.size());
        partModified(true);
        return true;
    }
    // An opening parenthesis starts a mapping's arguments only where the part takes it: left in
    // mapping mode, a refusing operator would take all typed after it as one text part.
    const bool opensMapping = text == u"(";
    // An empty part takes any first character, and an apostrophe skips the checks by kind, so "f"
    // followed by "'" stays one part.
    if (!isEmpty() && text != u"'") {
        if (kind_ == OperatorKind)
            return false;
        if (kind_ == NumberKind && !stroke.isAllowedInNumber()) {
            SRLog("%@ does not like %@", this, &stroke);
            return false;
        }
        if (kind_ == IdentifierKind && !opensMapping) {
            bool couldBecomeFunction = false;
            Ref<SDMFunction> function = SDMFunctionManager::functionForScreen(*String::withCharacters(contents_->characters() + text), &couldBecomeFunction);
            if (function) {
                // The completed name is not inserted here: the record is kept for function() and
                // the stroke refused, so the characters still lack the last one typed.
                function_ = function;
                return false;
            }
            const std::u16string& characters = contents_->characters();
            // A lone "d" or "∂" takes one more character unless that is an operator: "d" and "x"
            // give "dx". A further "y" is refused, as two characters no longer count as a bare
            // sign, unless a function name may still come of it.
            const bool differential = characters.size() == 1 && (characters[0] == u'd' || characters[0] == partialDifferential);
            if (!couldBecomeFunction && !(differential && !SDMOperatorManager::sharedManager().anyOperatorForScreen(typed.get())))
                return false;
        }
    }

    if (opensMapping)
        mappingMode_ = true;
    contents_->insertString(*typed, position);
    // The kind is derived anew from all characters after each insertion, digits first, then the
    // operator table, with identifier as the rest. A part can therefore change kind while it is
    // typed.
    if (onlyDigitsAndPoints(contents_->characters()))
        kind_ = NumberKind;
    else if (SDMOperatorManager::sharedManager().operatorWithContentsExists(contents().get()))
        kind_ = OperatorKind;
    else
        kind_ = IdentifierKind;
    partModified(true);
    // A part limited to one character is focused instead of getting a caret, so the next printable
    // stroke replaces its character in handleStroke.
    if (multipleCharactersAllowed())
        setCursorToIndex(static_cast<int32_t>(position + text.size()));
    else
        setStatus(FocusedFromRight);
    return true;
}

// Acts only with the caret inside or the part focused; in any other status the stroke is refused
// untouched.
bool SDMTextPart::handleStroke(SDMStroke& stroke)
{
    if (status_ == CaretInside) {
        if (stroke.isPrintable())
            return handlePrintableStroke(stroke, currentIndex_);
        subMode_ = false;
        return handleControlStroke(stroke);
    }
    if (isFocused()) {
        subMode_ = false;
        if (stroke.isPrintable()) {
            // Typing over a focused part replaces it. Clearing first leaves an empty part, so the
            // old kind cannot refuse the new character.
            contents_->mutableCharacters().clear();
            return handlePrintableStroke(stroke, 0);
        }
        // Down arrow turns the focus into a caret at the side the focus came from; other control
        // strokes are refused here.
        if (stroke.strokecode() != SDMStroke::DownArrow)
            return false;
        setCursorToIndex(status_ == FocusedFromLeft ? 0 : static_cast<int32_t>(contents_->length()));
        return true;
    }
    return false;
}

bool SDMTextPart::handleControlStroke(SDMStroke& stroke)
{
    std::u16string& characters = contents_->mutableCharacters();
    const char16_t code = stroke.strokecode();
    switch (code) {
    // Both deletions answer whether characters remain, not whether one was deleted. With "ab" and
    // the caret at 2, the first backward deletion leaves "a" and answers YES, the second empties
    // the part and answers NO.
    case SDMStroke::DeleteForward:
        if (currentIndex_ >= 0 && static_cast<size_t>(currentIndex_) < characters.size()) {
            characters.erase(static_cast<size_t>(currentIndex_), 1);
            partModified(true);
        }
        return !characters.empty();
    case SDMStroke::DeleteBackward:
        if (currentIndex_ > 0 && static_cast<size_t>(currentIndex_) <= characters.size()) {
            --currentIndex_;
            characters.erase(static_cast<size_t>(currentIndex_), 1);
            partModified(true);
        }
        return !characters.empty();
    case SDMStroke::Subscript:
        // An operator is no subscript's base: the row refuses it with a beep.
        if (kind_ == OperatorKind)
            return false;
        subMode_ = true;
        return true;
    case SDMStroke::VectorAccent:
        // Once the characters contain "(", the stroke marks an argument instead of the whole part:
        // "f(x" adds "x" to the vector arguments. The last character counts, wherever the caret
        // stands.
        if (characters.find(u'(') != std::u16string::npos) {
            if (!vectorArguments_)
                vectorArguments_ = MutableArray::array();
            if (!characters.empty())
                vectorArguments_->addObject(String::withCharacter(characters.back()).get());
        } else {
            vector_ = true;
        }
        SRLog("self identifierClassName %@", identifierClassName());
        SRLog("self mathML %@", mathml());
        partModified(true);
        return true;
    case SDMStroke::LeftArrow:
        return moveCaretLeft();
    case SDMStroke::RightArrow:
        return moveCaretRight();
    default:
        break;
    }
    if (int32_t accent = accentOfStroke(code)) {
        accent_ = accent;
        partModified(true);
        return true;
    }
    return false;
}

// A number's caret goes down to 0 and then becomes focus, always answering YES. Other parts stop
// at 1: in "abc" the caret goes from 3 to 2 to 1, and the next stroke answers NO.
bool SDMTextPart::moveCaretLeft()
{
    if (kind_ == NumberKind) {
        if (currentIndex_ > 0) {
            --currentIndex_;
            partModified(false);
        } else {
            setStatus(FocusedFromLeft);
        }
        return true;
    }
    if (currentIndex_ < 2)
        return false;
    --currentIndex_;
    partModified(false);
    return true;
}

// Mirrors moveCaretLeft: a number goes up to its length and then takes the focus, while other
// parts stop one short of it. In "abc" the caret at 2 answers NO, and a single character lets no
// arrow move the caret.
bool SDMTextPart::moveCaretRight()
{
    const int32_t length = static_cast<int32_t>(contents_->length());
    if (kind_ == NumberKind) {
        if (currentIndex_ < length) {
            ++currentIndex_;
            partModified(false);
        } else {
            setStatus(FocusedFromRight);
        }
        return true;
    }
    if (currentIndex_ >= length - 1)
        return false;
    ++currentIndex_;
    partModified(false);
    return true;
}
