/*
 * Carries out the standard editing commands on Qt text widgets, whether they come from a menu item
 * or by an action's name. A selector is first mapped to a TextCommand; isTextCommandEnabled() then
 * decides from the editor's state and the pasteboard whether it applies, and performTextCommand()
 * asks the same question before it acts. Both work through NativeTextEditor, whose two
 * implementations at the end adapt a line edit and a multi-line text edit. Cut, copy and paste use
 * the general pasteboard, with plain text only.
 */
#include "Platform/Gui/Text/TextEditingCommands.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Private/NativeTextEditing.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <utility>

namespace {

Ref<String> stringType() { return String::withUTF8(PasteboardType::String); }

bool pasteboardHoldsText()
{
    // Asks only which types are on offer and does not fetch the text.
    return Pasteboard::generalPasteboard().availableTypeFromArray(*Array::withObjects({stringType()})) != nullptr;
}

void copySelection(const NativeTextEditor& editor)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    general.declareTypes(*Array::withObjects({stringType()}), nullptr);
    general.setString(*stringFromQt(editor.selectedText()), *stringType());
}

} // namespace

std::optional<TextCommand> textCommandForAction(const Selector& action)
{
    // The table is built on the first call and reused. An action not listed gives nullopt, which
    // tells the caller that it is no text command.
    static const std::pair<Selector, TextCommand> commands[] = {
        {Selector("cut:"), TextCommand::Cut},
        {Selector("copy:"), TextCommand::Copy},
        {Selector("paste:"), TextCommand::Paste},
        {Selector("delete:"), TextCommand::Delete},
        {Selector("selectAll:"), TextCommand::SelectAll},
        {Selector("undo:"), TextCommand::Undo},
        {Selector("redo:"), TextCommand::Redo},
    };
    for (const auto& [selector, command] : commands) {
        if (selector == action)
            return command;
    }
    return std::nullopt;
}

std::optional<TextCommand> textCommandForItem(const MenuItem* item)
{
    // A missing item and an item without an action give the same answer, nullopt.
    auto action = item ? item->action() : std::nullopt;
    return action ? textCommandForAction(*action) : std::nullopt;
}

bool isTextCommandEnabled(const NativeTextEditor& editor, TextCommand command)
{
    // A text view's selection is copied out to be looked at: only the commands on it ask.
    auto selection = [&] { return !editor.selectedText().isEmpty(); };
    switch (command) {
    case TextCommand::Cut:
        // The text of a secure editor must not reach the pasteboard, so cut and copy are refused
        // there; delete and paste remain possible.
        return selection() && editor.isEditable() && !editor.isSecure();
    case TextCommand::Copy:
        return selection() && !editor.isSecure();
    case TextCommand::Paste:
        return editor.isEditable() && pasteboardHoldsText();
    case TextCommand::Delete:
        return selection() && editor.isEditable();
    case TextCommand::SelectAll:
        // Selecting changes no text, so a read-only editor allows it as well.
        return editor.hasText();
    case TextCommand::Undo:
        return editor.isEditable() && editor.isUndoAvailable();
    case TextCommand::Redo:
        return editor.isEditable() && editor.isRedoAvailable();
    }
    return false;
}

void performTextCommand(NativeTextEditor& editor, TextCommand command)
{
    // Sent by name too, so the command checks what its menu item would have.
    if (!isTextCommandEnabled(editor, command))
        return;
    switch (command) {
    case TextCommand::Cut:
        // The copy comes first, because replacing the selection with nothing removes the text that
        // copySelection() reads.
        copySelection(editor);
        editor.replaceSelection({});
        return;
    case TextCommand::Copy:
        copySelection(editor);
        return;
    case TextCommand::Paste:
        // The text is fetched only now and may be null even though the type was on offer; the
        // selection is then left untouched.
        if (Ref<String> text = Pasteboard::generalPasteboard().stringForType(*stringType()))
            editor.replaceSelection(qtString(*text));
        return;
    case TextCommand::Delete:
        editor.replaceSelection({});
        return;
    case TextCommand::SelectAll:
        editor.selectAll();
        return;
    case TextCommand::Undo:
        editor.undo();
        return;
    case TextCommand::Redo:
        editor.redo();
        return;
    }
}

// Both conditions are needed: a disabled widget can still be changed from code, so the adapter has
// to report it as not editable.
bool LineEditTextEditor::isEditable() const { return !edit_.isReadOnly() && edit_.isEnabled(); }
bool LineEditTextEditor::hasText() const { return !edit_.text().isEmpty(); }
QString LineEditTextEditor::selectedText() const { return edit_.selectedText(); }
// QLineEdit::insert() replaces the selected text, so an empty string deletes the selection. The
// widget's validator and maximum length still apply to what is inserted.
void LineEditTextEditor::replaceSelection(const QString& text) { edit_.insert(text); }
void LineEditTextEditor::selectAll() { edit_.selectAll(); }
bool LineEditTextEditor::isUndoAvailable() const { return edit_.isUndoAvailable(); }
bool LineEditTextEditor::isRedoAvailable() const { return edit_.isRedoAvailable(); }
void LineEditTextEditor::undo() { edit_.undo(); }
void LineEditTextEditor::redo() { edit_.redo(); }

bool TextEditTextEditor::isEditable() const { return !edit_.isReadOnly() && edit_.isEnabled(); }
bool TextEditTextEditor::hasText() const { return !edit_.document()->isEmpty(); }
// The detour through the fragment gives line breaks as newlines; the cursor's own selectedText()
// would hold Unicode paragraph separators instead.
QString TextEditTextEditor::selectedText() const { return edit_.textCursor().selection().toPlainText(); }
// Replaces the selection as well, and takes the text literally, so pasted markup is not
// interpreted.
void TextEditTextEditor::replaceSelection(const QString& text) { edit_.insertPlainText(text); }
void TextEditTextEditor::selectAll() { edit_.selectAll(); }
// QTextEdit has no such query of its own; the undo history belongs to its document.
bool TextEditTextEditor::isUndoAvailable() const { return edit_.document()->isUndoAvailable(); }
bool TextEditTextEditor::isRedoAvailable() const { return edit_.document()->isRedoAvailable(); }
void TextEditTextEditor::undo() { edit_.undo(); }
void TextEditTextEditor::redo() { edit_.redo(); }
