/*
 * Turns scalars, text and selectors into objects and back with plain functions, which the Boxing
 * templates call once they have chosen a function and a type code at compile time. Signed,
 * unsigned and floating values each pass through one wide type, and the type code picks the kind
 * of Number made. On the way back a scalar is returned wide and the template narrows it. An object
 * of an unsuitable class ends in raiseWrongArgument, which throws.
 */
#include "Platform/Core/Runtime/Boxing.h"

#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

namespace runtime_detail {

// Called by makeMethod while a method is being registered, so a mismatch such as "setName:" on a
// function without parameters shows up there and not at the first call.
void checkArgumentCount(const Selector& selector, size_t parameterCount)
{
    if (selector.argumentCount() != parameterCount) {
        throw InternalInconsistencyException(fmt::format(
            "selector {} names {} arguments but its method takes {}", selector.name(), selector.argumentCount(), parameterCount));
    }
}

Ref<Object> boxSigned(long long value, TypeCode type)
{
    switch (type) {
    case TypeCode::Bool:
        return Number::numberWithBool(value != 0);
    case TypeCode::Char:
        return Number::numberWithChar(static_cast<char>(value));
    case TypeCode::Short:
        return Number::numberWithShort(static_cast<short>(value));
    case TypeCode::Int:
        return Number::numberWithInt(static_cast<int>(value));
    default:
        return Number::numberWithLongLong(value);
    }
}

Ref<Object> boxUnsigned(unsigned long long value, TypeCode type)
{
    if (type == TypeCode::UnsignedLongLong)
        return Number::numberWithUnsignedLongLong(value);
    // Unsigned types of one, two and four bytes all fit in unsigned int, so one kind of Number
    // serves them without loss.
    return Number::numberWithUnsignedInt(static_cast<unsigned>(value));
}

Ref<Object> boxDouble(double value, TypeCode type)
{
    if (type == TypeCode::Float)
        return Number::numberWithFloat(static_cast<float>(value));
    return Number::numberWithDouble(value);
}

long long unboxSigned(Object* object)
{
    if (!object)
        return 0;
    if (auto* number = dynamic_cast<Number*>(object))
        return number->longLongValue();
    // A string is read as its numeric value, so a scalar argument may also arrive as text.
    if (auto* string = dynamic_cast<String*>(object))
        return string->longLongValue();
    raiseWrongArgument(object, "a number");
}

unsigned long long unboxUnsigned(Object* object)
{
    if (!object)
        return 0;
    if (auto* number = dynamic_cast<Number*>(object))
        return number->unsignedLongLongValue();
    if (auto* string = dynamic_cast<String*>(object))
        return static_cast<unsigned long long>(string->longLongValue());
    raiseWrongArgument(object, "a number");
}

double unboxDouble(Object* object)
{
    if (!object)
        return 0;
    if (auto* number = dynamic_cast<Number*>(object))
        return number->doubleValue();
    if (auto* string = dynamic_cast<String*>(object))
        return string->doubleValue();
    raiseWrongArgument(object, "a number");
}

Ref<Object> boxString(const std::string& utf8) { return String::withUTF8(utf8); }

std::string unboxString(Object* object)
{
    if (!object)
        return {};
    if (auto* string = dynamic_cast<String*>(object))
        return string->utf8();
    raiseWrongArgument(object, "a string");
}

Ref<Object> boxSelector(const Selector& selector) { return String::withUTF8(selector.name()); }

Selector unboxSelector(Object* object)
{
    // The cast of nil is null too, so nil is refused here, whereas the other unbox functions read
    // it as 0 or as empty text.
    auto* name = dynamic_cast<String*>(object);
    if (!name)
        raiseWrongArgument(object, "a selector name");
    // Only looks the name up: a text that names no known selector raises an exception and does not
    // become a new selector.
    auto selector = Selector::existing(name->utf8());
    if (!selector)
        throw InvalidArgumentException(fmt::format("no operation is named {}", name->utf8()));
    return *selector;
}

void raiseWrongArgument(Object* object, const char* expected)
{
    throw InvalidArgumentException(
        fmt::format("expected {} as argument, found {}", expected, object ? object->className() : std::string("nil")));
}

} // namespace runtime_detail
