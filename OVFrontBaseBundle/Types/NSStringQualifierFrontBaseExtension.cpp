/*
 * Converts the text of a literal into a value object, chosen by the internal type code of the
 * attribute's external type. The code comes from FrontBaseTypes, so the external type has to be a
 * bare name: "VARCHAR(40)" is not among the built-in names and gives nil, while
 * adaptExternalTypesOfModel turns it into "VARCHAR".
 */
#include "OVFrontBaseBundle/Types/NSStringQualifierFrontBaseExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Numbers/SRNumberExtension.h"
#include "Entavo/Model/OVAttribute.h"
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"

namespace {

// The text between two equal quote characters (double quote or "'") that enclose it; nil otherwise.
Ref<String> textBetweenQuotes(const String& literal)
{
    const std::u16string& characters = literal.characters();
    // The length test keeps front() off an empty text and rejects a lone quote, which would match
    // itself. Two quotes with nothing between them give an empty text, not nil, and doubled quotes
    // inside stay doubled.
    if (characters.size() < 2 || (characters.front() != u'"' && characters.front() != u'\'') || characters.back() != characters.front())
        return nullptr;
    return String::withCharacters(characters.substr(1, characters.size() - 2));
}

} // namespace

Ref<Object> valueForAttribute(const String& self, OVAttribute& attribute)
{
    using namespace FBInternalType;
    const int32_t type = attribute.externalType() ? FrontBaseTypes::internalTypeFor(*attribute.externalType()) : Unknown;
    switch (type) {
    case 0:
    case Integer:
    case SmallInteger:
    case TinyInteger:
        return Number::numberWithInt(self.intValue());
    case Boolean:
        // The comparison is case-sensitive, so "true" gives nil.
        if (self.isEqualToASCII("TRUE"))
            return Number::numberWithInt(1);
        if (self.isEqualToASCII("FALSE"))
            return Number::numberWithInt(0);
        return nullptr;
    case FBInternalType::Float:
    case Real:
        SRLog("Creating float value for %@", &self);
        return Number::numberWithFloat(self.floatValue());
    case FBInternalType::Double:
        SRLog("Creating double value for %@", &self);
        return Number::numberWithDouble(self.doubleValue());
    case Numeric:
    case Decimal:
        return decimalWithFloat(self.floatValue());
    case Character:
    case VaryingCharacter:
        return textBetweenQuotes(self);
    // Qualified because the class Date is visible here too and the plain name would be ambiguous.
    case FBInternalType::Date:
        return Date::dateWithStringCalendarFormat(self, *"%Y-%m-%d"_s);
    case Time:
    case TimeWithTimeZone:
        return Date::dateWithStringCalendarFormat(self, *"%H:%M:%S"_s);
    case Timestamp:
        return Date::dateWithStringCalendarFormat(self, *"%Y-%m-%d %H:%M:%S"_s);
    // Bits, intervals, large objects, TIMESTAMP WITH TIME ZONE and an attribute without an
    // external type end here.
    default:
        return nullptr;
    }
}

DEFINE_CATEGORY(String, NSStringQualifierFrontBaseExtension, c.method("valueForAttribute:", &valueForAttribute););
