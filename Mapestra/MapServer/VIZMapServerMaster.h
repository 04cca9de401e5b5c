#pragma once

#include "Platform/Core/Runtime/Class.h"

// What the program hosting a map server hands its controller, and the controller hands on: no state
// of its own so far.
class VIZMapServerMaster : public Object {
    OBJECT_CLASS(VIZMapServerMaster)
public:
    VIZMapServerMaster();
    ~VIZMapServerMaster() override;
};
