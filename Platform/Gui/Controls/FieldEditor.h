#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Text/TextEditingCommands.h"

#include <memory>

class Control;
class String;
struct FieldEditorNative;

// The one text editor of a window that edits the field that is first responder: its text and
// selection are the field's while it edits, and nothing otherwise. The field's native line editor
// does the typing; the field editor is the object the platform's callers see (notifications carry
// it, `currentEditor` answers it). It stands in front of its field in the responder chain, so it
// answers the editing commands (cut, copy, paste, delete, select all, undo, redo) of the menus.
//
// Ownership: the window owns its field editor; the control edited is a back link.
class FieldEditor : public Object, public TextEditingCommands, public MenuItemValidation {
    OBJECT_CLASS(FieldEditor)
public:
    FieldEditor();
    ~FieldEditor() override;

    Control* editedControl() const;
    // The text being edited (empty when no field edits).
    Ref<String> string() const;
    void setString(const String& text);
    Range selectedRange() const;
    void setSelectedRange(Range range);
    void selectAll(Object* sender);
    // Never the text of a secure field.
    Ref<String> description() const override;

    void performTextCommand(TextCommand command) override;
    bool isTextCommandEnabled(TextCommand command) const override;
    bool validateMenuItem(MenuItem* item) override;

    // Called by the field that starts or stops using the editor.
    void attach(Control& control, FieldEditorNative native);
    void detach(Control& control);

private:
    WeakRef<Control> control_;
    std::unique_ptr<FieldEditorNative> native_;
};
