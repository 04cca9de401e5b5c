#pragma once

#include "Quarivo/CarrierForms/ControlElementCarrier.h"

class Button;
class FormButton;
class UIButtonElement;

// The carrier of a button element: a push button titled with the element's title that grows to
// show it and never shrinks below its anchor. Its action comes only from its action connection.
//
// Ownership: the button, made at the first layout.
class ButtonElementCarrier : public ControlElementCarrier {
    OBJECT_CLASS(ButtonElementCarrier)
public:
    ButtonElementCarrier();
    ~ButtonElementCarrier() override;

    UIButtonElement* buttonElement() const;
    Button* button() const;

    Control* mainControl() const override;
    void updateForDesign() override;

private:
    Ref<FormButton> button_;
};
