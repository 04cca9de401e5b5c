/*
 * Shows a ButtonCell through a Qt push button, check box or radio button. The getters read the
 * cell; the setters write it and then call cellChanged, which copies the cell's settings into the
 * widget. Clicks run the other way: the widget's clicked signal reaches nativeClicked and then
 * performClick, which moves the cell's state, refreshes the widget and sends the action. Before a
 * native view exists the cell alone holds the settings, and nativeViewMade brings a new widget up
 * to date from it.
 */
#include "Platform/Gui/Controls/Button.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Bridge/QtFontBridge.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Private/QtGui.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

DEFINE_CLASS(Button, Control,
    c.keyAccessor("state", &Button::state);
    c.keySetter("setState:", &Button::setState);
    c.keyAccessor("title", &Button::title);
    c.method("performClick:", &Button::performClick););

namespace {

enum class NativeButtonKind { Push, Check, Radio };

// Types other than switch and radio share the push button widget; for PushOnPushOffButton and the
// like, cellChanged makes that widget checkable.
NativeButtonKind nativeKindForType(int type)
{
    if (type == SwitchButton)
        return NativeButtonKind::Check;
    if (type == RadioButton)
        return NativeButtonKind::Radio;
    return NativeButtonKind::Push;
}

template <class Base>
class ButtonWidget : public ViewWidget<Base> {
public:
    ButtonWidget()
    {
        // A click leaves the keyboard focus where it is, in keeping with acceptsFirstResponder
        // answering false.
        this->setFocusPolicy(Qt::NoFocus);
        // The cell decides the state; the widget only shows it.
        if constexpr (!std::is_same_v<Base, QPushButton>)
            this->setAutoExclusive(false);
    }

protected:
    // Qt calls this on a click, before it emits clicked, and would toggle the mark itself. Left
    // empty, the mark waits until cellChanged sets it from the cell.
    void nextCheckState() override {}
};

// Answers null while there is no native view, or when its widget is no Qt button; cellChanged then
// stops early.
QAbstractButton* nativeButtonOf(const View& view)
{
    NativeView* native = view.existingNativeView();
    return native ? dynamic_cast<QAbstractButton*>(native->widget.data()) : nullptr;
}

template <class Base>
std::unique_ptr<NativeView> makeButtonWidget()
{
    auto* button = new ButtonWidget<Base>();
    // The button is also the context object of the connection, so Qt drops the connection when the
    // button is destroyed. The click is ignored if linkedView does not cast to a Button.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        if (auto* view = dynamic_cast<Button*>(button->linkedView))
            view->nativeClicked();
    });
    return std::make_unique<NativeView>(button, button, true);
}

} // namespace

Button::Button()
    : Button(Rect {})
{
}

Button::Button(Rect frame)
    : Control(frame)
{
}

Button::~Button() = default;

Ref<Cell> Button::makeCell() const { return make<ButtonCell>(); }
// The cast is unchecked, so the cell of a Button must be a ButtonCell, as makeCell supplies.
ButtonCell& Button::buttonCell() const { return static_cast<ButtonCell&>(*cell()); }

int Button::buttonType() const { return buttonCell().buttonType(); }
Ref<String> Button::title() const { return cell()->title(); }
Ref<String> Button::alternateTitle() const { return buttonCell().alternateTitle(); }
Image* Button::image() const { return cell()->image(); }
int Button::imagePosition() const { return buttonCell().imagePosition(); }
int Button::bezelStyle() const { return buttonCell().bezelStyle(); }
bool Button::isBordered() const { return cell()->isBordered(); }
Ref<String> Button::keyEquivalent() const { return buttonCell().keyEquivalent(); }
int Button::state() const { return cell()->state(); }
bool Button::allowsMixedState() const { return cell()->allowsMixedState(); }

// The cell changes first, then the widget follows. When the cell refuses a value, as setButtonType
// does with 8, the exception leaves before cellChanged and the widget stays as it was.
#define BUTTON_SETTER(Name, Type, CellCall) \
    void Button::Name(Type value)            \
    {                                        \
        CellCall(value);                     \
        cellChanged();                       \
    }
BUTTON_SETTER(setButtonType, int, buttonCell().setButtonType)
BUTTON_SETTER(setTitle, const String&, cell()->setTitle)
BUTTON_SETTER(setAlternateTitle, const String&, buttonCell().setAlternateTitle)
BUTTON_SETTER(setImage, Image*, cell()->setImage)
BUTTON_SETTER(setAlternateImage, Image*, buttonCell().setAlternateImage)
BUTTON_SETTER(setImagePosition, int, buttonCell().setImagePosition)
BUTTON_SETTER(setBezelStyle, int, buttonCell().setBezelStyle)
BUTTON_SETTER(setBordered, bool, cell()->setBordered)
BUTTON_SETTER(setKeyEquivalent, const String&, buttonCell().setKeyEquivalent)
BUTTON_SETTER(setKeyEquivalentModifierMask, uint64_t, buttonCell().setKeyEquivalentModifierMask)
BUTTON_SETTER(setState, int, cell()->setState)
BUTTON_SETTER(setAllowsMixedState, bool, cell()->setAllowsMixedState)
#undef BUTTON_SETTER

std::unique_ptr<NativeView> Button::makeNativeView()
{
    // Qt needs its application object before the first widget is built.
    ensureQtApplication();
    NativeButtonKind kind = nativeKindForType(buttonType());
    // Remembered so that cellChanged can tell when a new button type needs another widget class.
    nativeKind_ = static_cast<int>(kind);
    switch (kind) {
    case NativeButtonKind::Check:
        return makeButtonWidget<QCheckBox>();
    case NativeButtonKind::Radio:
        return makeButtonWidget<QRadioButton>();
    default:
        return makeButtonWidget<QPushButton>();
    }
}

void Button::cellChanged()
{
    // A widget cannot change its class, so going from a push type to a switch builds a new one.
    // Going from ToggleButton to OnOffButton keeps the widget, as both map to Push.
    if (existingNativeView() && nativeKind_ != static_cast<int>(nativeKindForType(buttonType())))
        remakeNativeView();
    QAbstractButton* button = nativeButtonOf(*this);
    if (!button)
        return;
    ButtonCell& cell = buttonCell();
    // Only the on state shows the alternate title; off and mixed show the title.
    bool alternate = cell.state() == OnState && cell.alternateTitle();
    button->setText(cell.imagePosition() == ImageOnly ? QString() : qtLabelText(alternate ? *cell.alternateTitle() : *cell.title()));
    button->setEnabled(cell.isEnabled());
    button->setFont(qtFontForFont(*cell.font()));
    // This must come before the state is set, because Qt ignores setChecked on a button that is
    // not checkable.
    button->setCheckable(cell.keepsState());
    // Only the check box can show the mixed state; the other widgets show it as unchecked.
    if (auto* check = dynamic_cast<QCheckBox*>(button)) {
        check->setTristate(cell.allowsMixedState());
        check->setCheckState(cell.state() == OnState ? Qt::Checked : cell.state() == MixedState ? Qt::PartiallyChecked : Qt::Unchecked);
    } else {
        button->setChecked(cell.state() == OnState);
    }
    if (auto* push = dynamic_cast<QPushButton*>(button)) {
        push->setFlat(!cell.isBordered());
        push->setDefault(cell.keyEquivalent() && cell.keyEquivalent()->utf8() == "\r");
    }
}

void Button::nativeClicked()
{
    performClick(this);
}

void Button::performClick(Object* sender)
{
    // The action may release the last other reference to this button, so this one keeps it alive
    // until the method returns.
    Ref<Button> keep(this);
    if (!isEnabled())
        return;
    // The state moves before the action is sent, so the target reads the new state. Momentary
    // types skip this step and just send the action.
    if (buttonCell().keepsState())
        cell()->setNextState();
    cellChanged();
    sendAction(action(), target());
}

bool Button::performKeyEquivalent(Event* event)
{
    Ref<String> key = keyEquivalent();
    // Without a key there is nothing to match, and a disabled button leaves the event for others
    // by answering false.
    if (!event || !key || key->length() == 0 || !isEnabled())
        return false;
    // These four modifiers must match exactly, and other flags are ignored. With a mask of
    // CommandKeyMask, Command and Shift together do not press the button.
    const uint64_t relevant = ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;
    if ((event->modifierFlags() & relevant) != (buttonCell().keyEquivalentModifierMask() & relevant))
        return false;
    Ref<String> typed = event->charactersIgnoringModifiers();
    if (!typed || !typed->isEqualToString(key.get()))
        return false;
    performClick(this);
    return true;
}
