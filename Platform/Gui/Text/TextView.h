#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Graphics/Text/TextStorage.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/TextEditingCommands.h"
#include "Platform/Gui/Views/View.h"

class Color;
class Data;
class Dictionary;
class Font;
class Notification;
class TextViewDelegate;

DECLARE_NOTIFICATION_NAME(TextDidBeginEditingNotification);
DECLARE_NOTIFICATION_NAME(TextDidChangeNotification);
DECLARE_NOTIFICATION_NAME(TextDidEndEditingNotification);

// A view of many lines of text over a text storage, shown and edited by a native rich-text editor.
// Edits pass both ways by UTF-16 range: typing replaces the typed range of the storage, and a
// change of the storage made in code shows in the editor. A view that is not rich text keeps one
// font and colour for all its text (the typing attributes).
//
// Editing begins with the first change and ends when the view gives up the focus; the delegate may
// refuse either. Text views import no graphics: pasting takes text only, so what is saved as RTF
// loses nothing. The menus' editing commands (cut, copy, paste, delete, select all, undo, redo)
// work on the selection through the general pasteboard.
//
// Ownership: the view owns its storage (its own, or one set, shared with others); the delegate is
// a back link.
class TextView : public View, public TextEditingCommands, public MenuItemValidation, public TextLayoutManager {
    OBJECT_CLASS(TextView)
public:
    TextView();
    explicit TextView(Rect frame);
    ~TextView() override;

    TextStorage& textStorage() const;
    // The view shows and edits this storage from now on (a document's, which others may edit
    // too); the one before no longer reaches the view.
    void setTextStorage(TextStorage& storage);
    Ref<String> string() const;
    void setString(const String& text);
    // Replaces the range with plain characters in the typing attributes.
    void replaceCharactersInRange(Range range, const String& text);
    void insertText(const String& text);
    Range selectedRange() const;
    void setSelectedRange(Range range);
    void selectAll(Object* sender);

    bool isRichText() const { return richText_; }
    void setRichText(bool richText);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool selectable);
    bool importsGraphics() const { return false; }
    bool usesFontPanel() const { return usesFontPanel_; }
    void setUsesFontPanel(bool uses) { usesFontPanel_ = uses; }
    Font* font() const;
    // The font of the whole text (and of what is typed next).
    void setFont(Font* font);
    void setFontRange(Font* font, Range range);
    Color* textColor() const;
    void setTextColor(Color* color);
    int alignment() const;
    void setAlignment(int alignment);
    Dictionary* typingAttributes() const { return typingAttributes_.get(); }
    void setTypingAttributes(Dictionary* attributes);
    Color* backgroundColor() const { return backgroundColor_.get(); }
    void setBackgroundColor(Color* color);

    // The range as RTF, and RTF read into the range (a rich-text view only).
    Ref<Data> rtfFromRange(Range range) const;
    bool replaceCharactersInRangeWithRTF(Range range, const Data& rtf);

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
    void nativeSelectionChanged();

protected:
    std::unique_ptr<NativeView> makeNativeView() override;
    void nativeViewMade() override;

private:
    TextViewDelegate* typedDelegate() const;
    void textWillChange();
    void postTextNotification(const Key& name, void (TextViewDelegate::*method)(Notification*));
    void showStorageInEditor();
    void applySettingsToEditor();

    Ref<TextStorage> storage_;
    Ref<Dictionary> typingAttributes_;
    Ref<Color> backgroundColor_;
    WeakRef<Object> delegate_;
    Range lastSelection_ {0, 0};
    bool richText_ = true;
    bool editable_ = true;
    bool selectable_ = true;
    bool usesFontPanel_ = true;
    bool editing_ = false;
    bool syncingEditor_ = false;
    bool editingFromEditor_ = false;
};
