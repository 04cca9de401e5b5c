#pragma once

#include "Quarivo/CarrierForms/MatrixElementCarrier.h"

// The carrier of a switch element: a column of check boxes, each on or off by itself.
class SwitchElementCarrier : public MatrixElementCarrier, public UISwitchConnectionOwnerProtocol {
    OBJECT_CLASS(SwitchElementCarrier)
public:
    SwitchElementCarrier();
    ~SwitchElementCarrier() override;

    Matrix* switchMatrix() const override { return matrix(); }

protected:
    int matrixMode() const override { return 3; }
    int buttonType() const override { return 3; }
};
