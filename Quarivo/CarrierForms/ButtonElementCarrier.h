#pragma once

#include "Quarivo/CarrierForms/ActionElementCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"

class FormButton;
class UIButtonElement;

// The carrier of a button element: a push button titled with the element's title that grows to
// show it and never shrinks below its anchor. Its action comes only from its action connection.
//
// Ownership: the button, made at the first layout.
class ButtonElementCarrier : public ActionElementCarrier, public UIActionConnectionOwnerProtocol, public UIEnabledConnectionOwnerProtocol {
    OBJECT_CLASS(ButtonElementCarrier)
public:
    ButtonElementCarrier();
    ~ButtonElementCarrier() override;

    UIButtonElement* buttonElement() const;
    Button* button() const;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerdown() override;

    void setAction(const Selector& action) override;
    void setTarget(Object* target) override;
    void setEnabled(bool enabled) override;

private:
    Ref<FormButton> button_;
};
