/*
 * Passes a form element's connection settings (action, target and enabled state) straight on to
 * the one control that mainControl returns, and offers that control as both the first and the last
 * key view. mainControl may be null, so each forwarding method tests it and drops the setting when
 * there is no control.
 */
#include "Quarivo/CarrierForms/ControlElementCarrier.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Control.h"

DEFINE_CLASS(ControlElementCarrier, ActionElementCarrier,
    c.adopts<UIActionConnectionOwnerProtocol>();
    c.adopts<UIEnabledConnectionOwnerProtocol>(););

ControlElementCarrier::ControlElementCarrier() = default;

ControlElementCarrier::~ControlElementCarrier() = default;

View* ControlElementCarrier::firstKeyView() { return mainControl(); }

View* ControlElementCarrier::lastKeyView() { return mainControl(); }

void ControlElementCarrier::powerdown()
{
    ActionElementCarrier::powerdown();
    Control* control = mainControl();
    if (!control)
        return;
    // A target installed by an action connection is not the carrier, so it is left in place here.
    if (control->target() == this)
        control->setTarget(nullptr);
    control->setEnabled(true);
}

void ControlElementCarrier::setAction(const Selector& action)
{
    if (Control* control = mainControl())
        control->setAction(action);
}

void ControlElementCarrier::setTarget(Object* target)
{
    if (Control* control = mainControl())
        control->setTarget(target);
}

void ControlElementCarrier::setEnabled(bool enabled)
{
    if (Control* control = mainControl())
        control->setEnabled(enabled);
}

void ControlElementCarrier::announceChoices()
{
    if (Control* control = mainControl()) {
        control->setTarget(this);
        control->setAction(Selector("notifyObservers"));
    }
}
