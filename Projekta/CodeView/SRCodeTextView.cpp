/*
 * Edits a user makes pass through shouldChangeTextInRange, which records them for undo while the
 * old characters are still there. The text storage then calls back twice: first to clean import
 * lines, then to colour the edited lines and announce the change. Highlights and re-indentations
 * are queued with a delay, and a waiting re-indentation is carried out before the next key, click
 * or text command is handled. Undo and redo replay recorded changes through the same storage with
 * replayingUndo_ set, so that the cleaning does not add new steps.
 */
#include "Projekta/CodeView/SRCodeTextView.h"

#include "Appterra/Desktop/Associations/FBTextViewAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Projekta/Analysis/CodeEditing.h"
#include "Projekta/Analysis/SyntaxColoring.h"
#include "Projekta/Analysis/TextExtension.h"
#include "Projekta/CodeView/SRCodeTextViewAssociation.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

DEFINE_NOTIFICATION_NAME(CodeTextViewDidChangeTextNotificationName);

DEFINE_CLASS(SRCodeTextView, TextView,
    c.method("prettyPrintInRange:", &SRCodeTextView::prettyPrintInRange);
    c.method("highlightInRange:", &SRCodeTextView::highlightInRange);
    c.method("removeProperty:", &SRCodeTextView::removeProperty);
    c.method("pasteQuicklog:", &SRCodeTextView::pasteQuicklog);
    c.method("jumpToPreviousInsertationPoint", &SRCodeTextView::jumpToPreviousInsertationPoint);
    c.method("clearHighlightedRanges", &SRCodeTextView::clearHighlightedRanges);
    c.method("dehighlight", &SRCodeTextView::dehighlight););

namespace {

// How far the caret must move for its old place to be remembered for jumping back.
constexpr long farJump = 400;
constexpr double delayOfFollowUps = 0.1;

bool isBracket(char16_t character, std::u16string_view brackets) { return brackets.find(character) != std::u16string_view::npos; }

Ref<String> backgroundKey() { return String::withUTF8(BackgroundColorAttributeName); }

} // namespace

SRCodeTextView::SRCodeTextView()
    : SRCodeTextView(Rect {})
{
}

SRCodeTextView::SRCodeTextView(Rect frame)
    : TextView(frame)
{
    setUpCodeView();
}

SRCodeTextView::SRCodeTextView(Rect frame, TextContainer& container)
    : TextView(frame, container)
{
    setUpCodeView();
}

SRCodeTextView::~SRCodeTextView()
{
    cancelPreviousPerformRequestsWithTarget(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Shared by the constructors: without the storage delegate set here, text would be neither
// coloured nor cleaned, and no change would be announced.
void SRCodeTextView::setUpCodeView()
{
    textStorage().setTextStorageDelegate(this);
    setAllowsUndo(false);
    setBaseWritingDirection(WritingDirection::LeftToRight);
}

Color& SRCodeTextView::keywordColor() { return codeKeywordColor(); }
Color& SRCodeTextView::stringColor() { return codeStringColor(); }
Color& SRCodeTextView::commentColor() { return codeCommentColor(); }
Color& SRCodeTextView::propStringColor() { return codePropStringColor(); }

const Class* SRCodeTextView::associationClass() const { return &SRCodeTextViewAssociation::staticClass(); }

void SRCodeTextView::setFont(Font* font)
{
    if (font && textStorage().length() > 0)
        textStorage().addAttribute(*String::withUTF8(FontAttributeName), font, Range {0, textStorage().length()});
}

void SRCodeTextView::keyDown(Event* event)
{
    performPendingReindentations();
    Ref<String> characters = event ? event->characters() : nullptr;
    const bool plainKey = event && !(event->modifierFlags() & (CommandKeyMask | ControlKeyMask));
    // Command and control combinations, read-only views, Tab and input of several characters all
    // fall through to the plain view.
    if (plainKey && isEditable() && characters && characters->length() == 1 && event->keyCode() != KeyCodeTab) {
        char16_t character = characters->characterAtIndex(0);
        // insertText asks for a re-indentation only on a line feed, so a carriage return is turned
        // into one here.
        if (character == u'\r' || character == u'\n') {
            insertText(*"\n"_s);
            return;
        }
        // Function keys (arrows, page keys) and controls (delete) are the editor's.
        if (character >= 0x20 && character != 0x7f && (character < 0xF700 || character > 0xF8FF)) {
            insertText(*characters);
            return;
        }
    }
    TextView::keyDown(event);
}

bool SRCodeTextView::shouldChangeTextInRange(Range range, const String* replacement)
{
    if (replacement && replacement->length() == 1 && replacement->characterAtIndex(0) == u'\t' && range.found()) {
        const std::u16string& text = textStorage().string()->characters();
        // The comparison with the text's size guards the two reads after it. A selection {4, 3} is
        // a block when character 4 is "{" and character 6 is "}"; the minimum of 2 keeps the
        // braces two different characters.
        const bool block = range.length >= 2 && range.end() <= text.size() && text[range.location] == u'{' && text[range.end() - 1] == u'}';
        if (range.length == 0 || block) {
            scheduleReindentation(range);
            return false;
        }
    }
    // The base class is asked before anything is recorded, so a refused change leaves no undo step
    // behind.
    if (!TextView::shouldChangeTextInRange(range, replacement))
        return false;
    if (replacement && range.found() && !replayingUndo_) {
        const bool letter = replacement->length() == 1 && isSourceLetter(replacement->characterAtIndex(0));
        // Typing "ab", a space and "c" gives three steps: "ab", the space, and "c". Replacing text
        // with several characters or with none counts as no letter, so it closes the group before
        // it and the one it opens.
        if (!letter || !lastInputWasACharacter_)
            undo_.endGroup();
        lastInputWasACharacter_ = letter;
        const std::u16string& text = textStorage().string()->characters();
        // The old characters have to be copied now, before the storage loses them. The limits keep
        // the copy inside the text: a range {8, 5} in a text of 10 records 2 characters.
        const size_t location = std::min(range.location, text.size());
        undo_.record(location, text.substr(location, std::min(range.length, text.size() - location)), replacement->characters());
    }
    return true;
}

void SRCodeTextView::performTextCommand(TextCommand command)
{
    // If a waiting re-indentation changes the text here, it becomes the newest step and is the one
    // that Undo then takes back.
    performPendingReindentations();
    if (command == TextCommand::Undo || command == TextCommand::Redo)
        replayUndoStep(command == TextCommand::Redo);
    else
        TextView::performTextCommand(command);
}

bool SRCodeTextView::isTextCommandEnabled(TextCommand command) const
{
    if (command == TextCommand::Undo)
        return isEditable() && undo_.canUndo();
    if (command == TextCommand::Redo)
        return isEditable() && undo_.canRedo();
    return TextView::isTextCommandEnabled(command);
}

void SRCodeTextView::replayUndoStep(bool redo)
{
    if (!isEditable())
        return;
    // textStorageWillProcessEditing reads this flag. Were it to clean lines during a replay, its
    // call to record would empty the redo groups. The old value returns on every way out of the
    // method.
    TemporaryChange replaying(replayingUndo_, true);
    auto replace = [this](Range range, const std::u16string& characters) {
        const size_t length = textStorage().length();
        // A recorded range is cut to the present text: {8, 5} in a text of 10 becomes {8, 2}, and
        // a location past the end becomes the end.
        range.location = std::min(range.location, length);
        range.length = std::min(range.length, length - range.location);
        auto text = String::withCharacters(characters);
        // The base class is asked directly because this class's own check takes a lone tab at an
        // empty range for a request to re-indent. Undoing the deletion of a tab would then put
        // nothing back.
        if (TextView::shouldChangeTextInRange(range, text.get()))
            replaceCharactersInRange(range, *text);
    };
    // One pair around the whole group lets the storage handle a step of several changes as a
    // single edit.
    textStorage().beginEditing();
    const Range left = redo ? undo_.redo(replace) : undo_.undo(replace);
    textStorage().endEditing();
    if (!left.found())
        return;
    // The next letter typed must start a step of its own, not continue the word before the undo.
    lastInputWasACharacter_ = false;
    setSelectedRange(left);
    scrollRangeToVisible(left);
    didChangeText();
}

void SRCodeTextView::insertText(const String& text)
{
    // The location is read before the insertion moves the caret. With a selection it is the
    // selection's start, so either way it is the index of the new character.
    const size_t location = selectedRange().location;
    const size_t lengthBefore = textStorage().length();
    TextView::insertText(text);
    // Text of several characters gets none of the follow-ups below, and neither does a refused
    // insertion, which leaves the length as it was.
    if (text.length() != 1 || textStorage().length() == lengthBefore)
        return;
    const char16_t character = text.characterAtIndex(0);
    if (character == u'\n') {
        scheduleReindentation(selectedRange());
    } else if (isBracket(character, u"([{)]}")) {
        // An opening bracket is normally typed before its partner exists, so only a closing one
        // without a partner is worth a beep.
        long partner = findCorrespondingClosingOfParenthesisAtIndex(location);
        if (partner >= 0)
            highlight(Range {static_cast<size_t>(partner), 1});
        else if (isBracket(character, u")]}"))
            Application::beep();
    } else if (character == u'/' && location > 0 && textStorage().string()->characterAtIndex(location - 1) == u'*') {
        // A block comment just closed: the lines after it take their indents again.
        const size_t length = textStorage().length();
        // The work is limited to 200 characters from the slash on, or to what is left of the text:
        // 50 characters when only 50 remain.
        updateFontAttributesInRange(textStorage(), Range {location, std::min<size_t>(200, length - location)});
    }
}

void SRCodeTextView::replaceAsEdit(Range range, const String& text)
{
    // This question also records the undo step, so it has to come before the storage is changed.
    if (!shouldChangeTextInRange(range, &text))
        return;
    textStorage().beginEditing();
    replaceCharactersInRange(range, text);
    textStorage().endEditing();
    didChangeText();
}

// The delayed call from scheduleReindentation arrives here. One matching entry leaves the waiting
// list, so performPendingReindentations will not run it again; a range that was never queued is
// simply re-indented.
void SRCodeTextView::prettyPrintInRange(Object* rangeValue)
{
    auto* value = as<Value>(rangeValue);
    if (!value)
        return;
    const Range range = value->rangeValue();
    if (auto pending = std::find(pendingReindentations_.begin(), pendingReindentations_.end(), range); pending != pendingReindentations_.end())
        pendingReindentations_.erase(pending);
    prettyPrint(range);
}

void SRCodeTextView::scheduleReindentation(Range range)
{
    // The range is kept twice: the delayed request runs it when its time comes, and the list lets
    // performPendingReindentations run it earlier.
    pendingReindentations_.push_back(range);
    performSelector(*this, Selector("prettyPrintInRange:"), Value::valueWithRange(range).get(), delayOfFollowUps);
}

void SRCodeTextView::performPendingReindentations()
{
    // Input that came before a re-indentation is due goes after it: a re-indentation run later
    // would put the caret back on the line it was asked for, ahead of what was typed since.
    const std::vector<Range> pending = std::exchange(pendingReindentations_, {});
    // The loop walks a list already taken out of the member, so a range queued meanwhile cannot
    // disturb it.
    for (Range range : pending) {
        // Without this the delayed request would still fire and re-indent the old range after
        // newer input.
        cancelPreviousPerformRequestsWithTarget(*this, Selector("prettyPrintInRange:"), Value::valueWithRange(range).get());
        prettyPrint(range);
    }
}

void SRCodeTextView::prettyPrint(Range range)
{
    Reindentation change = reindentation(textStorage().string()->characters(), range);
    if (!change.region.found())
        return;
    const Ref<String> region = textStorage().string()->substringWithRange(change.region);
    // A block that is already indented as it should be gives no undo step and no change
    // notification, but the caret is still placed below.
    if (region->characters() != change.text)
        replaceAsEdit(change.region, *String::withCharacters(change.text));
    setSelectedRange(change.selection);
    scrollRangeToVisible(change.selection);
}

void SRCodeTextView::removeProperty(Object*)
{
    const Ref<String> keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    const size_t location = selectedRange().location;
    TextStorage& storage = textStorage();
    if (location >= storage.length())
        return;
    Range run;
    Object* key = storage.attributeAtIndex(*keyName, location, &run);
    if (!key)
        return;
    // The key's whole run: colours may split it into several attribute runs.
    size_t start = run.location;
    size_t end = run.end();
    // Neighbouring runs belong together while they hold the very same key object, compared by
    // address. With a key over 5 to 11 split by colour at 8, a caret at 9 finds the run {8, 4};
    // this loop moves start to 5. Each probe overwrites run, so it is used only after a match.
    while (start > 0 && storage.attributeAtIndex(*keyName, start - 1, &run) == key)
        start = run.location;
    while (end < storage.length() && storage.attributeAtIndex(*keyName, end, &run) == key)
        end = run.end();
    const Range keyRange {start, end - start};
    storage.beginEditing();
    storage.removeAttribute(*keyName, keyRange);
    // The lines are coloured again because the removed key no longer counts.
    updateColorAttributesInRange(storage, lineRangeForRange(storage.string()->characters(), keyRange));
    storage.endEditing();
    // Removing an attribute edits no characters, so no change notification goes out and the
    // association has to be told directly.
    if (auto* association = as<FBTextViewAssociation>(delegate()))
        association->populateToDisplayGroup();
}

void SRCodeTextView::pasteQuicklog(Object*)
{
    Ref<String> copied = Pasteboard::generalPasteboard().stringForType(*String::withUTF8(PasteboardType::String));
    if (!copied)
        return;
    // Taken before the insertion moves the caret, because selectAt counts from the statement's
    // first character: start 40 and selectAt 7 select character 47.
    const size_t start = selectedRange().location;
    size_t selectAt = 0;
    const Ref<String> statement = String::withCharacters(quicklogStatement(copied->characters(), &selectAt));
    TextView::insertText(*statement);
    setSelectedRange(Range {start + selectAt, 1});
}

void SRCodeTextView::setPositionOfInsertationPoint(size_t position, bool highlightLine)
{
    if (position > textStorage().length()) {
        SRLog("Warning setPositionOfInsertationPoint %i", static_cast<long long>(position));
        position = textStorage().length();
    }
    setSelectedRange(Range {position, 0});
    scrollRangeToVisible(Range {position, 0});
    if (highlightLine)
        highlight(lineRangeForRange(textStorage().string()->characters(), Range {position, 0}));
}

void SRCodeTextView::jumpToLineNumber(size_t line)
{
    // highlightInRange only adds to what is marked, so the old line must be cleared before the new
    // one is queued.
    dehighlight();
    setPositionOfInsertationPoint(indexAtLineNumber(*textStorage().string(), line));
}

void SRCodeTextView::jumpToPreviousInsertationPoint()
{
    // -1 means that no far move has been seen yet. Going back is itself a move: if it is far
    // enough, the place just left becomes the next target, so repeated calls can swap between two
    // places.
    if (lastJumpPosition_ != -1)
        setPositionOfInsertationPoint(static_cast<size_t>(lastJumpPosition_));
}

void SRCodeTextView::drawInsertionPointInRect(Rect, Color*, bool)
{
    const long position = static_cast<long>(selectedRange().location);
    // The distance is taken from the caret's place at the previous call. Going from 100 to 600
    // remembers 100, going from 100 to 500 does not, and many short moves never add up to a far
    // one.
    if (std::labs(position - lastPosition_) > farJump)
        lastJumpPosition_ = lastPosition_;
    lastPosition_ = position;
}

void SRCodeTextView::highlight(Range range)
{
    performSelector(*this, Selector("highlightInRange:"), Value::valueWithRange(range).get(), delayOfFollowUps);
}

void SRCodeTextView::highlightInRange(Object* rangeValue)
{
    auto* value = as<Value>(rangeValue);
    if (!value)
        return;
    const Range range = value->rangeValue();
    // The text may have become shorter since the highlight was asked for, so the range is checked
    // against the present length. In a text of 10, {8, 1} is marked and {9, 1} is not.
    if (!range.found() || range.end() >= textStorage().length())
        return;
    textStorage().beginEditing();
    textStorage().addAttribute(*backgroundKey(), Color::lightGrayColor().get(), range);
    textStorage().endEditing();
    highlightedRanges_.push_back(range);
}

void SRCodeTextView::dehighlight()
{
    // The listed ranges are not moved along when the text is edited, so the background is taken
    // off the whole text and not only off those ranges.
    if (textStorage().length() > 0)
        textStorage().removeAttribute(*backgroundKey(), Range {0, textStorage().length()});
    highlightedRanges_.clear();
}

void SRCodeTextView::mouseDown(Event* event)
{
    performPendingReindentations();
    dehighlight();
    TextView::mouseDown(event);
    if (!event || event->clickCount() != 2)
        return;
    const Point point = convertPointFromView(event->locationInWindow(), nullptr);
    size_t index = characterIndexForInsertionAtPoint(point);
    const std::u16string& text = textStorage().string()->characters();
    // The click lands between characters: a bracket before that place counts as clicked.
    if (index > 0 && (index >= text.size() || !isBracket(text[index], u"()[]{}")) && isBracket(text[index - 1], u"()[]{}"))
        --index;
    const Range selection = doubleClickSelection(index);
    if (selection.found())
        setSelectedRange(selection);
}

Range SRCodeTextView::doubleClickSelection(size_t index) const
{
    const std::u16string& text = textStorage().string()->characters();
    if (index >= text.size())
        return notFoundRange();
    if (isBracket(text[index], u"()[]{}")) {
        const Range bracketed = bracketedRangeAtIndex(text, index);
        if (bracketed.found())
            return bracketed;
        Application::beep();
        return Range {index, 1};
    }
    // The colon counts as part of a word so that a selector is gathered whole, before
    // selectorPartOfWord narrows it to the clicked part.
    auto inWord = [](char16_t character) { return isSourceLetter(character) || (character >= u'0' && character <= u'9') || character == u'_' || character == u':'; };
    if (!inWord(text[index]))
        return Range {index, 1};
    // The word grows from the clicked character in both directions: in "a = foo1;" index 5 gives
    // start 4 and end 8, thus the range {4, 4}.
    size_t start = index;
    size_t end = index + 1;
    while (start > 0 && inWord(text[start - 1]))
        --start;
    while (end < text.size() && inWord(text[end]))
        ++end;
    return selectorPartOfWord(text, Range {start, end - start}, index);
}

long SRCodeTextView::findCorrespondingClosingOfParenthesisAtIndex(size_t index) const
{
    size_t partner = correspondingBracketIndex(textStorage().string()->characters(), index);
    return partner == NotFound ? -1 : static_cast<long>(partner);
}

void SRCodeTextView::textStorageWillProcessEditing(TextStorage& storage)
{
    // Undo and redo put back texts as they were, cleaned already.
    if (!(storage.editedMask() & MutableAttributedString::EditedCharacters) || replayingUndo_)
        return;
    const std::u16string& text = storage.string()->characters();
    // Whole lines are examined because an edit inside an import line need not include the "#import
    // " itself.
    const Range lines = lineRangeForRange(text, storage.editedRange());
    std::u16string_view edited = std::u16string_view(text).substr(lines.location, lines.length);
    if (edited.find(u"#import ") == std::u16string_view::npos)
        return;
    std::u16string cleaned = withoutStrayCharactersOnImportLines(edited);
    if (cleaned == edited)
        return;
    SRLog("Removed stray chars...");
    // Part of the step that brought the characters, so undoing it takes back both.
    undo_.record(lines.location, std::u16string(edited), cleaned);
    // edited looks into the storage's own characters, so it has to be copied into the undo record
    // before this call replaces them.
    storage.replaceCharactersInRange(lines, *String::withCharacters(std::move(cleaned)));
}

void SRCodeTextView::textStorageDidProcessEditing(TextStorage& storage)
{
    // Read before the calls below change attributes in the same storage, so that it describes the
    // edit that led here.
    const unsigned mask = storage.editedMask();
    // An emptied text has no lines to colour, but its change is still announced below.
    if (storage.length() > 0) {
        const Range lines = lineRangeForRange(storage.string()->characters(), storage.editedRange());
        updateFontAttributesInRange(storage, lines);
        updateColorAttributesInRange(storage, lines);
    }
    if ((mask & MutableAttributedString::EditedCharacters) && editingNotificationsEnabled_)
        NotificationCenter::defaultCenter().postNotificationName(CodeTextViewDidChangeTextNotificationName, this, nullptr);
}
