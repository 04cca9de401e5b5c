#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/Selector.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Per-class counts of live objects (Class::liveCount): kept in debug builds and in builds that
// ask for them (the CI build, whose tests check that torn-down object graphs leave nothing
// behind); release builds pay nothing for them.
#if !defined(NDEBUG) || defined(TESSARINE_COUNT_LIVE_OBJECTS)
#define TESSARINE_LIVE_COUNTS 1
#else
#define TESSARINE_LIVE_COUNTS 0
#endif

class Class;
class String;
class Array;
class WeakLink;
struct Method;

// The root class. Every value of the system is an Object: reference counted, of a registered
// class (found by name), answering registered selectors, key-value lookups, equality, hashing,
// a description and copies.
class Object {
public:
    Object() noexcept = default;
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object();

    // An object starts with a count of one, owned by its creator, who hands it to the first Ref
    // (adopt, make); an object on the stack or held as a member keeps it and is never deleted
    // through a Ref. The count changes through the compiler's atomic operations, which keep
    // <atomic> out of the header that every file includes.
    void retain() const noexcept
    {
        [[maybe_unused]] const uint32_t before = __atomic_fetch_add(&referenceCount_, 1, __ATOMIC_RELAXED);
#if TESSARINE_OBJECT_CHECKS
        if (!isLiveCount(before))
            usedAfterDestruction("retained");
#endif
    }
    void release() const noexcept
    {
        if (!releasedLast())
            return;
        if (inBlock_)
            leaveBlock();
        else
            delete this;
    }
    uint32_t retainCount() const noexcept { return __atomic_load_n(&referenceCount_, __ATOMIC_RELAXED); }
    // Called by adopt when the first Ref takes over the creator's reference.
    void adopted() const noexcept
    {
#if TESSARINE_LIVE_COUNTS
        countAdoption();
#endif
    }
    // False from the last release on, while the object is being destroyed.
    bool isAlive() const noexcept { return isLiveCount(retainCount()); }
    // Stops the program when the object was destroyed already or is being destroyed (debug
    // builds check this on every retain, release and access through a Ref).
    void assertAlive() const noexcept
    {
        if (!isAlive())
            usedAfterDestruction("used");
    }
    // The link that the object's weak references share (WeakRef.h), made on the first one.
    WeakLink& weakLink() const;

    static const Class& staticClass();
    virtual const Class& objectClass() const;
    const std::string& className() const;
    bool isKindOf(const Class& cls) const;
    bool isKindOf(std::string_view className) const;
    bool isMemberOf(const Class& cls) const;

    // Whether the class registers the selector. A class that forwards messages (see
    // forwardingTargetForSelector) also answers YES for what it forwards.
    virtual bool respondsToSelector(const Selector& selector) const;
    // Sends a registered selector with its arguments (nil, objects, or numbers for scalar parameters)
    // and answers the object result (nil for void; scalars come back as numbers); a selector the
    // class does not register goes to the forwarding target. Raises UnrecognizedSelectorException
    // for an unknown selector and InvalidArgumentException for a wrong number or kind of arguments.
    Ref<Object> perform(const Selector& selector, const std::vector<Ref<Object>>& arguments = {});
    Ref<Object> perform(const Selector& selector, const Array& arguments);

    virtual bool isEqual(const Object* other) const;
    virtual size_t hash() const;
    virtual Ref<String> description() const;
    // Immutable values answer themselves; mutable ones an immutable copy.
    virtual Ref<Object> copy() const;
    // Raises InvalidArgumentException for classes without a mutable variant.
    virtual Ref<Object> mutableCopy() const;

    // Key-value coding: the one road for C++ callers and for calls by name. A category that
    // replaced "valueForKey:" ("takeValue:forKey:") on the object's class or a superclass
    // answers; otherwise the class's own rule, ownValueForKey (ownTakeValueForKey). The
    // selectors, registered once on Object, take the same road.
    Ref<Object> valueForKey(const String& key);
    void takeValueForKey(Object* value, const String& key);
    Ref<Object> valueForKeyPath(const String& keyPath);

    // Object's rule: the registered key accessor named like the key (Class::keyAccessor), else
    // valueForUndefinedKey. Collections answer their "@" keys with it.
    Ref<Object> defaultValueForKey(const String& key);
    // Object's rule: the registered key setter "set<Key>:" (Class::keySetter), else
    // takeValueForUndefinedKey.
    void defaultTakeValueForKey(Object* value, const String& key);
    virtual Ref<Object> valueForUndefinedKey(const String& key);
    virtual void takeValueForUndefinedKey(Object* value, const String& key);

protected:
    // The class's own key-value rule; Object's is defaultValueForKey (defaultTakeValueForKey).
    virtual Ref<Object> ownValueForKey(const String& key);
    virtual void ownTakeValueForKey(Object* value, const String& key);

    // The object that a message by name goes to when the class does not register its selector;
    // nil (the default) when there is none. Forwarding classes override it with
    // respondsToSelector.
    virtual Ref<Object> forwardingTargetForSelector(const Selector& selector);

    // The method that a category registered for the selector on this object's class chain, or
    // nullptr (Class::categoryReplacement).
    const Method* categoryReplacement(const Selector& selector) const;

private:
    friend class WeakLink;
    friend class ObjectBlock;
    // Retains the object unless its count is zero (it is dying, or nobody owns it yet); answers
    // whether it did: a weak reference takes hold of an object another thread may drop.
    bool retainUnlessDying() const noexcept;

    // The count an object's destructor leaves behind, so that debug builds recognise a freed
    // object whose memory was not reused yet. Live counts stay far below it.
    static constexpr uint32_t destroyedCount = 0xDEADDEADu;
    // Zero while the object dies (after the last release), the destroyed count (or more, after
    // further retains) once it is gone.
    static constexpr bool isLiveCount(uint32_t count) noexcept { return count != 0 && count < 0x80000000u; }
    [[noreturn]] void usedAfterDestruction(const char* what) const noexcept;
    // Counts a reference less; whether it was the last, after which the object is to be destroyed.
    bool releasedLast() const noexcept
    {
        const uint32_t before = __atomic_fetch_sub(&referenceCount_, 1, __ATOMIC_ACQ_REL);
#if TESSARINE_OBJECT_CHECKS
        if (!isLiveCount(before))
            usedAfterDestruction("released");
#endif
        if (before != 1)
            return false;
#if TESSARINE_LIVE_COUNTS
        countDestruction();
#endif
        return true;
    }
    // Destroys an object made in an ObjectBlock and gives its place back to the block.
    void leaveBlock() const noexcept;
    void countAdoption() const noexcept;
    void countDestruction() const noexcept;

    mutable WeakLink* weakLink_ = nullptr;
    // After the link: the allocator writes its own bookkeeping into the first words of a freed
    // block, which would overwrite the destroyed count there.
    mutable uint32_t referenceCount_ = 1;
    // Made in an ObjectBlock rather than with new (in what would otherwise be padding).
    bool inBlock_ = false;
};

// The object's description through its "description" selector, so that a category replacing it
// takes effect in formats and joined texts too; nil for nil.
Ref<String> descriptionOf(const Object* object);

// True when both are nil or equal by isEqual.
bool isEqual(const Object* left, const Object* right);
template <class T, class U>
bool isEqual(const Ref<T>& left, const Ref<U>& right) { return isEqual(left.get(), right.get()); }

// Hash and equality by value, for standard containers keyed by objects.
struct ObjectHash {
    size_t operator()(const Ref<Object>& object) const { return object ? object->hash() : 0; }
};
struct ObjectEqual {
    bool operator()(const Ref<Object>& left, const Ref<Object>& right) const { return isEqual(left, right); }
};
