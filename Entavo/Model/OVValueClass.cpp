/*
 * Maps the class names kept in models to enum values, and those to the platform's runtime classes,
 * so that a value can be checked against the class its model names. Unknown links the two steps:
 * an unrecognized name becomes Unknown, which has no platform class, and so no value passes the
 * check.
 */
#include "Entavo/Model/OVValueClass.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <array>
#include <utility>

namespace {

const Class* platformClassFor(OVValueClass valueClass)
{
    // There is no default case, so compilers that warn about unhandled enum values point here when
    // one is added.
    switch (valueClass) {
    case OVValueClass::String:
        return &String::staticClass();
    case OVValueClass::Number:
        return &Number::staticClass();
    case OVValueClass::DecimalNumber:
        return &DecimalNumber::staticClass();
    case OVValueClass::CalendarDate:
        return &Date::staticClass();
    case OVValueClass::Data:
        return &Data::staticClass();
    case OVValueClass::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

OVValueClass valueClassNamed(const String* valueClassName)
{
    // Built once, on the first call; the string objects are then reused for each comparison.
    static const std::array<std::pair<Ref<String>, OVValueClass>, 5> names {{
        {"NSString"_s, OVValueClass::String},
        {"NSNumber"_s, OVValueClass::Number},
        {"NSDecimalNumber"_s, OVValueClass::DecimalNumber},
        {"NSCalendarDate"_s, OVValueClass::CalendarDate},
        {"NSData"_s, OVValueClass::Data},
    }};
    if (!valueClassName)
        return OVValueClass::Unknown;
    for (const auto& [name, valueClass] : names) {
        if (name->isEqualToString(valueClassName))
            return valueClass;
    }
    return OVValueClass::Unknown;
}

bool isValueOfClass(const Object* value, OVValueClass valueClass)
{
    const Class* platformClass = platformClassFor(valueClass);
    // Subclasses pass, but not the other way round: a plain Number is no DecimalNumber.
    return value && platformClass && value->isKindOf(*platformClass);
}
