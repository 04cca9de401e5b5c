/*
 * Converts or refuses the value of a condition by matching the name of the attribute's value class
 * against fixed lists. Numbers are tried first, then texts, dates and data; a value that no branch
 * converts or refuses comes back unchanged. Texts become numbers through numberReadFromText, whose
 * nil leads to the exception of refuseValue.
 */
#include "Entavo/SQL/OVSQLValues.h"

#include "Entavo/Model/OVAttribute.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalArithmetic.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

[[noreturn]] void refuseValue(Object* value, const OVAttribute& attribute, const char* expected)
{
    throw InvalidArgumentException("The attribute " + descriptionOf(attribute.name().get())->utf8() + " of the condition is compared with "
        + descriptionOf(value)->utf8() + ", which is no " + expected + ".");
}

bool valueClassIs(const OVAttribute& attribute, std::initializer_list<const char*> names)
{
    const Ref<String>& valueClass = attribute.valueClassName();
    // An attribute without a value class matches no list, so its values pass unconverted.
    if (!valueClass)
        return false;
    for (const char* name : names)
        if (valueClass->isEqualToASCII(name))
            return true;
    return false;
}

} // namespace

Ref<Number> numberReadFromText(const String& text, bool decimal)
{
    std::string digits = text.utf8();
    // Checked first because strtoll and strtod stop at the first character they cannot read:
    // "12abc" would give 12.
    if (!parseDecimal(digits))
        return nullptr;
    if (decimal)
        return DecimalNumber::decimalNumberWithString(text);
    if (digits.find_first_of(".eE") == std::string::npos) {
        // strtoll sets errno on overflow but does not clear it on success. 9223372036854775808
        // overflows and goes on to strtod.
        errno = 0;
        long long integer = std::strtoll(digits.c_str(), nullptr, 10);
        if (errno == 0)
            return Number::numberWithLongLong(integer);
    }
    double floating = std::strtod(digits.c_str(), nullptr);
    // "1e999" overflows to infinity and gives nil.
    return std::isfinite(floating) ? Number::numberWithDouble(floating) : nullptr;
}

Ref<Object> valueInClassOfAttribute(Object* value, const OVAttribute& attribute)
{
    if (!value || Null::isNull(value))
        return Ref<Object>(value);
    if (valueClassIs(attribute, {"NSNumber", "NSDecimalNumber"})) {
        // A plain Number stays as it is even for "NSDecimalNumber"; only texts are converted.
        if (as<Number>(value))
            return Ref<Object>(value);
        auto* text = as<String>(value);
        // A value that is neither number nor text gives nil here and is refused like an unreadable
        // text.
        auto number = text ? numberReadFromText(*text, valueClassIs(attribute, {"NSDecimalNumber"})) : nullptr;
        if (!number)
            refuseValue(value, attribute, "number");
        return number;
    }
    if (valueClassIs(attribute, {"NSString", "NSMutableString"})) {
        if (as<String>(value))
            return Ref<Object>(value);
        if (as<Number>(value))
            return descriptionOf(value);
        refuseValue(value, attribute, "text");
    }
    if (valueClassIs(attribute, {"NSCalendarDate", "NSDate"}) && !as<Date>(value))
        refuseValue(value, attribute, "date");
    if (valueClassIs(attribute, {"NSData"}) && !as<Data>(value))
        refuseValue(value, attribute, "data");
    return Ref<Object>(value);
}
