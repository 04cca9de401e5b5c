/*
 * Registers the class with its connection protocol; the matrix base class supplies the rest.
 */
#include "Quarivo/CarrierForms/RadioElementCarrier.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(RadioElementCarrier, MatrixElementCarrier, c.adopts<UIRadioConnectionOwnerProtocol>(););

RadioElementCarrier::RadioElementCarrier() = default;

RadioElementCarrier::~RadioElementCarrier() = default;
