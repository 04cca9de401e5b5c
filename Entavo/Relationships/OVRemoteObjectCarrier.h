#pragma once

#include "Platform/Core/Runtime/Class.h"

// Caches an object of another database that an object refers to; owns it.
class OVRemoteObjectCarrier : public Object {
    OBJECT_CLASS(OVRemoteObjectCarrier)
public:
    const Ref<Object>& remoteObject() const noexcept { return remoteObject_; }
    // Replaces the object, with a log line.
    void setRemoteObject(Ref<Object> remoteObject);

private:
    Ref<Object> remoteObject_;
};
