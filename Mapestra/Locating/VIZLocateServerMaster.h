#pragma once

#include "Platform/Core/Runtime/Class.h"

// What the program hosting a locate server hands its controller: one shared object per process,
// with no state of its own so far.
class VIZLocateServerMaster : public Object {
    OBJECT_CLASS(VIZLocateServerMaster)
public:
    VIZLocateServerMaster();
    ~VIZLocateServerMaster() override;

    // The process's master, made on first use.
    static VIZLocateServerMaster& sharedLocateServerMaster();
};
