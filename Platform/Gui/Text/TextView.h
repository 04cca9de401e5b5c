#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/TextEditingCommands.h"
#include "Platform/Gui/Views/View.h"

#include <vector>

class AttributedString;
class Color;
class Data;
class Dictionary;
class Font;
class QTextCursor;
class QTextEdit;
class LayoutManager;
class Notification;
class TextAttachment;
class TextContainer;
class TextViewDelegate;

DECLARE_NOTIFICATION_NAME(TextDidBeginEditingNotification);
DECLARE_NOTIFICATION_NAME(TextDidChangeNotification);
DECLARE_NOTIFICATION_NAME(TextDidEndEditingNotification);

// A view of many lines of text over a text storage, shown and edited by a native rich-text editor.
// Edits pass both ways by UTF-16 range: typing replaces the typed range of the storage, and a
// change of the storage made in code reaches the editor by its range and change in length. A
// view that is not rich text keeps one font and colour for all its text (the typing attributes).
//
// A view made on a text container shows the storage of the container's layout manager; a
// subclass hears of every change before it is made (shouldChangeTextInRange), chooses the
// attributes of typed text (typingAttributes) and of its keys before the editor (keyDown).
//
// Editing begins with the first change and ends when the view gives up the focus; the delegate may
// refuse either. An attachment character is laid out at its cell's size, with the cell's baseline
// on the line's, and drawn through the cell. Pasting takes text only, so what is saved as RTF
// loses nothing; a rich-text view that imports graphics pastes RTFD too, with its attachments. The
// menus' editing commands (cut, copy, paste, delete, select all, undo, redo) work on the selection
// through the general pasteboard.
//
// Ownership: the view owns its storage (its own, or one set, shared with others); the delegate is
// a back link.
class TextView : public View, public TextEditingCommands, public MenuItemValidation, public TextLayoutManager {
    OBJECT_CLASS(TextView)
public:
    TextView();
    explicit TextView(Rect frame);
    // Shows the storage of the container's layout manager, once it has one.
    TextView(Rect frame, TextContainer& container);
    ~TextView() override;

    TextContainer* textContainer() const;
    LayoutManager* layoutManager() const;
    // The container's layout manager was given a storage (or the container a layout manager).
    void layoutManagerChangedStorage();

    TextStorage& textStorage() const;
    // The view shows and edits this storage from now on (a document's, which others may edit
    // too); the one before no longer reaches the view.
    void setTextStorage(TextStorage& storage);
    Ref<String> string() const;
    void setString(const String& text);
    // Replaces the range with plain characters in the typing attributes.
    void replaceCharactersInRange(Range range, const String& text);
    // Typed text: the keys of plain characters reach it only in a subclass that types through
    // it (keyDown); the view's own callers (Tab, pasting a logging statement) always.
    virtual void insertText(const String& text);
    Range selectedRange() const;
    void setSelectedRange(Range range);
    void selectAll(Object* sender);

    bool isRichText() const { return richText_; }
    void setRichText(bool richText);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable);
    // Whether paste takes rich text with attachments (RTFD) into a rich-text view; NO until set.
    bool importsGraphics() const { return importsGraphics_; }
    void setImportsGraphics(bool imports) { importsGraphics_ = imports; }
    // Whether the editor keeps its own undo steps (a subclass that keeps its own turns it off).
    bool allowsUndo() const { return allowsUndo_; }
    void setAllowsUndo(bool allows);
    bool usesFontPanel() const { return usesFontPanel_; }
    void setUsesFontPanel(bool uses) { usesFontPanel_ = uses; }
    Font* font() const;
    // The font of the whole text (and of what is typed next).
    virtual void setFont(Font* font);
    void setFontRange(Font* font, Range range);
    Color* textColor() const;
    void setTextColor(Color* color);
    int alignment() const;
    void setAlignment(int alignment);
    // What typed text is inserted with; asked before every insertion. Rich text takes those of the
    // character before the insertion point (without its attachment) once the selection moved
    // after the last setTypingAttributes.
    virtual Ref<Dictionary> typingAttributes() const;
    void setTypingAttributes(Dictionary* attributes);

    // Asked before the text changes (range at NotFound: attributes only, no string): NO while
    // the view is not editable or its delegate refuses to begin editing.
    virtual bool shouldChangeTextInRange(Range range, const String* replacement);
    // Tells the delegate and the notification center that the text changed.
    virtual void didChangeText();
    // Whether the caret is drawn; the caret is shown anew after every change of the answer
    // (updateInsertionPointStateAndRestartTimer).
    virtual bool shouldDrawInsertionPoint() const { return true; }
    void updateInsertionPointStateAndRestartTimer(bool restart);
    // The index of the character nearest the point (view coordinates), where a click would put
    // the insertion point.
    size_t characterIndexForInsertionAtPoint(Point point) const;
    // The insertion point's rectangle before the character at the index, in view coordinates.
    Rect insertionPointRectForCharacterIndex(size_t index) const;
    // Text and attachments shown this many times their size (1: as they are).
    double displayScale() const { return displayScale_; }
    void setDisplayScale(double scale);
    Color* backgroundColor() const { return backgroundColor_.get(); }
    void setBackgroundColor(Color* color);
    // The direction paragraphs run in: natural (each as its characters say), or left to right
    // whatever they hold (source code), which spares the editor reading every paragraph for its
    // direction each time it lays the text out.
    enum class WritingDirection { Natural, LeftToRight };
    WritingDirection baseWritingDirection() const { return baseWritingDirection_; }
    void setBaseWritingDirection(WritingDirection direction);

    // The range as RTF, and RTF read into the range (a rich-text view only).
    Ref<Data> rtfFromRange(Range range) const;
    bool replaceCharactersInRangeWithRTF(Range range, const Data& rtf);

    // The class of the association a form binds the view's "value" with; nil for the plain text
    // association.
    virtual const Class* associationClass() const { return nullptr; }
    // Scrolls the editor so that the range's start is shown.
    void scrollRangeToVisible(Range range);
    // Told each time the caret is put at a new place (an empty selection), by a person or in code.
    virtual void drawInsertionPointInRect(Rect rect, Color* color, bool turnedOn) {}

    Object* delegate() const { return delegate_.get(); }
    // The delegate must adopt TextViewDelegate; another object is refused with a log line.
    void setDelegate(Object* delegate);
    bool isEditing() const { return editing_; }

    // The font panel's action: converts the selection's fonts (all text when not rich) through
    // the font manager.
    void changeFont(Object* sender);
    // The colour panel's action: colours the selection (all text when not rich).
    void changeColor(Object* sender);

    // Lines run from the top.
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() override { return isSelectable(); }
    bool resignFirstResponder() override;
    void keyDown(Event* event) override;

    void performTextCommand(TextCommand command) override;
    bool isTextCommandEnabled(TextCommand command) const override;
    bool validateMenuItem(MenuItem* item) override;

    // The storage's edits: the editor shows the text anew.
    void textStorageEdited(TextStorage& storage, unsigned editedMask, Range newCharRange, long long changeInLength, Range invalidatedCharRange) override;
    // Called by the native side.
    void nativeContentsChanged(long position, long removed, long added);
    // The attachment the editor shows as its object of that index, or nil.
    TextAttachment* shownAttachment(int index) const;
    // The size the attachment at the character index is shown at: the layout manager's when it
    // has one for it, else its cell's; times the display scale.
    Size shownAttachmentSize(const TextAttachment& attachment, size_t characterIndex) const;
    void nativeSelectionChanged();

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void nativeViewMade() override;

private:
    TextViewDelegate* typedDelegate() const;
    void textWillChange();
    void postTextNotification(const Key& name, void (TextViewDelegate::*method)(Notification*));
    // A new editor's document is empty already: it is not cleared once more.
    void showStorageInEditor(bool newEditor = false);
    // Replaces the editor's characters of the edit by the storage's; false when the editor does
    // not hold the text before the edit.
    bool showEditInEditor(Range newRange, long long changeInLength);
    // The storage's attributes over the range, whose characters the editor holds already.
    void showAttributesInEditor(Range range);
    void applySettingsToEditor();
    // Tells drawInsertionPointInRect where the caret stands, when the selection is empty.
    void noteInsertionPoint();
    int attachmentObjectIndex(TextAttachment& attachment);
    void writeStorageRange(QTextCursor& cursor, Range range);
    void restoreSelectionInEditor(QTextEdit& editor, Range selection);
    // Whether paste takes the pasteboard's RTFD here: a rich-text, editable view that imports
    // graphics, and RTFD on the pasteboard.
    bool pastesRTFD() const;

    Ref<TextStorage> storage_;
    WeakRef<TextContainer> textContainer_;
    // The attachments of the text shown, kept while the editor shows them.
    std::vector<Ref<TextAttachment>> shownAttachments_;
    Ref<Dictionary> typingAttributes_;
    Ref<Color> backgroundColor_;
    WeakRef<Object> delegate_;
    Range lastSelection_ {0, 0};
    double displayScale_ = 1;
    bool typingAttributesFollowSelection_ = false;
    // The range typing replaces, the selection while the storage takes it.
    Range typedRange_ {0, 0};
    // What the storage changed while it took typed text: shown in the editor afterwards, at once.
    Range typedEditRange_ = notFoundRange();
    WritingDirection baseWritingDirection_ = WritingDirection::Natural;
    bool richText_ = true;
    bool importsGraphics_ = false;
    bool editable_ = true;
    bool selectable_ = true;
    bool usesFontPanel_ = true;
    bool allowsUndo_ = true;
    bool editing_ = false;
    bool syncingEditor_ = false;
    bool editingFromEditor_ = false;
};
