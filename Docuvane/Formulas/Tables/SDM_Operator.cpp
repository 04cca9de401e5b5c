/*
 * Registers "screen" as a derived key, so its value is computed from the operator record by
 * SDMOperator.
 */
#include "Docuvane/Formulas/Tables/SDM_Operator.h"

#include "Docuvane/Formulas/Tables/SDMOperator.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SDM_Operator, OVCustomClassProtocol, c.derivedKey("screen", &SDM_Operator::screen););

Ref<Object> SDM_Operator::screen(OVObject& record) { return SDMOperator::screenRepForOperator(record); }
