#pragma once

#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"
#include "Quarivo/CarrierForms/ElementCarrier.h"
#include "Quarivo/CarrierForms/ElementLabelLayout.h"

class FormTextField;
class TextField;
class UIValueElement;

// The carrier of a value element: its label left of the anchor rectangle and a form text field at
// the anchor. While selected in design mode the label is typed in place: each keystroke sets the
// element's label, the end of the edit lays the carrier out anew. In data mode the field shows and
// takes the value its connections bind, and as the target of other elements' connections it
// supplies its string, number or object and receives "setString"/"setObject" actions.
//
// Ownership: the label and value fields, made at the first layout.
class ValueElementCarrier : public ElementCarrier,
                            public ControlTextEditingDelegate,
                            public UIValueConnectionOwnerProtocol,
                            public UIEnabledConnectionOwnerProtocol,
                            public UIPickTextConnectionOwnerProtocol,
                            public UIValueConnectionTargetProtocol,
                            public UIEnabledConnectionTargetProtocol,
                            public UIActionConnectionTargetProtocol {
    OBJECT_CLASS(ValueElementCarrier)
public:
    ValueElementCarrier();
    ~ValueElementCarrier() override;

    UIValueElement* valueElement() const;
    TextField* labelField() const;
    TextField* valueField() const override;

    void updateForDesign() override;
    bool verticallyResizable() const override { return false; }
    void setSelected(bool selected) override;
    View* firstKeyView() override;
    View* lastKeyView() override;

    // Alignment, formatter, editable state and grey background of a read-only field, then the
    // associations.
    void powerup() override;
    void powerdown() override;
    // An "Untitled" label takes the outlet's name; an attribute of a display group's entity gives
    // the formatter kind, format and alignment.
    void addedConnection(UIConnection* connection) override;

    // Owner side of the value and enabled connections.
    void setValue(Object* value) override;
    void setEnabled(bool enabled) override;
    // Empties the field (an action argument once read).
    void clear();

    // Target side: outlets by aspect mask, the field's value and enabled state by outlet, and the
    // field as receiver of the "setString"/"setObject" actions.
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> valueForConnection(UIConnection* connection) override;
    bool enabledForConnection(UIConnection* connection) override;
    Ref<Object> receiverForConnection(UIConnection* connection) override;
    Ref<String> selectorForConnection(UIConnection* connection) override;

    // The label field's edits rename the element; the value field's announce a new state.
    void controlTextDidChange(Notification* notification) override;
    void controlTextDidEndEditing(Notification* notification) override;

private:
    ElementLabelField label_;
    Ref<FormTextField> valueField_;
};
