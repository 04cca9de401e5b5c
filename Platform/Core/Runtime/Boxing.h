/*
 * Chooses at compile time, from the type of a parameter or result, how a value becomes an object
 * and back. makeMethod records the typeCode of each type, Invocation unboxes the arguments before
 * the call, and callAndBox boxes the result. They strip const and references first, so a const
 * std::string& parameter uses Boxing<std::string>. Scalars, text and selectors are handed on to
 * the functions of runtime_detail, while object pointers are checked here with dynamic_cast.
 */
#pragma once

// Conversion between C++ argument/result types of registered methods and objects.
// Scalars travel as numbers (nil reads as 0), objects as themselves (checked by class),
// std::string as a string, selectors as their names.

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Exception.h"

#include <cstdint>
#include <string>
#include <type_traits>

class Number;
class String;

namespace runtime_detail {

Ref<Object> boxSigned(long long value, TypeCode type);
Ref<Object> boxUnsigned(unsigned long long value, TypeCode type);
Ref<Object> boxDouble(double value, TypeCode type);
long long unboxSigned(Object* object);
unsigned long long unboxUnsigned(Object* object);
double unboxDouble(Object* object);
Ref<Object> boxString(const std::string& utf8);
std::string unboxString(Object* object);
Ref<Object> boxSelector(const Selector& selector);
Selector unboxSelector(Object* object);
[[noreturn]] void raiseWrongArgument(Object* object, const char* expected);

// Goes by size and signedness, so types of different names share a code: a long of eight bytes
// gives LongLong. bool has to come first, because it counts as an unsigned type and would
// otherwise be taken for a plain unsigned integer.
template <class T>
constexpr TypeCode scalarTypeCode()
{
    if constexpr (std::is_same_v<T, bool>)
        return TypeCode::Bool;
    else if constexpr (std::is_floating_point_v<T>)
        return sizeof(T) == sizeof(float) ? TypeCode::Float : TypeCode::Double;
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) == 1 ? TypeCode::Char
            : sizeof(T) == 2  ? TypeCode::Short
            : sizeof(T) == 4  ? TypeCode::Int
                              : TypeCode::LongLong;
    else
        return sizeof(T) == 1 ? TypeCode::UnsignedChar
            : sizeof(T) == 2  ? TypeCode::UnsignedShort
            : sizeof(T) == 4  ? TypeCode::UnsignedInt
                              : TypeCode::UnsignedLongLong;
}

} // namespace runtime_detail

// Declared without a body, so registering a method with a type that no specialisation covers fails
// to compile.
template <class T, class Enable = void>
struct Boxing;

// The code is enough here: callAndBox answers nil for a void result without calling box.
template <>
struct Boxing<void> {
    static constexpr TypeCode typeCode = TypeCode::Void;
};

// Enums travel as their underlying integer. The conditional first picks one of the two traits and
// takes its ::type only afterwards, because underlying_type must not be evaluated for a type that
// is no enum.
template <class T>
struct Boxing<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
    using Underlying = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    static constexpr TypeCode typeCode = runtime_detail::scalarTypeCode<Underlying>();

    static Ref<Object> box(T value)
    {
        auto raw = static_cast<Underlying>(value);
        // bool takes the signed path although it is unsigned, because only boxSigned has a case
        // for it; boxUnsigned would make an unsigned int Number of it.
        if constexpr (std::is_floating_point_v<Underlying>)
            return runtime_detail::boxDouble(raw, typeCode);
        else if constexpr (std::is_signed_v<Underlying> || std::is_same_v<Underlying, bool>)
            return runtime_detail::boxSigned(raw, typeCode);
        else
            return runtime_detail::boxUnsigned(raw, typeCode);
    }
    static T unbox(Object* object)
    {
        // The wide value is cast down to T, so an integer keeps its low bits: 300 read as an
        // unsigned char gives 300 - 256 = 44.
        if constexpr (std::is_floating_point_v<Underlying>)
            return static_cast<T>(runtime_detail::unboxDouble(object));
        else if constexpr (std::is_same_v<Underlying, bool>)
            return static_cast<T>(runtime_detail::unboxSigned(object) != 0);
        else if constexpr (std::is_signed_v<Underlying>)
            return static_cast<T>(runtime_detail::unboxSigned(object));
        else
            return static_cast<T>(runtime_detail::unboxUnsigned(object));
    }
};

// Objects by Ref, by pointer (nil allowed) and by reference (nil refused).
template <class U>
struct Boxing<Ref<U>> {
    static constexpr TypeCode typeCode = TypeCode::Object;
    static Ref<Object> box(const Ref<U>& value) { return value; }
    // Relies on the pointer form for the class check, so an object of another class raises here as
    // well.
    static Ref<U> unbox(Object* object) { return Ref<U>(Boxing<U*>::unbox(object)); }
};

template <class U>
struct Boxing<U*, std::enable_if_t<std::is_base_of_v<Object, U>>> {
    static constexpr TypeCode typeCode = TypeCode::Object;
    // Ref<Object> refers to a non-const object, so a pointer to const gives up its const here.
    static Ref<Object> box(U* value) { return Ref<Object>(const_cast<std::remove_const_t<U>*>(value)); }
    static U* unbox(Object* object)
    {
        if (!object)
            return nullptr;
        // Whatever arrives is an Object already, so a parameter of that type needs no cast and no
        // check.
        if constexpr (std::is_same_v<std::remove_const_t<U>, Object>) {
            return object;
        } else {
            auto* typed = dynamic_cast<U*>(object);
            if (!typed)
                runtime_detail::raiseWrongArgument(object, U::staticClass().name().c_str());
            return typed;
        }
    }
};

template <class U>
struct Boxing<U, std::enable_if_t<std::is_base_of_v<Object, U>>> {
    static constexpr TypeCode typeCode = TypeCode::Object;
    // The Ref points at the given object itself and not at a copy, so the object must live on
    // after the method that returned it.
    static Ref<Object> box(const U& value) { return Ref<Object>(const_cast<U*>(&value)); }
    static U& unbox(Object* object)
    {
        // Has to come before the pointer form, which lets nil through and would leave a null
        // pointer to dereference below.
        if (!object)
            runtime_detail::raiseWrongArgument(object, U::staticClass().name().c_str());
        return *Boxing<U*>::unbox(object);
    }
};

template <>
struct Boxing<std::string> {
    static constexpr TypeCode typeCode = TypeCode::Object;
    static Ref<Object> box(const std::string& value) { return runtime_detail::boxString(value); }
    static std::string unbox(Object* object) { return runtime_detail::unboxString(object); }
};

template <>
struct Boxing<Selector> {
    // Has a code of its own although the value is boxed as a String, so a recorded signature still
    // tells a selector from an object.
    static constexpr TypeCode typeCode = TypeCode::Selector;
    static Ref<Object> box(const Selector& value) { return runtime_detail::boxSelector(value); }
    static Selector unbox(Object* object) { return runtime_detail::unboxSelector(object); }
};
