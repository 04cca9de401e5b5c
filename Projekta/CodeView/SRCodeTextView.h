#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Text/TextView.h"
#include "Projekta/CodeView/CodeUndoStack.h"

#include <vector>

class Color;

// Posted after an edit that changed characters while the view's change notifications are
// enabled; object: the view.
DECLARE_NOTIFICATION_NAME(CodeTextViewDidChangeTextNotificationName);

// The source-code editor: keeps its text coloured (SyntaxColoring.h) as it is edited, re-indents
// the block on Return and Tab, shows matching brackets, pastes a logging statement, jumps to lines
// and back to the last far position, and announces changes. The view is the delegate of its text
// storage. Delayed highlights and re-indentations run 0.1 s later and are cancelled when the view
// goes away. Main thread only.
class SRCodeTextView : public TextView, public TextStorageDelegate {
    OBJECT_CLASS(SRCodeTextView)
public:
    SRCodeTextView();
    explicit SRCodeTextView(Rect frame);
    SRCodeTextView(Rect frame, TextContainer& container);
    ~SRCodeTextView() override;

    static Color& keywordColor();
    static Color& stringColor();
    static Color& commentColor();
    static Color& propStringColor();

    // Typed characters go through insertText; the rest as in the plain view.
    void keyDown(Event* event) override;
    // Tab with no selection, or over a selection from "{" to "}", re-indents the block 0.1 s
    // later and is not inserted. An approved change is an undo step of its own, except a letter
    // typed after a letter: a word undoes at once.
    bool shouldChangeTextInRange(Range range, const String* replacement) override;
    // Undo and redo take the view's own steps; the editor keeps none.
    void performTextCommand(TextCommand command) override;
    bool isTextCommandEnabled(TextCommand command) const override;
    // Forgets the undo steps: the text was replaced from outside (loaded).
    void removeAllUndoSteps() { undo_ = CodeUndoStack(); }
    // Return re-indents 0.1 s later; a bracket highlights its partner, a closing one without
    // partner beeps; "/" after "*" sets the hanging indents of the lines a closed block comment
    // reaches.
    void insertText(const String& text) override;
    const Class* associationClass() const override;
    // The font of the whole text; what is typed next keeps the typing attributes' font.
    void setFont(Font* font) override;

    // The range (a Value) re-indented now.
    void prettyPrintInRange(Object* rangeValue);
    void prettyPrint(Range range);
    // Removes the property key under the insertion point and tells the delegate to store the text.
    void removeProperty(Object* sender);
    // Replaces the selection by a logging statement of the general pasteboard's text.
    void pasteQuicklog(Object* sender);

    size_t positionOfInsertationPoint() const { return selectedRange().location; }
    // Beyond the text the caret goes to its end (logged); the line is highlighted when asked.
    void setPositionOfInsertationPoint(size_t position, bool highlight = true);
    void jumpToLineNumber(size_t line);
    void jumpToPreviousInsertationPoint();
    long lastJumpPosition() const { return lastJumpPosition_; }
    // A caret moved by more than 400 characters records where it was.
    void drawInsertionPointInRect(Rect rect, Color* color, bool turnedOn) override;

    // The range light grey 0.1 s later; now through highlightInRange (a Value). A range reaching
    // the text's end is not highlighted.
    void highlight(Range range);
    void highlightInRange(Object* rangeValue);
    const std::vector<Range>& highlightedRanges() const { return highlightedRanges_; }
    void clearHighlightedRanges() { highlightedRanges_.clear(); }
    void dehighlight();
    // Any click ends the highlight; a double click selects by doubleClickSelection.
    void mouseDown(Event* event) override;
    // What a double click on the character at the index selects: the part of a selector word on
    // the clicked side of its first colon, the text from a bracket through its partner (a beep
    // when it has none, and the bracket alone), else the word.
    Range doubleClickSelection(size_t index) const;

    // The partner of the bracket at the index, or -1.
    long findCorrespondingClosingOfParenthesisAtIndex(size_t index) const;

    void disableEditingNotifications() { editingNotificationsEnabled_ = false; }
    void enableEditingNotifications() { editingNotificationsEnabled_ = true; }

    // An "#import " line loses its characters beyond ASCII; the edited lines are coloured and the
    // change announced.
    void textStorageWillProcessEditing(TextStorage& storage) override;
    void textStorageDidProcessEditing(TextStorage& storage) override;

private:
    void setUpCodeView();
    // Re-indents the range 0.1 s later, or before the next key, click or text command if that
    // comes first.
    void scheduleReindentation(Range range);
    void performPendingReindentations();
    // Replaces the range as typing would: asked first, announced after.
    void replaceAsEdit(Range range, const String& text);
    // Undoes or redoes one step as an edit, selecting what it left.
    void replayUndoStep(bool redo);

    long lastPosition_ = 0;
    long lastJumpPosition_ = -1;
    std::vector<Range> highlightedRanges_;
    std::vector<Range> pendingReindentations_;
    bool editingNotificationsEnabled_ = true;
    CodeUndoStack undo_;
    bool lastInputWasACharacter_ = false;
    bool replayingUndo_ = false;
};
