#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// The custom logic of the operator records ("SDM_Operator"): their derived "screen", the text an
// operator shows, by which typed and read formulas find their operators.
class SDM_Operator : public OVCustomClassProtocol {
    OBJECT_CLASS(SDM_Operator)
public:
    Ref<Object> screen(OVObject& record);
};
