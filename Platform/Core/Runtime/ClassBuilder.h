#pragma once

// Registration of classes, their selectors and categories. Include only in .cpp files.

#include "Platform/Core/Runtime/Boxing.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"

#include <string>
#include <type_traits>
#include <utility>

namespace runtime_detail {

void checkArgumentCount(const Selector& selector, size_t parameterCount);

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

template <class Receiver, class Result, class... Arguments, class Function, size_t... Indexes>
Method::Invoker makeInvoker(Function function, std::index_sequence<Indexes...>)
{
    return [function](Object& receiver, std::span<const Ref<Object>> arguments) -> Ref<Object> {
        return callAndBox<Result>([&]() -> decltype(auto) {
            return std::invoke(function, static_cast<Receiver&>(receiver),
                Boxing<std::remove_cvref_t<Arguments>>::unbox(arguments[Indexes].get())...);
        });
    };
}

template <class Receiver, class Result, class... Arguments, class Function>
Method makeMethod(std::string_view selectorName, MethodKind kind, Function function)
{
    Selector selector(selectorName);
    checkArgumentCount(selector, sizeof...(Arguments));
    return Method {
        selector,
        Boxing<std::remove_cvref_t<Result>>::typeCode,
        {Boxing<std::remove_cvref_t<Arguments>>::typeCode...},
        kind,
        {},
        makeInvoker<Receiver, Result, Arguments...>(function, std::index_sequence_for<Arguments...> {}),
    };
}

} // namespace runtime_detail

// Registers selectors of class T on its runtime class. Members and free functions taking the
// receiver first are both accepted; argument and result types are recorded from the signature.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(Class& cls, std::string category = {}) : class_(cls), category_(std::move(category)) {}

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
        class_.addMethod(std::move(method));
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
};

template <class T>
Ref<Object> defaultFactory()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return Ref<Object>(new T());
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
