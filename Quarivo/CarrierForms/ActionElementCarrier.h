#pragma once

#include "Quarivo/CarrierForms/ElementCarrier.h"

// The base of the element carriers whose control fires an action (button, combo, pop-up, radio,
// switch, slider, table, outline, browser, container view). An element's action connection makes
// performActions: the control's action: it asks the target carrier for the receiver and selector,
// collects the arguments from the carriers the argument connections point at, and runs an action
// of the receiver's entity or an operation its class registered. A failure is shown in one alert
// and leaves the argument fields as the user typed them.
class ActionElementCarrier : public ElementCarrier {
    OBJECT_CLASS(ActionElementCarrier)
public:
    ActionElementCarrier();
    ~ActionElementCarrier() override;

    void performActions(Object* sender);
};
