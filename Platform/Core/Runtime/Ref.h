#pragma once

// Every file includes this header: it stays free of heavier standard headers.
#include <cstddef>
#include <type_traits>
#include <typeinfo>

// Debug builds check every retain, release and access through a Ref for an object that was
// destroyed already (Object::assertAlive).
#ifndef NDEBUG
#define TESSARINE_OBJECT_CHECKS 1
#else
#define TESSARINE_OBJECT_CHECKS 0
#endif

// Marks the constructor of Ref that takes over the creator's reference (see adopt).
struct AdoptReference {
    explicit AdoptReference() = default;
};

// Owning pointer to an intrusively reference-counted object. A default or null Ref is nil.
// A new object starts with a count of one, the reference of its creator, which the first Ref
// adopts (`make`, `adopt`): so a Ref to `this` taken inside a constructor never destroys the object
// being built. Taking a raw pointer to an existing object retains it, so `this` and pointers
// handed out by collections can be wrapped safely; the object dies when the last Ref lets go.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* pointer) noexcept : pointer_(pointer) { retain(); }
    // Takes over a reference the caller owns, without counting up.
    Ref(T* pointer, AdoptReference) noexcept : pointer_(pointer) {}
    Ref(const Ref& other) noexcept : pointer_(other.pointer_) { retain(); }
    Ref(Ref&& other) noexcept : pointer_(other.leak()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept : pointer_(other.get()) { retain(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : pointer_(other.leak()) {}
    ~Ref() { release(); }

    Ref& operator=(const Ref& other) noexcept
    {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref(static_cast<Ref&&>(other)).swap(*this);
        return *this;
    }

    T* get() const noexcept { return pointer_; }
    T* operator->() const noexcept
    {
#if TESSARINE_OBJECT_CHECKS
        if (pointer_)
            pointer_->assertAlive();
#endif
        return pointer_;
    }
    T& operator*() const noexcept
    {
#if TESSARINE_OBJECT_CHECKS
        pointer_->assertAlive();
#endif
        return *pointer_;
    }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    void swap(Ref& other) noexcept
    {
        T* mine = pointer_;
        pointer_ = other.pointer_;
        other.pointer_ = mine;
    }

    // Gives up ownership without releasing; used by the moves.
    T* leak() noexcept
    {
        T* pointer = pointer_;
        pointer_ = nullptr;
        return pointer;
    }

private:
    void retain() const noexcept
    {
        if (pointer_)
            pointer_->retain();
    }
    void release() noexcept
    {
        if (pointer_)
            pointer_->release();
    }

    T* pointer_ = nullptr;
};

template <class T, class U>
bool operator==(const Ref<T>& left, const Ref<U>& right) noexcept { return left.get() == right.get(); }
template <class T>
bool operator==(const Ref<T>& left, std::nullptr_t) noexcept { return !left; }
template <class T, class U>
bool operator==(const Ref<T>& left, const U* right) noexcept { return left.get() == right; }

// The first Ref of an object just made with `new` (by a factory that make cannot reach, such as
// one calling a private constructor): it takes over the creator's reference.
template <class T>
Ref<T> adopt(T* created) noexcept
{
    if (created)
        created->adopted();
    return Ref<T>(created, AdoptReference());
}

// Creates an object; the usual way to make one.
template <class T, class... Args>
Ref<T> make(Args&&... args)
{
    return adopt(new T(static_cast<Args&&>(args)...));
}

// The object as T when it is one (by its C++ type), else nil. An object of exactly T, the usual
// case, is told by its type information before the cast searches the class hierarchy.
template <class T, class U>
T* as(U* object) noexcept
{
    if constexpr (std::is_polymorphic_v<U> && std::is_base_of_v<U, T> && !std::is_same_v<std::remove_cv_t<T>, std::remove_cv_t<U>>
        && requires { static_cast<T*>(object); }) {
        if (object && typeid(*object) == typeid(T))
            return static_cast<T*>(object);
    }
    return dynamic_cast<T*>(object);
}
template <class T, class U>
Ref<T> as(const Ref<U>& object) noexcept { return Ref<T>(as<T>(object.get())); }
