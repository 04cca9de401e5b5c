#pragma once

// Support for tests of the controls: a target that counts the actions it receives.

#include "Platform/Core/Runtime/Class.h"

#include <vector>

// Takes the action "takeAction:" and keeps each sender.
class ActionRecorder : public Object {
    OBJECT_CLASS(ActionRecorder)
public:
    void takeAction(Object* sender) { senders.push_back(sender); }
    std::vector<Object*> senders;
};
