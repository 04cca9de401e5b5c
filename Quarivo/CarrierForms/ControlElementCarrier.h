#pragma once

#include "Quarivo/CarrierForms/ActionElementCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"

class Control;

// An action element carrier shown by one control (button, combo box, pop-up button, slider,
// matrix): the control joins the key-view loop, takes the action, target and enabled state of the
// element's connections, and is enabled again when data mode ends. A choice control announces each
// choice as the carrier's new state (announceChoices), unless an action connection takes it over.
class ControlElementCarrier : public ActionElementCarrier, public UIActionConnectionOwnerProtocol, public UIEnabledConnectionOwnerProtocol {
    OBJECT_CLASS(ControlElementCarrier)
public:
    ControlElementCarrier();
    ~ControlElementCarrier() override;

    // The control; nil before the first layout.
    virtual Control* mainControl() const { return nullptr; }

    View* firstKeyView() override;
    View* lastKeyView() override;
    // The associations first; then a control that announced its choices lets the carrier go, and
    // every control is enabled again.
    void powerdown() override;

    void setAction(const Selector& action) override;
    void setTarget(Object* target) override;
    void setEnabled(bool enabled) override;

protected:
    // Makes the carrier the control's target with notifyObservers as action (before the
    // associations, which may replace both).
    void announceChoices();
};
