/*
 * Reads a scalar out of an object by trying it as a number, then as a text, and answers an empty
 * optional for anything else. Callers can thus tell a real 0 from no value and choose their own
 * default.
 */
#include "Baserik/Collections/ScalarValues.h"

#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

std::optional<int> intValueOf(const Object* value)
{
    if (auto* number = as<const Number>(value))
        return number->intValue();
    // A text gives a value in any case, whatever its intValue answers, so an empty optional never
    // signals an unreadable text.
    if (auto* text = as<const String>(value))
        return text->intValue();
    return std::nullopt;
}

std::optional<long long> longLongValueOf(const Object* value)
{
    if (auto* number = as<const Number>(value))
        return number->longLongValue();
    if (auto* text = as<const String>(value))
        return text->longLongValue();
    return std::nullopt;
}

std::optional<float> floatValueOf(const Object* value)
{
    if (auto* number = as<const Number>(value))
        return number->floatValue();
    if (auto* text = as<const String>(value))
        return text->floatValue();
    return std::nullopt;
}

std::optional<double> doubleValueOf(const Object* value)
{
    if (auto* number = as<const Number>(value))
        return number->doubleValue();
    if (auto* text = as<const String>(value))
        return text->doubleValue();
    return std::nullopt;
}
