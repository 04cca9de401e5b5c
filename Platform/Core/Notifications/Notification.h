#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// A named event posted through a NotificationCenter: the name, the object it is about (may be
// nil) and further information (may be nil).
class Notification : public Object {
    OBJECT_CLASS(Notification)
public:
    Notification() = default;
    Notification(Ref<String> name, Ref<Object> object, Ref<Dictionary> userInfo = nullptr)
        : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo))
    {
    }

    const Ref<String>& name() const noexcept { return name_; }
    const Ref<Object>& object() const noexcept { return object_; }
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }

private:
    Ref<String> name_;
    Ref<Object> object_;
    Ref<Dictionary> userInfo_;
};
