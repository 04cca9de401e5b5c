/*
 * Implements what objects share: lifetime, weak links, calls by name and key-value coding. Calls
 * by name look the method up in the object's Class and fall back on a forwarding target. A key
 * lookup goes from valueForKey to a category's replacement or to ownValueForKey, then by default
 * to the registered accessor, and last to valueForUndefinedKey, which raises; setting a value runs
 * in parallel. The reference count and the weak link are changed atomically, since threads may
 * share an object.
 */
#include "Platform/Core/Runtime/Object.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace {

Ref<Object> selfValue(Object& self) { return Ref<Object>(&self); }
Ref<String> classNameValue(Object& self) { return String::withUTF8(self.className()); }
bool isEqualValue(Object& self, Object* other) { return self.isEqual(other); }

[[noreturn]] void raiseUnrecognized(const Object& receiver, const Selector& selector)
{
    throw UnrecognizedSelectorException(
        fmt::format("{} does not respond to the selector {}", receiver.className(), selector.name()));
}

} // namespace

const Class& Object::staticClass()
{
    static Class* cls = [] {
        auto* created = new Class("Object", nullptr, &defaultFactory<Object>, reinterpret_cast<const void*>(&Object::staticClass));
        ClassBuilder<Object> c(*created);
        // The own rules are registered here, not the public methods; being virtual, they reach a
        // subclass's override through this one registration.
        c.method("valueForKey:", &Object::ownValueForKey);
        c.method("takeValue:forKey:", &Object::ownTakeValueForKey);
        c.method("isEqual:", &isEqualValue);
        c.keyAccessor("self", &selfValue);
        c.keyAccessor("className", &classNameValue);
        c.keyAccessor("description", &Object::description);
        c.keyAccessor("hash", &Object::hash);
        return created;
    }();
    return *cls;
}

static const ClassRegistration classRegistration_Object(Object::staticClass());

Object::~Object()
{
    // The link is cleared before this object's reference to it is dropped, since weak references
    // may keep the link itself alive for longer.
    if (weakLink_) {
        weakLink_->clear();
        weakLink_->release();
    }
    __atomic_store_n(&referenceCount_, destroyedCount, __ATOMIC_RELAXED);
}

void Object::usedAfterDestruction(const char* what) const noexcept
{
    // The object is gone: its class and description cannot be asked for.
    std::fprintf(stderr, "object %p %s after its destruction (reference count %#x)\n", static_cast<const void*>(this),
        what, static_cast<unsigned>(retainCount()));
    std::abort();
}

// Called on adoption rather than from Object's constructor, where the virtual objectClass() would
// still answer Object for an instance of a subclass.
void Object::countAdoption() const noexcept { objectClass().countLiveObject(1); }

// Runs before the destructors for the same reason: inside ~Object the object would no longer
// answer its own class.
void Object::countDestruction() const noexcept { objectClass().countLiveObject(-1); }

bool Object::retainUnlessDying() const noexcept
{
    uint32_t count = __atomic_load_n(&referenceCount_, __ATOMIC_RELAXED);
    // A plain increment could raise a count of zero and revive a dying object. A failed exchange
    // reloads count, so liveness is tested again before the next try.
    while (isLiveCount(count)) {
        if (__atomic_compare_exchange_n(&referenceCount_, &count, count + 1, true, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return true;
    }
    return false;
}

WeakLink& Object::weakLink() const
{
    WeakLink* link = __atomic_load_n(&weakLink_, __ATOMIC_ACQUIRE);
    if (link)
        return *link;
    auto* made = new WeakLink(const_cast<Object*>(this));
    // A failed exchange writes the other thread's link into link, which is then the one returned.
    if (__atomic_compare_exchange_n(&weakLink_, &link, made, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return *made;
    // Another thread made the first weak reference meanwhile.
    made->release();
    return *link;
}

const Class& Object::objectClass() const { return staticClass(); }

const std::string& Object::className() const { return objectClass().name(); }

bool Object::isKindOf(const Class& cls) const { return objectClass().isSubclassOf(cls); }

bool Object::isKindOf(std::string_view className) const
{
    for (const Class* cls = &objectClass(); cls; cls = cls->superclass()) {
        if (cls->name() == className)
            return true;
    }
    return false;
}

bool Object::isMemberOf(const Class& cls) const { return &objectClass() == &cls; }

bool Object::respondsToSelector(const Selector& selector) const { return objectClass().method(selector) != nullptr; }

Ref<Object> Object::perform(const Selector& selector, const std::vector<Ref<Object>>& arguments)
{
    const Method* method = objectClass().method(selector);
    if (!method) {
        // The target does its own lookup and argument check, and may forward further; a selector
        // unknown to the end is reported with the last receiver's class name.
        if (Ref<Object> target = forwardingTargetForSelector(selector))
            return target->perform(selector, arguments);
        raiseUnrecognized(*this, selector);
    }
    // The number must match exactly: "takeValue:forKey:" takes two, so sending one raises "takes 2
    // arguments, 1 given".
    if (arguments.size() != method->argumentTypes.size()) {
        throw InvalidArgumentException(fmt::format("{} {} takes {} arguments, {} given", className(),
            selector.name(), method->argumentTypes.size(), arguments.size()));
    }
    // The method may drop the last other reference to this object, so one is held until it
    // returns.
    Ref<Object> keepAlive(this);
    return method->invoke(*this, arguments);
}

Ref<Object> Object::forwardingTargetForSelector(const Selector&) { return nullptr; }

Ref<Object> Object::perform(const Selector& selector, const Array& arguments)
{
    return perform(selector, arguments.elements());
}

// Identity, matched by the address hash below. A class that overrides this to compare by value
// must override hash() too, or equal objects may go unfound in containers that use ObjectHash.
bool Object::isEqual(const Object* other) const { return this == other; }

size_t Object::hash() const { return std::hash<const void*>()(this); }

Ref<String> Object::description() const
{
    return String::withUTF8(fmt::format("<{}: {}>", className(), static_cast<const void*>(this)));
}

Ref<Object> Object::copy() const { return Ref<Object>(const_cast<Object*>(this)); }

Ref<Object> Object::mutableCopy() const
{
    throw InvalidArgumentException(className() + " has no mutable variant");
}

Ref<Object> Object::valueForKey(const String& key)
{
    // The flag spares the common case the lookup by selector. takeValueForKey tests the same flag,
    // so a replacement may still be absent for this selector, hence the fallback at the end.
    if (!objectClass().keyValueCodingReplaced())
        return ownValueForKey(key);
    static const Selector selector("valueForKey:");
    if (const Method* replaced = categoryReplacement(selector)) {
        const Ref<Object> argument(const_cast<String*>(&key));
        return replaced->invoke(*this, std::span(&argument, 1));
    }
    return ownValueForKey(key);
}

void Object::takeValueForKey(Object* value, const String& key)
{
    if (!objectClass().keyValueCodingReplaced()) {
        ownTakeValueForKey(value, key);
        return;
    }
    static const Selector selector("takeValue:forKey:");
    if (const Method* replaced = categoryReplacement(selector)) {
        const Ref<Object> arguments[] = {Ref<Object>(value), Ref<Object>(const_cast<String*>(&key))};
        replaced->invoke(*this, arguments);
        return;
    }
    ownTakeValueForKey(value, key);
}

// Resolves one step and recurses: "customer.name" has its dot at 8, so the head is the value for
// "customer", which is then asked for "name". A nil head ends the path with nil, and the remaining
// keys are not checked.
Ref<Object> Object::valueForKeyPath(const String& keyPath)
{
    static const auto dot = "."_s;
    Range separator = keyPath.rangeOfString(*dot);
    if (!separator.found())
        return valueForKey(keyPath);
    Ref<Object> head = valueForKey(*keyPath.substringToIndex(separator.location));
    if (!head)
        return nullptr;
    return head->valueForKeyPath(*keyPath.substringFromIndex(separator.end()));
}

Ref<Object> Object::defaultValueForKey(const String& key)
{
    if (const Method* accessor = objectClass().keyAccessor(key))
        return accessor->invoke(*this, {});
    // The hook's result becomes the answer, so an override can supply a value instead of raising.
    return valueForUndefinedKey(key);
}

void Object::defaultTakeValueForKey(Object* value, const String& key)
{
    if (const Method* setter = objectClass().keySetter(key)) {
        const Ref<Object> argument(value);
        setter->invoke(*this, std::span(&argument, 1));
        return;
    }
    takeValueForUndefinedKey(value, key);
}

// Subclasses override this rule; defaultValueForKey is not virtual, so an override can fall back
// on it without calling itself.
Ref<Object> Object::ownValueForKey(const String& key) { return defaultValueForKey(key); }

void Object::ownTakeValueForKey(Object* value, const String& key) { defaultTakeValueForKey(value, key); }

const Method* Object::categoryReplacement(const Selector& selector) const { return objectClass().categoryReplacement(selector); }

Ref<Object> Object::valueForUndefinedKey(const String& key)
{
    throw UndefinedKeyException(fmt::format("{} has no value for the key \"{}\"", className(), key.utf8()));
}

void Object::takeValueForUndefinedKey(Object*, const String& key)
{
    throw UndefinedKeyException(fmt::format("{} cannot take a value for the key \"{}\"", className(), key.utf8()));
}

Ref<String> descriptionOf(const Object* object)
{
    if (!object)
        return nullptr;
    static const Selector selector("description");
    const Method* method = object->objectClass().method(selector);
    // A replacement may take arguments or answer something other than a string; in both cases the
    // virtual description() is used instead.
    if (method && method->argumentTypes.empty()) {
        if (auto text = as<String>(method->invoke(const_cast<Object&>(*object), {})))
            return text;
    }
    return object->description();
}

bool isEqual(const Object* left, const Object* right)
{
    // Also settles nil with nil, so the virtual isEqual below only compares two different, non-nil
    // objects.
    if (left == right)
        return true;
    if (!left || !right)
        return false;
    return left->isEqual(right);
}
