#pragma once

#include "Quarivo/CarrierForms/ControlElementCarrier.h"

class FormMatrix;
class Matrix;
class UIChoiceElement;

// What the radio and switch carriers share: a column of buttons, one per item of the element (the
// item its title, its index its tag), sized to the widest and tallest button; the element's anchor
// takes the column's size, so these carriers are not resizable. In data mode a read-only element
// shows the column disabled, and a choice announces the carrier's new state or runs the actions.
// Other elements' connections read the "value": bit i set while the button tagged i is on.
//
// Ownership: the matrix, made at the first layout.
class MatrixElementCarrier : public ControlElementCarrier, public UIValueConnectionTargetProtocol {
    OBJECT_CLASS(MatrixElementCarrier)
public:
    MatrixElementCarrier();
    ~MatrixElementCarrier() override;

    UIChoiceElement* choiceElement() const;
    Matrix* matrix() const;

    Control* mainControl() const override;
    void updateForDesign() override;
    bool horizontallyResizable() const override { return false; }
    bool verticallyResizable() const override { return false; }
    void powerup() override;

    Ref<Array> outletsForMask(uint32_t mask, const String* requiredClass, const String* propertyPath) override;
    Ref<Object> valueForConnection(UIConnection* connection) override;

protected:
    // The matrix mode and the buttons' type of the kind.
    virtual int matrixMode() const { return 0; }
    virtual int buttonType() const { return 0; }

private:
    Ref<FormMatrix> matrix_;
};
