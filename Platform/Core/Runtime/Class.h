#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Type codes of method arguments and results, recorded at registration so that remote messaging
// can encode invocations.
enum class TypeCode : char {
    Void = 'v',
    Object = '@',
    Bool = 'B',
    Char = 'c',
    UnsignedChar = 'C',
    Short = 's',
    UnsignedShort = 'S',
    Int = 'i',
    UnsignedInt = 'I',
    LongLong = 'q',
    UnsignedLongLong = 'Q',
    Float = 'f',
    Double = 'd',
    Selector = ':',
};

enum class MethodKind {
    // Reached only through perform and remote messaging.
    Operation,
    // A side-effect-free getter: key-value lookups may call it by its key.
    KeyAccessor,
    // A setter "set<Key>:" that key-value assignment may call.
    KeySetter,
};

struct Method {
    using Invoker = std::function<Ref<Object>(Object& receiver, std::span<const Ref<Object>> arguments)>;

    Selector selector;
    TypeCode resultType = TypeCode::Void;
    std::vector<TypeCode> argumentTypes;
    MethodKind kind = MethodKind::Operation;
    // The category that added the method; empty for the class's own methods.
    std::string category;
    Invoker invoke;
};

// A registered class: its name, superclass, factory and selectors. Classes register at load
// time (DEFINE_CLASS), categories add or replace selectors at start-up (DEFINE_CATEGORY). Methods
// are registered on the main thread before objects of the class are used from other threads, so
// lookups take no lock.
class Class {
public:
    using Factory = Ref<Object> (*)();

    // The code address is any function of the module that defines the class; it tells modulePath.
    Class(std::string name, const Class* superclass, Factory factory, const void* codeAddress = nullptr);
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    const std::string& name() const noexcept { return name_; }
    const Class* superclass() const noexcept { return superclass_; }
    bool isSubclassOf(const Class& other) const noexcept;

    // A new instance made by the class's factory; raises InvalidArgumentException for a class
    // without one (abstract classes, value classes made only from values).
    Ref<Object> createInstance() const;
    bool hasFactory() const noexcept { return factory_ != nullptr; }

    // Only archivable classes may be created from an archive or a remote message.
    bool isArchivable() const noexcept { return archivable_; }
    void setArchivable(bool archivable) noexcept { archivable_ = archivable; }

    // The method for the selector, searched from this class up the superclass chain; nullptr if none.
    const Method* method(const Selector& selector) const;
    // Adds the method to this class, replacing one of the same selector registered here before.
    void addMethod(Method method);
    // The selectors registered on this class itself.
    std::vector<Selector> ownSelectors() const;

    // The file of the shared module (library, plug-in or program) whose code defines the class;
    // empty when unknown.
    std::string modulePath() const;

    static const Class* named(std::string_view name);
    static std::vector<const Class*> allClasses();

private:
    std::string name_;
    const Class* superclass_;
    Factory factory_;
    const void* codeAddress_;
    bool archivable_ = false;
    std::unordered_map<Selector, std::unique_ptr<Method>> methods_;
};

inline const Class* classNamed(std::string_view name) { return Class::named(name); }

// Declares the runtime class of a C++ class derived from Object; put it first in the class body.
#define OBJECT_CLASS(ClassName)                                                                    \
public:                                                                                            \
    static const ::Class& staticClass();                                                           \
    const ::Class& objectClass() const override { return staticClass(); }                          \
                                                                                                   \
private:
