#pragma once

#include "Quarivo/CarrierForms/FieldElementCarrier.h"

class UIUploadElement;

// The carrier of an upload element: a labelled field (FieldElementCarrier) that reads "Upload"
// until its upload connection sets a file's name into it in data mode. Nothing can be connected to
// it as a target: it offers no outlets.
class UploadElementCarrier : public FieldElementCarrier, public UIUploadConnectionOwnerProtocol {
    OBJECT_CLASS(UploadElementCarrier)
public:
    UploadElementCarrier();
    ~UploadElementCarrier() override;

    UIUploadElement* uploadElement() const;
    TextField* valueField() const override { return FieldElementCarrier::valueField(); }
    void setValue(Object* value) override { FieldElementCarrier::setValue(value); }

    void updateForDesign() override;
    // Editable state and grey background of a read-only field, then the associations.
    void powerup() override;
    // An "Untitled" label takes the outlet's name; the inspector shows the carrier again when the
    // outlet is an attribute of a display group's entity.
    void addedConnection(UIConnection* connection) override;

    // An empty list to action and single-value aspects; nil otherwise.
    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;

protected:
    String* elementLabel() const override;
    void setElementLabel(String* label) override;
};
