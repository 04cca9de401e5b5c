#pragma once

#include "Quarivo/CarrierForms/MatrixElementCarrier.h"

// The carrier of a radio element: a column of radio buttons: exactly one of them is on.
class RadioElementCarrier : public MatrixElementCarrier, public UIRadioConnectionOwnerProtocol {
    OBJECT_CLASS(RadioElementCarrier)
public:
    RadioElementCarrier();
    ~RadioElementCarrier() override;

    Matrix* radioMatrix() const override { return matrix(); }

protected:
    int matrixMode() const override { return 0; }
    int buttonType() const override { return 4; }
};
