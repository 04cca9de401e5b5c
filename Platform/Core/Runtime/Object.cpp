#include "Platform/Core/Runtime/Object.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

namespace {

Ref<Object> selfValue(Object& self) { return Ref<Object>(&self); }
Ref<String> classNameValue(Object& self) { return String::withUTF8(self.className()); }
bool isEqualValue(Object& self, Object* other) { return self.isEqual(other); }

[[noreturn]] void raiseUnrecognized(const Object& receiver, const Selector& selector)
{
    throw UnrecognizedSelectorException(
        fmt::format("{} does not respond to the selector {}", receiver.className(), selector.name()));
}

const Method& methodFor(const Object& receiver, const Selector& selector)
{
    const Method* method = receiver.objectClass().method(selector);
    if (!method)
        raiseUnrecognized(receiver, selector);
    return *method;
}

// "name" -> "setName:"
std::string setterName(const std::string& key)
{
    std::string name = "set" + key + ":";
    if (key.size() > 0 && key[0] >= 'a' && key[0] <= 'z')
        name[3] = static_cast<char>(key[0] - 'a' + 'A');
    return name;
}

} // namespace

const Class& Object::staticClass()
{
    static Class* cls = [] {
        auto* created = new Class("Object", nullptr, &defaultFactory<Object>, reinterpret_cast<const void*>(&Object::staticClass));
        ClassBuilder<Object> c(*created);
        c.method("valueForKey:", &Object::defaultValueForKey);
        c.method("takeValue:forKey:", &Object::defaultTakeValueForKey);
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

Object::~Object() = default;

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
        if (Ref<Object> target = forwardingTargetForSelector(selector))
            return target->perform(selector, arguments);
        raiseUnrecognized(*this, selector);
    }
    if (arguments.size() != method->argumentTypes.size()) {
        throw InvalidArgumentException(fmt::format("{} {} takes {} arguments, {} given", className(),
            selector.name(), method->argumentTypes.size(), arguments.size()));
    }
    Ref<Object> keepAlive(this);
    return method->invoke(*this, arguments);
}

Ref<Object> Object::forwardingTargetForSelector(const Selector&) { return nullptr; }

Ref<Object> Object::perform(const Selector& selector, const Array& arguments)
{
    return perform(selector, arguments.elements());
}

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
    static const Selector selector("valueForKey:");
    const Method& method = methodFor(*this, selector);
    const Ref<Object> argument(const_cast<String*>(&key));
    return method.invoke(*this, std::span(&argument, 1));
}

void Object::takeValueForKey(Object* value, const String& key)
{
    static const Selector selector("takeValue:forKey:");
    const Method& method = methodFor(*this, selector);
    const Ref<Object> arguments[] = {Ref<Object>(value), Ref<Object>(const_cast<String*>(&key))};
    method.invoke(*this, arguments);
}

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
    if (auto selector = Selector::existing(key.utf8())) {
        const Method* method = objectClass().method(*selector);
        if (method && method->kind == MethodKind::KeyAccessor && method->argumentTypes.empty())
            return method->invoke(*this, {});
    }
    return valueForUndefinedKey(key);
}

void Object::defaultTakeValueForKey(Object* value, const String& key)
{
    if (auto selector = Selector::existing(setterName(key.utf8()))) {
        const Method* method = objectClass().method(*selector);
        if (method && method->kind == MethodKind::KeySetter && method->argumentTypes.size() == 1) {
            const Ref<Object> argument(value);
            method->invoke(*this, std::span(&argument, 1));
            return;
        }
    }
    takeValueForUndefinedKey(value, key);
}

const Method* Object::categoryReplacement(const Selector& selector) const
{
    const Method* method = objectClass().method(selector);
    return method && !method->category.empty() ? method : nullptr;
}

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
    if (method && method->argumentTypes.empty()) {
        if (auto text = as<String>(method->invoke(const_cast<Object&>(*object), {})))
            return text;
    }
    return object->description();
}

bool isEqual(const Object* left, const Object* right)
{
    if (left == right)
        return true;
    if (!left || !right)
        return false;
    return left->isEqual(right);
}
