#pragma once

// Optional operations of objects made from markup (platform objects of any class, controllers of
// the business bundle): sent by name only when the receiver's class answers them, so a class
// that leaves one out is passed over, and a nil receiver gets nothing.

#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/Selector.h"

#include <optional>
#include <vector>

// Answers whether the message was sent. `selector` is nil when no class registers the name.
inline bool sendIfAnswered(Object* receiver, const std::optional<Selector>& selector, const std::vector<Ref<Object>>& arguments = {})
{
    if (!receiver || !selector || !receiver->respondsToSelector(*selector))
        return false;
    receiver->perform(*selector, arguments);
    return true;
}
