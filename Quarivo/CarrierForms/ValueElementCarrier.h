#pragma once

#include "Quarivo/CarrierForms/FieldElementCarrier.h"

class UIValueElement;

// The carrier of a value element: its label left of the anchor rectangle and a form text field at
// the anchor (FieldElementCarrier). In data mode the field takes the element's alignment and
// formatter, and as the target of other elements' connections it supplies its string, number or
// object and receives "setString"/"setObject" actions.
class ValueElementCarrier : public FieldElementCarrier,
                            public UIPickTextConnectionOwnerProtocol,
                            public UIValueConnectionTargetProtocol,
                            public UIActionConnectionTargetProtocol {
    OBJECT_CLASS(ValueElementCarrier)
public:
    ValueElementCarrier();
    ~ValueElementCarrier() override;

    UIValueElement* valueElement() const;
    TextField* valueField() const override { return FieldElementCarrier::valueField(); }

    // Alignment, formatter, editable state and grey background of a read-only field, then the
    // associations.
    void powerup() override;
    // An "Untitled" label takes the outlet's name; an attribute of a display group's entity gives
    // the formatter kind, format and alignment.
    void addedConnection(UIConnection* connection) override;

    // Target side: outlets by aspect mask, the field's value and enabled state by outlet, and the
    // field as receiver of the "setString"/"setObject" actions.
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> valueForConnection(UIConnection* connection) override;
    bool enabledForConnection(UIConnection* connection) override;
    Ref<Object> receiverForConnection(UIConnection* connection) override;
    Ref<String> selectorForConnection(UIConnection* connection) override;

protected:
    String* elementLabel() const override;
    void setElementLabel(String* label) override;
};
