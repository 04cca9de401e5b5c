/*
 * Presents the line editor of the field being edited as one object with text, a selection and
 * editing commands. attach() points it at a control and its QLineEdit, and detach() empties it
 * again. In between, text and selection are read from and written to the QLineEdit directly, so no
 * copy can go stale. Without a live line editor, reads give empty results and writes do nothing.
 */
#include "Platform/Gui/Controls/FieldEditor.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Controls/ControlNative.h"
#include "Platform/Gui/Private/NativeTextEditing.h"

DEFINE_CLASS(FieldEditor, Object,
    c.adopts<TextEditingCommands>();
    c.adopts<MenuItemValidation>();
    c.keyAccessor("string", &FieldEditor::string););

FieldEditor::FieldEditor() = default;
// Defined here because the unique_ptr member needs the complete FieldEditorNative to delete it,
// and the header only declares that type.
FieldEditor::~FieldEditor() = default;

Control* FieldEditor::editedControl() const { return control_.get(); }

void FieldEditor::attach(Control& control, FieldEditorNative native)
{
    control_ = &control;
    native_ = std::make_unique<FieldEditorNative>(std::move(native));
}

void FieldEditor::detach(Control& control)
{
    // A late detach from an earlier field must not end the current edit: after attach(A) and
    // attach(B), detach(A) changes nothing.
    if (control_.get() != &control)
        return;
    control_ = nullptr;
    native_.reset();
}

Ref<String> FieldEditor::string() const
{
    // The QPointer turns null when Qt destroys the line edit, so this also covers a widget that
    // went away before detach().
    if (!native_ || !native_->lineEdit)
        return String::string();
    return stringFromQt(native_->lineEdit->text());
}

void FieldEditor::setString(const String& text)
{
    if (native_ && native_->lineEdit)
        native_->lineEdit->setText(qtString(text));
}

Range FieldEditor::selectedRange() const
{
    if (!native_ || !native_->lineEdit)
        return Range {0, 0};
    QLineEdit& edit = *native_->lineEdit;
    // Without a selection, QLineEdit reports a start of -1, so the cursor position stands in as an
    // empty range.
    if (!edit.hasSelectedText())
        return Range {static_cast<size_t>(edit.cursorPosition()), 0};
    return Range {static_cast<size_t>(edit.selectionStart()), static_cast<size_t>(edit.selectionLength())};
}

void FieldEditor::setSelectedRange(Range range)
{
    if (!native_ || !native_->lineEdit)
        return;
    QLineEdit& edit = *native_->lineEdit;
    int length = static_cast<int>(edit.text().size());
    // Both ends are clamped to the text: with 5 characters, location 3 and length 10 select 3 to
    // 5, and location 9 just puts the cursor at 5.
    int start = static_cast<int>(std::min<size_t>(range.location, static_cast<size_t>(length)));
    int end = static_cast<int>(std::min<size_t>(range.end(), static_cast<size_t>(length)));
    edit.setSelection(start, end - start);
}

void FieldEditor::selectAll(Object* sender)
{
    if (native_ && native_->lineEdit)
        native_->lineEdit->selectAll();
}

Ref<String> FieldEditor::description() const
{
    Control* control = editedControl();
    if (!control)
        return "<FieldEditor: not editing>"_s;
    // native_ needs no check here, because attach() and detach() set and clear it together with
    // control_.
    if (native_->secure)
        return String::withFormat("<FieldEditor: editing a %s>", {FormatArgument(control->className())});
    return String::withFormat("<FieldEditor: editing a %s: %@>", {FormatArgument(control->className()), FormatArgument(string())});
}

void FieldEditor::performTextCommand(TextCommand command)
{
    if (!native_ || !native_->lineEdit)
        return;
    // The leading :: below picks the free function; without it the member would be found instead.
    LineEditTextEditor editor(*native_->lineEdit, native_->secure);
    ::performTextCommand(editor, command);
}

bool FieldEditor::isTextCommandEnabled(TextCommand command) const
{
    if (!native_ || !native_->lineEdit)
        return false;
    return ::isTextCommandEnabled(LineEditTextEditor(*native_->lineEdit, native_->secure), command);
}

bool FieldEditor::validateMenuItem(MenuItem* item)
{
    return validatesTextCommandItem(item);
}
