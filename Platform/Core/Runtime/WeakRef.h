#pragma once

#include "Platform/Core/Runtime/Object.h"

// The link an object shares with all its weak references: made on the first weak reference, it
// points at the object until the object's destructor clears it, so a weak reference turns nil with
// one load and no registry. The weak references and the object each hold a count on the link.
class WeakLink {
public:
    explicit WeakLink(Object* object) noexcept : object_(object) {}
    WeakLink(const WeakLink&) = delete;
    WeakLink& operator=(const WeakLink&) = delete;

    // The object; nullptr once its last owner let go (while it is being destroyed, too).
    Object* object() const noexcept
    {
        Object* object = __atomic_load_n(&object_, __ATOMIC_ACQUIRE);
        return object && object->isAlive() ? object : nullptr;
    }
    // The object retained; nil once it has died or while it dies, also on another thread.
    Ref<Object> retainedObject() const;

    void retain() const noexcept { __atomic_fetch_add(&count_, 1, __ATOMIC_RELAXED); }
    void release() const noexcept
    {
        if (__atomic_fetch_sub(&count_, 1, __ATOMIC_ACQ_REL) == 1)
            delete this;
    }

private:
    friend class Object;
    // Called by the object's destructor.
    void clear() noexcept;
    void lock() const noexcept;
    void unlock() const noexcept;

    Object* object_;
    mutable uint32_t count_ = 1;
    // Held while retainedObject reads the object and while the destructor clears it, so that the
    // object's memory stays valid between the read and the retain.
    mutable bool locked_ = false;
};

// A back link that turns nil when its object dies, from its last release on (a relationship to
// its entity, a view to its delegate): it does not keep the object alive, so ownership runs one
// way. `get` suits the thread
// that owns the object graph; a thread that may race with the object's last release takes
// `strong`. T must be complete where the reference is made or read.
template <class T>
class WeakRef {
public:
    WeakRef() noexcept = default;
    WeakRef(std::nullptr_t) noexcept {}
    WeakRef(T* object) : link_(object ? &object->weakLink() : nullptr)
    {
        if (link_)
            link_->retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    WeakRef(const Ref<U>& object) : WeakRef(static_cast<T*>(object.get()))
    {
    }
    WeakRef(const WeakRef& other) noexcept : link_(other.link_)
    {
        if (link_)
            link_->retain();
    }
    WeakRef(WeakRef&& other) noexcept : link_(other.link_) { other.link_ = nullptr; }
    ~WeakRef()
    {
        if (link_)
            link_->release();
    }
    WeakRef& operator=(WeakRef other) noexcept
    {
        WeakLink* mine = link_;
        link_ = other.link_;
        other.link_ = mine;
        return *this;
    }

    T* get() const noexcept { return link_ ? static_cast<T*>(link_->object()) : nullptr; }
    T* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return link_ && link_->object(); }

    Ref<T> strong() const
    {
        if (!link_)
            return nullptr;
        return Ref<T>(static_cast<T*>(link_->retainedObject().get()));
    }

private:
    WeakLink* link_ = nullptr;
};
