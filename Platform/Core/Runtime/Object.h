#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "Platform/Core/Runtime/Selector.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Class;
class String;
class Array;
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

    void retain() const noexcept { referenceCount_.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept
    {
        if (referenceCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    uint32_t retainCount() const noexcept { return referenceCount_.load(std::memory_order_relaxed); }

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

    // Key-value coding. These are dispatched through the class's "valueForKey:" and
    // "takeValue:forKey:" selectors, so a category may replace what a class answers.
    Ref<Object> valueForKey(const String& key);
    void takeValueForKey(Object* value, const String& key);
    Ref<Object> valueForKeyPath(const String& keyPath);

    // What Object registers for "valueForKey:": a registered key accessor named like the key,
    // else valueForUndefinedKey.
    Ref<Object> defaultValueForKey(const String& key);
    // What Object registers for "takeValue:forKey:": a registered key setter "set<Key>:", else
    // takeValueForUndefinedKey.
    void defaultTakeValueForKey(Object* value, const String& key);
    virtual Ref<Object> valueForUndefinedKey(const String& key);
    virtual void takeValueForUndefinedKey(Object* value, const String& key);

protected:
    // The object that a message by name goes to when the class does not register its selector;
    // nil (the default) when there is none. Forwarding classes override it with
    // respondsToSelector.
    virtual Ref<Object> forwardingTargetForSelector(const Selector& selector);

    // The method that a category registered for the selector on this object's class chain, or
    // nullptr. Value classes consult it in their C++ operations (equality, comparison) so that a
    // category's replacement holds for C++ callers too, not only for calls by name.
    const Method* categoryReplacement(const Selector& selector) const;

private:
    mutable std::atomic<uint32_t> referenceCount_ {0};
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
