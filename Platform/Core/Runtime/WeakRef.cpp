/*
 * Turns a weak link into an owning reference under a spin lock that clear takes too.
 */
#include "Platform/Core/Runtime/WeakRef.h"

void WeakLink::lock() const noexcept
{
    while (__atomic_test_and_set(&locked_, __ATOMIC_ACQUIRE)) {
    }
}

void WeakLink::unlock() const noexcept { __atomic_clear(&locked_, __ATOMIC_RELEASE); }

Ref<Object> WeakLink::retainedObject() const
{
    lock();
    Object* object = object_;
    const bool retained = object && object->retainUnlessDying();
    unlock();
    if (!retained)
        return nullptr;
    // The Ref counts a retain of its own, so the one from retainUnlessDying is given back.
    Ref<Object> result(object);
    object->release();
    return result;
}

void WeakLink::clear() noexcept
{
    lock();
    __atomic_store_n(&object_, nullptr, __ATOMIC_RELEASE);
    unlock();
}
