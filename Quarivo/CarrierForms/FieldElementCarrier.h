#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"

class FormTextField;

// What the value and upload carriers share: the label left of the anchor (typed in place while
// selected) and a form text field at the anchor, which shows the value the element's connections
// bind in data mode (a read-only one grey) and announces every change of its text. When a
// connection is added, an "Untitled" label takes the outlet's name.
//
// Ownership: the label and value fields, made at the first layout.
class FieldElementCarrier : public ElementCarrier,
                            public ControlTextEditingDelegate,
                            public UIValueConnectionOwnerProtocol,
                            public UIEnabledConnectionOwnerProtocol,
                            public UIEnabledConnectionTargetProtocol {
    OBJECT_CLASS(FieldElementCarrier)
public:
    FieldElementCarrier();
    ~FieldElementCarrier() override;

    TextField* labelField() const { return label_.field(); }
    TextField* valueField() const override;

    void updateForDesign() override;
    bool verticallyResizable() const override { return false; }
    void setSelected(bool selected) override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    // The associations first; then the field is emptied, enabled and white again.
    void powerdown() override;
    void addedConnection(UIConnection* connection) override;

    // Owner side of the value and enabled connections.
    void setValue(Object* value) override;
    void setEnabled(bool enabled) override;
    // Empties the field (an action argument once read).
    void clear();

    // The label field's edits rename the element; the value field's announce a new state.
    void controlTextDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;

protected:
    // The element's label and its setter.
    virtual String* elementLabel() const { return nullptr; }
    virtual void setElementLabel(String* label) {}
    // Editable as the element says, grey when not, the carrier its delegate.
    void prepareFieldForData(bool editable);
    FormTextField* formTextField() const { return valueField_.get(); }

private:
    ElementLabelField label_;
    Ref<FormTextField> valueField_;
};
