/*
 * Extends the platform's choice controls with markup behaviour. The pop-up button and the combo
 * box carry their enabled state over to a preceding label and divert modifier clicks from the
 * normal mouse handling, a mode number decides whether the combo box takes typing, and the matrix
 * can ignore clicks. The methods registered by selector can be called without knowing the class.
 */
#include "Facetta/Controls/GSChoiceControls.h"

#include "Baserik/Logging/SRLog.h"
#include "Facetta/Markup/GSMarkupMessaging.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"

DEFINE_CLASS(GSPopUpButton, PopUpButton, c.method("setPreceedingLabelField:", &GSPopUpButton::setPreceedingLabelField););
DEFINE_CLASS(GSComboBox, ComboBox,
    c.method("setPreceedingLabelField:", &GSComboBox::setPreceedingLabelField);
    c.method("setMode:", &GSComboBox::setMode););
DEFINE_CLASS(GSComboBoxCell, ComboBoxCell, c.method("setMode:", &GSComboBoxCell::setMode););
DEFINE_CLASS(GSMatrix, Matrix, c.keySetter("setEditable:", &GSMatrix::setEditable); c.keyAccessor("isEditable", &GSMatrix::isEditable););

namespace {

// Modes 1 and 2 allow typing; any other number, 0 and negatives included, does not.
bool isTypingMode(int mode)
{
    return mode == 1 || mode == 2;
}

void logUnansweredModifierClick(Object* receiver, const char* selectorName)
{
    SRLog("Warning: %@ does not respond to selector %@!", receiver, String::withUTF8(selectorName).get());
}

} // namespace

GSPopUpButton::~GSPopUpButton() = default;

void GSPopUpButton::setEnabled(bool enabled)
{
    PopUpButton::setEnabled(enabled);
    showPreceedingLabelEnabled(enabled);
}

void GSPopUpButton::mouseDown(Event* event)
{
    // A modifier click never reaches the base class, so it does not open the menu. It goes to the
    // target, and one that does not answer is passed over silently.
    if (!isModifierClick(event)) {
        PopUpButton::mouseDown(event);
        return;
    }
    sendIfAnswered(target(), Selector::existing("mouseDownWithCommandAndControl"));
}

GSComboBox::~GSComboBox() = default;

void GSComboBox::setEnabled(bool enabled)
{
    ComboBox::setEnabled(enabled);
    showPreceedingLabelEnabled(enabled);
}

void GSComboBox::mouseDown(Event* event)
{
    if (!isModifierClick(event)) {
        ComboBox::mouseDown(event);
        return;
    }
    // Unlike the pop-up button, the combo box asks its delegate, not its target, and logs when
    // nobody answers.
    if (!sendIfAnswered(delegate(), Selector::existing("mouseDownWithCommandAndControl")))
        logUnansweredModifierClick(delegate(), "mouseDownWithCommandAndControl");
}

void GSComboBox::setMode(int mode)
{
    bool typing = isTypingMode(mode);
    setEditable(typing);
    setSelectable(typing);
    setCompletes(typing);
    // The delegate gets the mode itself, so it can tell 1 from 2 although both switch the same
    // three settings on here.
    sendIfAnswered(delegate(), Selector::existing("setMode:"), {Number::numberWithInt(mode)});
}

GSComboBoxCell::~GSComboBoxCell() = default;

Ref<Cell> GSComboBoxCell::emptyCopy() const
{
    // The copy must be of this class too, or it would lose setMode and the modifier-click
    // handling.
    auto copy = make<GSComboBoxCell>();
    copySettingsTo(*copy);
    return copy;
}

// Sets less than the combo box does: completion is left alone and no delegate is told.
void GSComboBoxCell::setMode(int mode)
{
    bool typing = isTypingMode(mode);
    setEditable(typing);
    setSelectable(typing);
}

void GSComboBoxCell::noteMouseDown(Event* event, Rect cellFrame, View* controlView)
{
    if (!isModifierClick(event))
        return;
    auto* answering = dynamic_cast<GSComboBoxCellControlView*>(controlView);
    if (!answering) {
        logUnansweredModifierClick(controlView, "mouseDownWithCommandAndControlAtPoint:");
        return;
    }
    // The point is the origin of the cell, not of the click: anywhere in a cell at (40, 60), the
    // view receives (40, 60).
    answering->mouseDownWithCommandAndControlAtPoint(Value::valueWithPoint(cellFrame.origin).get());
}

GSMatrix::~GSMatrix() = default;

void GSMatrix::mouseDown(Event* event)
{
    // A matrix that is not editable drops the click before the base class can change the
    // selection; its enabled state is not involved.
    if (editable_)
        Matrix::mouseDown(event);
}
