#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/ActionElementCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"

class FormCombo;
class TextField;
class UIComboElement;

// The carrier of a combo element: its label left of the anchor (typed in place while selected, as
// the value carrier's) and a combo box listing the element's items. In data mode choosing an item
// announces the carrier's new state, or runs the element's actions when it owns an action
// connection; other elements' connections read its chosen title or its titles.
//
// Ownership: the label field and the combo box, made at the first layout.
class ComboElementCarrier : public ActionElementCarrier,
                            public ControlTextEditingDelegate,
                            public UIActionConnectionOwnerProtocol,
                            public UIEnabledConnectionOwnerProtocol,
                            public UIComboConnectionOwnerProtocol,
                            public UIValueConnectionTargetProtocol {
    OBJECT_CLASS(ComboElementCarrier)
public:
    // The outlet mask bits of a single (to-one) and a multiple (to-many) value.
    static constexpr uint32_t toOneMask = 0x10;
    static constexpr uint32_t toManyMask = 0x20;

    ComboElementCarrier();
    ~ComboElementCarrier() override;

    UIComboElement* comboElement() const;
    TextField* labelField() const;
    ComboBox* comboBox() const override;

    void updateForDesign() override;
    void setSelected(bool selected) override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerup() override;
    void powerdown() override;

    void setAction(const Selector& action) override;
    void setTarget(Object* target) override;
    void setEnabled(bool enabled) override;

    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> valueForConnection(UIConnection* connection) override;

    void controlTextDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;

private:
    Ref<TextField> labelField_;
    Ref<FormCombo> comboBox_;
};
