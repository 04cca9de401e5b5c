/*
 * Lets a cell's text be edited in a native QLineEdit, while a field that is neither editable nor
 * selectable gets a plain view. Setters write to the cell and call cellChanged, which copies its
 * settings to the line editor. Typing arrives through nativeTextEdited, which attaches the
 * window's field editor if needed, asks for permission and sets editing_. From then on the line
 * editor holds the newest text, and the cell receives it only through endEditing or
 * validateEditing. While editing_ is set, cellChanged leaves the text alone, so the flag must be
 * cleared before a call that should show the cell's value again.
 */
#include "Platform/Gui/Controls/TextField.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Formatters/Formatter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/ControlNative.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Controls/FieldEditor.h"
#include "Platform/Gui/Windows/Window.h"

#include <QApplication>
#include <QComboBox>
#include <QPalette>

DEFINE_CLASS(TextField, Control,
    c.keyAccessor("isEditable", &TextField::isEditable);
    c.keySetter("setEditable:", &TextField::setEditable);
    c.method("validateEditing", &TextField::validateEditing););
DEFINE_CLASS(SecureTextField, TextField);

namespace {

class LineEditWidget : public ViewWidget<QLineEdit> {
public:
    LineEditWidget()
    {
        // The window's key-view loop moves the focus, never Qt's own chain.
        setFocusPolicy(Qt::ClickFocus);
    }
};

} // namespace

// Finds the line editor without making one. For a combo box this is its inner editor, which is
// null when the combo box is not editable.
QLineEdit* madeLineEditOf(const View& view)
{
    NativeView* native = view.existingNativeView();
    if (!native || !native->widget)
        return nullptr;
    if (auto* combo = dynamic_cast<QComboBox*>(native->widget.data()))
        return combo->lineEdit();
    return dynamic_cast<QLineEdit*>(native->widget.data());
}

// Unlike madeLineEditOf, this asks a deferred editor for its line editor, so use it where one is
// really needed: for focus, selection or reading the text.
QLineEdit* lineEditOf(const View& view)
{
    NativeView* native = view.existingNativeView();
    if (auto* deferred = native ? dynamic_cast<DeferredLineEditor*>(native->widget.data()) : nullptr)
        return &deferred->lineEditor();
    return madeLineEditOf(view);
}

// The handlers hold link by reference, so it must live as long as edit does. They look up
// linkedView at each signal and do nothing if it is no TextField. Qt emits textEdited for the
// user's changes but not for setText, so cellChanged cannot start an edit.
void connectLineEditToField(QLineEdit& edit, ViewWidgetLink& link)
{
    QObject::connect(&edit, &QLineEdit::textEdited, &edit, [&link](const QString&) {
        if (auto* field = dynamic_cast<TextField*>(link.linkedView))
            field->nativeTextEdited();
    });
    QObject::connect(&edit, &QLineEdit::returnPressed, &edit, [&link] {
        if (auto* field = dynamic_cast<TextField*>(link.linkedView))
            field->nativeReturnPressed();
    });
}

TextField::TextField()
    : TextField(Rect {})
{
}

TextField::TextField(Rect frame)
    : Control(frame)
{
}

TextField::~TextField() = default;

Ref<Cell> TextField::makeCell() const
{
    auto cell = make<TextFieldCell>();
    cell->setEditable(true);
    cell->setBezeled(true);
    cell->setDrawsBackground(true);
    return cell;
}

// The cast is unchecked, so an override of makeCell must still return a TextFieldCell, as
// SecureTextField does by building on the base method's cell.
TextFieldCell& TextField::textFieldCell() const
{
    return static_cast<TextFieldCell&>(*cell());
}

bool TextField::isEditable() const { return cell()->isEditable(); }
bool TextField::isSelectable() const { return cell()->isSelectable(); }
bool TextField::isBezeled() const { return cell()->isBezeled(); }
bool TextField::isBordered() const { return cell()->isBordered(); }
bool TextField::drawsBackground() const { return textFieldCell().drawsBackground(); }
Color* TextField::backgroundColor() const { return textFieldCell().backgroundColor(); }
Color* TextField::textColor() const { return textFieldCell().textColor(); }

void TextField::setEditable(bool editable)
{
    cell()->setEditable(editable);
    cellChanged();
}

void TextField::setSelectable(bool selectable)
{
    cell()->setSelectable(selectable);
    cellChanged();
}

void TextField::setBezeled(bool bezeled)
{
    cell()->setBezeled(bezeled);
    cellChanged();
}

void TextField::setBordered(bool bordered)
{
    cell()->setBordered(bordered);
    cellChanged();
}

void TextField::setDrawsBackground(bool draws)
{
    textFieldCell().setDrawsBackground(draws);
    cellChanged();
}

void TextField::setBackgroundColor(Color* color)
{
    textFieldCell().setBackgroundColor(color);
    cellChanged();
}

void TextField::setTextColor(Color* color)
{
    textFieldCell().setTextColor(color);
    cellChanged();
}

bool TextField::usesLineEditor() const
{
    return cell()->isEditable() || cell()->isSelectable();
}

std::unique_ptr<NativeView> TextField::makeNativeView()
{
    if (!usesLineEditor())
        return View::makeNativeView();
    ensureQtApplication();
    auto* edit = new LineEditWidget();
    connectLineEditToField(*edit, *edit);
    return std::make_unique<NativeView>(edit, edit, true);
}

void TextField::cellChanged()
{
    if (NativeView* native = existingNativeView()) {
        QWidget* widget = native->widget.data();
        bool editsInLine = dynamic_cast<QLineEdit*>(widget) || dynamic_cast<QComboBox*>(widget);
        // A change of editable or selectable can turn a label into an editor or back, which needs
        // another kind of widget. The line editor is looked up after this step because the old
        // widget may be gone.
        if (editsInLine != usesLineEditor())
            remakeNativeView();
    }
    setNeedsDisplay(true);
    // A deferred editor takes these settings when it is made.
    QLineEdit* edit = madeLineEditOf(*this);
    if (!edit)
        return;
    TextFieldCell& cell = textFieldCell();
    edit->setReadOnly(!cell.isEditable());
    edit->setEnabled(cell.isEnabled());
    edit->setFrame(cell.isBezeled() || cell.isBordered());
    edit->setEchoMode(isSecure() ? QLineEdit::Password : QLineEdit::Normal);
    edit->setFont(qtFontForFont(*cell.font()));
    Qt::Alignment alignment = cell.alignment() == RightTextAlignment ? Qt::AlignRight
        : cell.alignment() == CenterTextAlignment                    ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft;
    edit->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = edit->palette();
    // The text colour is the enabled field's; a disabled one keeps the desktop's grey.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, qtColorForColor(*cell.textColor()));
    palette.setColor(QPalette::Disabled, QPalette::Text, QApplication::palette(edit).color(QPalette::Disabled, QPalette::Text));
    // The background shows through unless the cell draws its own or has a bezel.
    palette.setColor(QPalette::Base, cell.drawsBackground() || cell.isBezeled() ? qtColorForColor(*cell.backgroundColor()) : QColor(Qt::transparent));
    edit->setPalette(palette);
    // During an edit the user's text must survive a change of font, colour or other setting, so
    // the cell's value is not written over it. Otherwise the formatter's editing string is shown,
    // or the cell's string when there is no formatter, no value or no editing string.
    if (!editing_) {
        Ref<String> text = cell.formatter() && cell.objectValue() ? cell.formatter()->editingStringForObjectValue(cell.objectValue()) : nullptr;
        edit->setText(qtString(text ? *text : *cell.stringValue()));
    }
}

Ref<String> TextField::displayedText() const
{
    if (QLineEdit* edit = lineEditOf(*this))
        return stringFromQt(edit->text());
    return cell()->stringValue();
}

// The window's field editor can be serving another control, so it counts as this field's only when
// editedControl says so.
FieldEditor* TextField::currentEditor() const
{
    Window* window = this->window();
    FieldEditor* editor = window ? window->fieldEditor(false, nullptr) : nullptr;
    return editor && editor->editedControl() == this ? editor : nullptr;
}

bool TextField::acceptsFirstResponder()
{
    return isEnabled() && usesLineEditor();
}

bool TextField::becomeFirstResponder()
{
    attachFieldEditor();
    if (QLineEdit* edit = lineEditOf(*this))
        edit->selectAll();
    return true;
}

bool TextField::resignFirstResponder()
{
    // Ending comes before detaching, because endEditing hands currentEditor to the delegate and to
    // the notification. A refusal returns here with the editor still attached and the focus kept.
    if (!endEditing())
        return false;
    detachFieldEditor();
    return true;
}

void TextField::attachFieldEditor()
{
    Window* window = this->window();
    QLineEdit* edit = lineEditOf(*this);
    if (!window || !edit)
        return;
    FieldEditor* editor = window->fieldEditor(true, this);
    editor->attach(*this, FieldEditorNative {edit, isSecure()});
}

void TextField::detachFieldEditor()
{
    if (Window* window = this->window(); window && window->fieldEditor(false, nullptr))
        window->fieldEditor(false, nullptr)->detach(*this);
}

void TextField::nativeTextEdited()
{
    // The delegate and the notifications run outside code that may release this field; the
    // reference keeps it alive until the end.
    Ref<TextField> keep(this);
    if (!currentEditor())
        attachFieldEditor();
    // Only the first change of an edit asks for permission and posts the begin notification. Later
    // changes go straight to the change notification at the end. The field's own
    // textShouldBeginEditing comes first, and its refusal means the delegate is not asked.
    if (!editing_) {
        bool mayBegin = textShouldBeginEditing();
        ControlTextEditingDelegate* delegate = mayBegin ? textEditingDelegate() : nullptr;
        if (delegate) {
            Ref<Object> keepDelegate(this->delegate());
            runCatchingExceptions(*keepDelegate, "control:textShouldBeginEditing:",
                [&] { mayBegin = delegate->controlTextShouldBeginEditing(this, currentEditor()); });
        }
        if (!mayBegin) {
            Application::beep();
            // Qt has already put the typed character into the line editor. As editing_ is still
            // false, this call writes the cell's value back over it.
            cellChanged();
            return;
        }
        editing_ = true;
        postTextNotification(ControlTextDidBeginEditingNotification, &ControlTextEditingDelegate::controlTextDidBeginEditing, currentEditor());
    }
    postTextNotification(ControlTextDidChangeNotification, &ControlTextEditingDelegate::controlTextDidChange, currentEditor());
}

void TextField::nativeReturnPressed()
{
    Ref<TextField> keep(this);
    // A refused text sends no action. With no edit under way endEditing answers true, so Return
    // sends the action even if nothing was typed.
    if (!endEditing())
        return;
    sendAction(action(), target());
    if (QLineEdit* edit = lineEditOf(*this))
        edit->selectAll();
}

bool TextField::endEditing()
{
    if (!editing_)
        return true;
    Ref<String> text = displayedText();
    // The text itself is the value unless a formatter replaces it, so a field without a formatter
    // stores the string.
    Ref<Object> value = text;
    ControlTextEditingDelegate* delegate = textEditingDelegate();
    Ref<Object> keepDelegate(this->delegate());
    if (Formatter* formatter = this->formatter()) {
        Ref<String> error;
        // When the formatter fails, the delegate may still accept the raw text, which is then
        // stored as it is. Without a delegate, or without its consent, the edit goes on.
        if (!formatter->getObjectValue(&value, text.get(), &error)) {
            bool acceptText = false;
            if (delegate) {
                runCatchingExceptions(*keepDelegate, "control:didFailToFormatString:errorDescription:",
                    [&] { acceptText = delegate->controlDidFailToFormatStringErrorDescription(this, text.get(), error.get()); });
            }
            if (!acceptText) {
                Application::beep();
                return false;
            }
            value = text;
        }
    }
    // The delegate can refuse even text that the formatter took. Nothing has been written to the
    // cell up to here, so a refusal leaves its old value and the edit as they were.
    if (delegate) {
        bool mayEnd = true;
        runCatchingExceptions(*keepDelegate, "control:textShouldEndEditing:", [&] { mayEnd = delegate->controlTextShouldEndEditing(this, currentEditor()); });
        if (!mayEnd) {
            Application::beep();
            return false;
        }
    }
    cell()->setObjectValue(value.get());
    // Cleared before cellChanged, so that the line editor shows the stored value in the
    // formatter's form and no longer the text as typed.
    editing_ = false;
    cellChanged();
    postTextNotification(ControlTextDidEndEditingNotification, &ControlTextEditingDelegate::controlTextDidEndEditing, currentEditor());
    return true;
}

// Stores the text without asking the delegate, beeping or posting a notification, and leaves
// editing_ set. When the formatter refuses the text, the cell keeps its old value and the answer
// is false.
bool TextField::validateEditing()
{
    if (!editing_)
        return true;
    Ref<String> text = displayedText();
    Ref<Object> value = text;
    if (Formatter* formatter = this->formatter(); formatter && !formatter->getObjectValue(&value, text.get(), nullptr))
        return false;
    cell()->setObjectValue(value.get());
    return true;
}

bool TextField::abortEditing()
{
    bool wasEditing = editing_;
    // Must come before cellChanged, which would otherwise leave the dropped text in the line
    // editor. No notification is posted.
    editing_ = false;
    cellChanged();
    return wasEditing;
}

Ref<Cell> SecureTextField::makeCell() const
{
    Ref<Cell> cell = TextField::makeCell();
    static_cast<TextFieldCell&>(*cell).setSecure(true);
    return cell;
}

// Gives the class name alone, so that the text cannot get out through a description.
Ref<String> SecureTextField::description() const
{
    return String::withFormat("<%s: secure>", {FormatArgument(className())});
}
