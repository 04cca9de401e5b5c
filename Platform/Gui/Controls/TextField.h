#pragma once

#include "Platform/Gui/Controls/Control.h"

class Color;
class TextFieldCell;

// A field of one line of text. An editable or selectable field edits in a native line editor
// through the window's field editor; a label (neither) only draws its cell.
//
// Editing begins with the first change the user makes and ends when the text is taken: by Return
// (which then sends the action), Tab, a click on another view that takes the focus,
// makeFirstResponder, the window closing or a tab switch. The text is taken through the formatter
// and the delegate (control:textShouldEndEditing:); a refused text keeps the field editing with a
// beep and the focus change answers NO, so no edit is lost.
class TextField : public Control {
    OBJECT_CLASS(TextField)
public:
    TextField();
    explicit TextField(Rect frame);
    ~TextField() override;

    TextFieldCell& textFieldCell() const;
    bool isEditable() const;
    void setEditable(bool editable);
    bool isSelectable() const;
    void setSelectable(bool selectable);
    bool isBezeled() const;
    void setBezeled(bool bezeled);
    bool isBordered() const;
    void setBordered(bool bordered);
    bool drawsBackground() const;
    void setDrawsBackground(bool draws);
    Color* backgroundColor() const;
    void setBackgroundColor(Color* color);
    Color* textColor() const;
    void setTextColor(Color* color);

    bool isEditing() const { return editing_; }
    FieldEditor* currentEditor() const override;
    // Takes the edited text now (as when editing ends, but the field keeps the focus).
    bool validateEditing() override;
    // Drops the edit under way: the field shows its value again.
    bool abortEditing() override;
    // The text shown: while editing, the edited text.
    Ref<String> displayedText() const;

    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // Called by the native side.
    void nativeTextEdited();
    void nativeReturnPressed();

protected:
    Ref<Cell> makeCell() const override;
    std::unique_ptr<NativeView> makeNativeView() override;
    void cellChanged() override;
    void nativeViewMade() override { cellChanged(); }
    virtual bool isSecure() const { return false; }
    // Asked before the delegate when the person starts typing: NO refuses the typing with a beep.
    virtual bool textShouldBeginEditing() { return true; }

private:
    bool usesLineEditor() const;
    // Reads the edited text through the formatter and asks the delegate; on success the cell has
    // the value and the edit ended (notified). Answers NO with a beep when refused.
    bool endEditing();
    void attachFieldEditor();
    void detachFieldEditor();

    bool editing_ = false;
};

// A text field that shows bullets for its characters. Its text never reaches a log, a
// description, an undo step or the pasteboard.
class SecureTextField : public TextField {
    OBJECT_CLASS(SecureTextField)
public:
    using TextField::TextField;
    Ref<String> description() const override;

protected:
    Ref<Cell> makeCell() const override;
    bool isSecure() const override { return true; }
};
