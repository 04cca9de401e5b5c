#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/ControlElementCarrier.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"

class FormPopUp;
class UIPopUpElement;

// The carrier of a pop-up element: its label left of the anchor (typed in place while selected)
// and a pop-up button of the element's items. In data mode choosing an item announces the
// carrier's new state, or runs the element's actions when it owns an action connection; other
// elements' connections read the chosen title or all titles.
//
// Ownership: the label field and the pop-up button, made at the first layout.
class PopUpElementCarrier : public ControlElementCarrier,
                            public ControlTextEditingDelegate,
                            public UIPopUpConnectionOwnerProtocol,
                            public UIValueConnectionTargetProtocol {
    OBJECT_CLASS(PopUpElementCarrier)
public:
    PopUpElementCarrier();
    ~PopUpElementCarrier() override;

    UIPopUpElement* popUpElement() const;
    TextField* labelField() const { return label_.field(); }
    PopUpButton* popUpButton() const override;

    Control* mainControl() const override;
    void updateForDesign() override;
    void setSelected(bool selected) override;
    void powerup() override;

    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> valueForConnection(UIConnection* connection) override;

    void controlTextDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;

private:
    ElementLabelField label_;
    Ref<FormPopUp> button_;
};
