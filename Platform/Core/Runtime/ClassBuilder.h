#pragma once

// Registration of classes, their selectors and categories. Include only in .cpp files.

#include "Platform/Core/Runtime/Boxing.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace runtime_detail {

void checkArgumentCount(const Selector& selector, size_t parameterCount);
// Object registers "valueForKey:" and "takeValue:forKey:" once, calling the virtual key-value rule
// that C++ callers reach too: a class with a rule of its own overrides the virtual, and only a
// category may register the selectors again.
void checkKeyValueRegistration(const Class& cls, const Method& method);

template <class Result, class Call>
Ref<Object> callAndBox(Call&& call)
{
    if constexpr (std::is_void_v<Result>) {
        call();
        return nullptr;
    } else {
        return Boxing<std::remove_cvref_t<Result>>::box(call());
    }
}

// The invoker of a method whose function has the type Function: reads the function back from the
// method, unboxes the arguments, calls and boxes the result.
template <class Receiver, class Result, class Function, class... Arguments>
struct Invocation {
    static Ref<Object> invoke(const Method& method, Object& receiver, std::span<const Ref<Object>> arguments)
    {
        Function function;
        std::memcpy(&function, method.function, sizeof function);
        return call(function, static_cast<Receiver&>(receiver), arguments, std::index_sequence_for<Arguments...> {});
    }

    template <size_t... Indexes>
    static Ref<Object> call(Function function, Receiver& receiver, std::span<const Ref<Object>> arguments, std::index_sequence<Indexes...>)
    {
        return callAndBox<Result>([&]() -> decltype(auto) {
            if constexpr (std::is_member_function_pointer_v<Function>)
                return (receiver.*function)(Boxing<std::remove_cvref_t<Arguments>>::unbox(arguments[Indexes].get())...);
            else
                return function(receiver, Boxing<std::remove_cvref_t<Arguments>>::unbox(arguments[Indexes].get())...);
        });
    }
};

template <class Receiver, class Result, class... Arguments, class Function>
Method makeMethod(std::string_view selectorName, MethodKind kind, Function function)
{
    static_assert(sizeof(Function) <= sizeof(Method::function) && std::is_trivially_copyable_v<Function>);
    Selector selector(selectorName);
    checkArgumentCount(selector, sizeof...(Arguments));
    Method method {
        selector,
        Boxing<std::remove_cvref_t<Result>>::typeCode,
        {Boxing<std::remove_cvref_t<Arguments>>::typeCode...},
        kind,
        {},
        &Invocation<Receiver, Result, Function, Arguments...>::invoke,
    };
    std::memcpy(method.function, &function, sizeof function);
    return method;
}

} // namespace runtime_detail

// Registers selectors of class T on its runtime class. Members and free functions taking the
// receiver first are both accepted; argument and result types are recorded from the signature.
// The methods are added together when the builder goes, so that a category reaches lookups on
// other threads as a whole.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(Class& cls, std::string category = {}) : class_(cls), category_(std::move(category)) {}
    ~ClassBuilder() { class_.addMethods(std::move(methods_)); }
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;

    Class& runtimeClass() const { return class_; }

    template <class Function>
    ClassBuilder& method(std::string_view selector, Function function)
    {
        return add(selector, MethodKind::Operation, function);
    }
    template <class Function>
    ClassBuilder& keyAccessor(std::string_view key, Function function)
    {
        return add(key, MethodKind::KeyAccessor, function);
    }
    template <class Function>
    ClassBuilder& keySetter(std::string_view selector, Function function)
    {
        return add(selector, MethodKind::KeySetter, function);
    }
    // A key answered by a function of the object it is given; registered as "<key>:".
    template <class Function>
    ClassBuilder& derivedKey(std::string_view key, Function function)
    {
        return add(std::string(key) + ":", MethodKind::DerivedKeyAccessor, function);
    }
    // Registers the selectors of a protocol that T adopts: an abstract class with default answers,
    // whose static template registerSelectors(c) names each of its operations. Every selector calls
    // the protocol's virtual, so a call by name (markup, stored actions, remote messaging) reaches
    // what a C++ caller reaches, overrides included.
    template <class Protocol>
    ClassBuilder& adopts()
    {
        static_assert(std::is_base_of_v<Protocol, T>, "a class adopts only a protocol it derives from");
        Protocol::registerSelectors(*this);
        return *this;
    }
    ClassBuilder& archivable()
    {
        class_.setArchivable(true);
        return *this;
    }

private:
    template <class Function>
    ClassBuilder& add(std::string_view selector, MethodKind kind, Function function)
    {
        Method method = build(selector, kind, function);
        method.category = category_;
        runtime_detail::checkKeyValueRegistration(class_, method);
        methods_.push_back(std::move(method));
        return *this;
    }

    template <class C, class R, class... A>
    static Method build(std::string_view selector, MethodKind kind, R (C::*function)(A...))
    {
        return runtime_detail::makeMethod<T, R, A...>(selector, kind, function);
    }
    template <class C, class R, class... A>
    static Method build(std::string_view selector, MethodKind kind, R (C::*function)(A...) const)
    {
        return runtime_detail::makeMethod<T, R, A...>(selector, kind, function);
    }
    template <class C, class R, class... A>
    static Method build(std::string_view selector, MethodKind kind, R (*function)(C&, A...))
    {
        return runtime_detail::makeMethod<T, R, A...>(selector, kind, function);
    }

    Class& class_;
    std::string category_;
    std::vector<Method> methods_;
};

template <class T>
Ref<Object> defaultFactory()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return adopt<Object>(new T());
    else
        return nullptr;
}

template <class T>
constexpr Class::Factory factoryFor()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return &defaultFactory<T>;
    else
        return nullptr;
}

// Registers a category at load time: adds or replaces selectors of an existing class.
struct CategoryRegistration {
    template <class T, class Setup>
    CategoryRegistration(const char* categoryName, Setup setup, T* /*tag*/ = nullptr)
    {
        ClassBuilder<T> builder(const_cast<Class&>(T::staticClass()), categoryName);
        setup(builder);
    }
};

struct ClassRegistration {
    explicit ClassRegistration(const Class&) {}
};

// Defines the runtime class of ClassName (declared with OBJECT_CLASS) with its superclass and
// default factory; the optional setup receives a ClassBuilder<ClassName>& to register selectors.
#define DEFINE_CLASS(ClassName, SuperName, ...)                                                    \
    const ::Class& ClassName::staticClass()                                                        \
    {                                                                                              \
        static ::Class* cls = [] {                                                                 \
            auto* created = new ::Class(#ClassName, &SuperName::staticClass(), ::factoryFor<ClassName>(), \
                reinterpret_cast<const void*>(&ClassName::staticClass));                           \
            ::ClassBuilder<ClassName> builder(*created);                                           \
            [](::ClassBuilder<ClassName>& c) { (void)c; __VA_ARGS__ }(builder);                   \
            return created;                                                                        \
        }();                                                                                       \
        return *cls;                                                                               \
    }                                                                                              \
    static const ::ClassRegistration classRegistration_##ClassName(ClassName::staticClass())

// Adds the category's selectors to ClassName at load time; the body receives `c`, a ClassBuilder.
#define DEFINE_CATEGORY(ClassName, CategoryName, ...)                                              \
    static const ::CategoryRegistration categoryRegistration_##ClassName##_##CategoryName(         \
        #CategoryName, [](::ClassBuilder<ClassName>& c) { (void)c; __VA_ARGS__ }, (ClassName*)nullptr)
