#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <span>
#include <string>
#include <string_view>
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
    // A side-effect-free getter "<key>:" of a value derived from the object it is given: the
    // custom logic of an entity answers derived keys for the entity's objects this way.
    DerivedKeyAccessor,
};

struct Method {
    // Calls the registered C++ function (kept in `function`) with the arguments unboxed and answers
    // its result boxed, nil for void.
    using Invoker = Ref<Object> (*)(const Method& method, Object& receiver, std::span<const Ref<Object>> arguments);

    Selector selector;
    TypeCode resultType = TypeCode::Void;
    std::vector<TypeCode> argumentTypes;
    MethodKind kind = MethodKind::Operation;
    // The category that added the method; empty for the class's own methods.
    std::string category;
    Invoker invoker = nullptr;
    // The registered member or free function pointer, as the invoker reads it back.
    alignas(void*) unsigned char function[2 * sizeof(void*)] {};

    Ref<Object> invoke(Object& receiver, std::span<const Ref<Object>> arguments) const
    {
        return invoker(*this, receiver, arguments);
    }
};

// A registered class: its name, superclass, factory and selectors. Classes register at load
// time (DEFINE_CLASS), categories add or replace selectors at start-up and when a bundle loads
// (DEFINE_CATEGORY). Lookups take no lock and may run on any thread while a category is added:
// a class's methods are published whole, and what lookups remember is forgotten when any
// method table changes.
class Class {
public:
    using Factory = Ref<Object> (*)();

    // The code address is any function of the module that defines the class; it tells modulePath.
    Class(std::string name, const Class* superclass, Factory factory, const void* codeAddress = nullptr);
    ~Class();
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
    // That method when a category registered it; nullptr otherwise. Value classes consult it in
    // their C++ operations so that a category's replacement holds for C++ callers too.
    const Method* categoryReplacement(const Selector& selector) const;
    // Whether a category replaced "valueForKey:" or "takeValue:forKey:" on the class or a
    // superclass. Every key-value read and write asks, so the answer is kept until a method
    // table changes.
    bool keyValueCodingReplaced() const noexcept;

    // The one way from a key to a method: the method registered as a key accessor named like the
    // key (taking no argument), or as the key setter "set<Key>:" (taking one). Any other method,
    // an operation above all, is never reached by a key: keys come from forms, templates, queries
    // and the network. nullptr when there is none.
    const Method* keyAccessor(const String& key) const;
    const Method* keySetter(const String& key) const;
    // The derived key accessor "<key>:" taking the object it answers for; nullptr otherwise.
    const Method* derivedKeyAccessor(const String& key) const;

    // Adds the methods to this class, replacing those of the same selectors registered here before.
    // A category replacing a selector that another category replaced already is logged.
    void addMethods(std::vector<Method> methods);
    // The selectors registered on this class itself.
    std::vector<Selector> ownSelectors() const;

    // The file of the shared module (library, plug-in or program) whose code defines the class;
    // empty when unknown.
    std::string modulePath() const;

    static const Class* named(std::string_view name);
    static std::vector<const Class*> allClasses();

    // How many objects of exactly this class live now: made through make or adopt and not yet
    // destroyed (objects on the stack or held as members are not counted). Kept only where
    // liveCountsKept answers true; zero otherwise.
    long liveCount() const noexcept { return __atomic_load_n(&liveCount_, __ATOMIC_RELAXED); }
    static bool liveCountsKept() noexcept;

private:
    friend class Object;
    void countLiveObject(long change) const noexcept { __atomic_fetch_add(&liveCount_, change, __ATOMIC_RELAXED); }

    // The method tables and what lookups remember (Class.cpp).
    struct State;
    struct KeyMethods;
    KeyMethods keyMethods(const String& key) const;

    std::string name_;
    const Class* superclass_;
    Factory factory_;
    const void* codeAddress_;
    bool archivable_ = false;
    mutable long liveCount_ = 0;
    State* state_;
};

inline const Class* classNamed(std::string_view name) { return Class::named(name); }

// Declares the runtime class of a C++ class derived from Object; put it first in the class body.
#define OBJECT_CLASS(ClassName)                                                                    \
public:                                                                                            \
    static const ::Class& staticClass();                                                           \
    const ::Class& objectClass() const override { return staticClass(); }                          \
                                                                                                   \
private:
