#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/ControlElementCarrier.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"

class FormCombo;
class TextField;
class UIComboElement;

// The carrier of a combo element: its label left of the anchor (typed in place while selected, as
// the value carrier's) and a combo box listing the element's items. In data mode choosing an item
// announces the carrier's new state, or runs the element's actions when it owns an action
// connection; other elements' connections read its chosen title or its titles.
//
// Ownership: the label field and the combo box, made at the first layout.
class ComboElementCarrier : public ControlElementCarrier,
                            public ControlTextEditingDelegate,
                            public UIComboConnectionOwnerProtocol,
                            public UIValueConnectionTargetProtocol {
    OBJECT_CLASS(ComboElementCarrier)
public:
    ComboElementCarrier();
    ~ComboElementCarrier() override;

    UIComboElement* comboElement() const;
    TextField* labelField() const;
    ComboBox* comboBox() const override;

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
    Ref<FormCombo> comboBox_;
};
