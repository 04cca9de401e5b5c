/*
 * Registers the form controls with the runtime and supplies the mouse, focus and drawing behaviour
 * that differs from their platform classes. Mouse handlers first sort out the special cases, such
 * as Option clicks or the tab strip, and leave the rest to FormDesignSelectable or the platform
 * class. Whether a form is being designed is asked of the window at each event, so the controls
 * keep no mode of their own. The only state changed here is the disabled flag of FormCombo, which
 * outranks later requests to enable it.
 */
#include "Quarivo/FormViews/FormControls.h"

#include "Appterra/Desktop/Associations/FBAssociation.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Windows/Window.h"

DEFINE_CLASS(FormBrowser, Browser, );
DEFINE_CLASS(FormButton, Button, );
DEFINE_CLASS(FormSlider, Slider, );
DEFINE_CLASS(FormCombo, ComboBox, c.method("setDisabled:", &FormCombo::setDisabled););
DEFINE_CLASS(FormComboCell, ComboBoxCell, );
DEFINE_CLASS(FormMatrix, Matrix, );
// The setter answers by selector and the flag by key, so both can be reached by name as well as
// from C++.
DEFINE_CLASS(FormOutlineView, FBOutlineView,
    c.method("setDroppingEnabled:", &FormOutlineView::setDroppingEnabled);
    c.keyAccessor("droppingEnabled", &FormOutlineView::droppingEnabled););
DEFINE_CLASS(FormPopUp, PopUpButton, );
DEFINE_CLASS(FormTabView, TabView, );
DEFINE_CLASS(FormTextField, TextField, );
DEFINE_CLASS(InfoTextField, TextField, );
DEFINE_CLASS(FormTextView, TextView, );
DEFINE_CLASS(FormView, View, );

FormBrowser::~FormBrowser() = default;
FormButton::~FormButton() = default;
FormSlider::~FormSlider() = default;
FormCombo::~FormCombo() = default;
FormComboCell::~FormComboCell() = default;
FormMatrix::~FormMatrix() = default;
FormOutlineView::~FormOutlineView() = default;
FormPopUp::~FormPopUp() = default;
FormTabView::~FormTabView() = default;
FormTextField::~FormTextField() = default;
InfoTextField::~InfoTextField() = default;
FormTextView::~FormTextView() = default;
FormView::~FormView() = default;

namespace {

// In design mode the click goes to the view that holds the field.
bool gaveDesignClickToSuperview(View& view, Event* event)
{
    if (!isInDesignMode(view))
        return false;
    if (Ref<View> holder = view.superview())
        holder->mouseDown(event);
    // True even when there is no superview: in design mode the click is used up and the field
    // never handles it itself.
    return true;
}

// False for a null event, so callers may pass on an event they have not checked.
bool isOptionClick(const Event* event)
{
    return event && (event->modifierFlags() & AlternateKeyMask);
}

// Buttons and sliders end the editing under way in their window when they are clicked in a
// running form: the window lets its first responder go, which takes the edited text.
void endEditingOfOtherFields(View& view)
{
    if (isInDesignMode(view))
        return;
    if (Window* window = view.window())
        window->makeFirstResponder(nullptr);
}

void fillWhite(const Rect& rect)
{
    Color::whiteColor()->set();
    BezierPath::fillRect(rect);
}

} // namespace

// The question has a side effect: whoever asks it in a running form ends the editing in the
// window, whatever the answer then is.
bool FormButton::acceptsFirstResponder()
{
    endEditingOfOtherFields(*this);
    return Button::acceptsFirstResponder();
}

bool FormSlider::acceptsFirstResponder()
{
    endEditingOfOtherFields(*this);
    return Slider::acceptsFirstResponder();
}

// In design mode an Option click is not special and selects the element like any other click.
void FormCombo::mouseDown(Event* event)
{
    if (isOptionClick(event) && !isInDesignMode(*this)) {
        sendIfAnswered(delegate(), Selector::existing("mouseDownWithCommandAndControl"));
        return;
    }
    FormDesignSelectable::mouseDown(event);
}

// Setting the flag disables the box at once, but clearing it does not enable the box; that takes a
// later setEnabled(true).
void FormCombo::setDisabled(bool disabled)
{
    disabled_ = disabled;
    if (disabled)
        ComboBox::setEnabled(false);
}

// After setDisabled(true), setEnabled(true) comes out as true && !true, so the box stays disabled.
void FormCombo::setEnabled(bool enabled) { ComboBox::setEnabled(enabled && !disabled_); }

// Makes the copy of this class, not of ComboBoxCell, so that copied cells keep trackMouse.
Ref<Cell> FormComboCell::emptyCopy() const
{
    auto copy = make<FormComboCell>();
    copySettingsTo(*copy);
    return copy;
}

// Sends the frame's corner, not the place of the click: a cell at (40, 60) sends (40, 60) wherever
// in it the click lands.
void FormComboCell::trackMouse(Event* event, Rect cellFrame, View* controlView)
{
    if (isOptionClick(event))
        sendIfAnswered(controlView, Selector::existing("mouseDownWithCommandAndControlAtPoint:"),
            {Value::valueWithPoint(cellFrame.origin)});
}

OVDisplayGroup* FormOutlineView::displayGroup() const
{
    auto* association = dynamic_cast<FBAssociation*>(outlineDelegate());
    return association ? association->displayGroupForAspect("source"_key) : nullptr;
}

void FormPopUp::mouseDown(Event* event)
{
    if (isOptionClick(event) && !isInDesignMode(*this)) {
        sendIfAnswered(target(), Selector::existing("mouseDownWithCommandAndControl"));
        return;
    }
    FormDesignSelectable::mouseDown(event);
}

void FormTabView::mouseDown(Event* event)
{
    if (event && isInDesignMode(*this)) {
        // The tabs run along the top edge, above the pages.
        const Point point = convertPointFromView(event->locationInWindow(), nullptr);
        // Measured down from the upper end of the bounds: in a view 300 high starting at 0, the
        // strip runs from 300 - TabHeight to 300. Clicks inside it fall through to TabView.
        const Rect strip = makeRect(bounds().minX(), bounds().maxY() - TabHeight, bounds().size.width, TabHeight);
        if (!mouseInRect(point, strip)) {
            passClickToComponentCarrier(*this, event);
            return;
        }
    }
    TabView::mouseDown(event);
}

void FormTextField::mouseDown(Event* event)
{
    if (!gaveDesignClickToSuperview(*this, event))
        TextField::mouseDown(event);
}

// The click count is tested before the mode, since otherwise the holding view would also get the
// double click that starts the editing.
void InfoTextField::mouseDown(Event* event)
{
    if (event && event->clickCount() > 1)
        TextField::mouseDown(event);
    else if (!gaveDesignClickToSuperview(*this, event))
        TextField::mouseDown(event);
}

void FormTextView::drawRect(const Rect& dirtyRect)
{
    if (isInDesignMode(*this))
        fillWhite(dirtyRect);
    else
        TextView::drawRect(dirtyRect);
}

// Paints just the part asked for and never calls the base class.
void FormView::drawRect(const Rect& dirtyRect) { fillWhite(dirtyRect); }
