#pragma once

// Every file includes this header: it stays free of heavier standard headers.
#include <cstddef>
#include <type_traits>

// Owning pointer to an intrusively reference-counted object. A default or null Ref is nil.
// Taking a raw pointer retains it, so `this` and pointers handed out by collections can be
// wrapped safely; objects start with a count of zero and die when the last Ref lets go.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* pointer) noexcept : pointer_(pointer) { retain(); }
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
    T* operator->() const noexcept { return pointer_; }
    T& operator*() const noexcept { return *pointer_; }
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

// Creates an object; the usual way to make one.
template <class T, class... Args>
Ref<T> make(Args&&... args)
{
    return Ref<T>(new T(static_cast<Args&&>(args)...));
}

// The object as T when it is one (by its C++ type), else nil.
template <class T, class U>
Ref<T> as(const Ref<U>& object) noexcept { return Ref<T>(dynamic_cast<T*>(object.get())); }
template <class T, class U>
T* as(U* object) noexcept { return dynamic_cast<T*>(object); }
