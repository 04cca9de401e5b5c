/*
 * Registers the carrier's class as adopting UISwitchConnectionOwnerProtocol; the matrix behaviour
 * itself comes from MatrixElementCarrier.
 */
#include "Quarivo/CarrierForms/SwitchElementCarrier.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SwitchElementCarrier, MatrixElementCarrier, c.adopts<UISwitchConnectionOwnerProtocol>(););

SwitchElementCarrier::SwitchElementCarrier() = default;

SwitchElementCarrier::~SwitchElementCarrier() = default;
