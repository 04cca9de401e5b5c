#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/Range.h"

#include <memory>

class Control;
class String;
struct FieldEditorNative;

// The one text editor of a window that edits the field that is first responder: its text and
// selection are the field's while it edits, and nothing otherwise. The field's native line editor
// does the typing; the field editor is the object the platform's callers see (notifications carry
// it, `currentEditor` answers it).
//
// Ownership: the window owns its field editor; the control edited is a back link.
class FieldEditor : public Object {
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

    // Called by the field that starts or stops using the editor.
    void attach(Control& control, FieldEditorNative native);
    void detach(Control& control);

private:
    WeakRef<Control> control_;
    std::unique_ptr<FieldEditorNative> native_;
};
