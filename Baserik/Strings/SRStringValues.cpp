/*
 * Reads numbers, bytes, dates and rectangles out of texts, and writes rectangles back into one.
 * Decimal texts are first brought to one notation and then parsed as a double. Hexadecimal texts
 * share one digit loop whose -1 for a bad character is turned by most callers into their own
 * failure value. The functions keep no state, so they can be called in any order.
 */
#include "Baserik/Strings/SRStringValues.h"

#include "Baserik/Numbers/SRNumberExtension.h"

#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>

namespace {

// The value of the hexadecimal digits, or -1 when a character is no such digit.
long long hexNumberValue(std::u16string_view digits, HexDigitCase digitCase)
{
    // The sum is unsigned because overflow then wraps instead of being undefined; past 16 digits
    // only the low 64 bits remain. "1F" gives 1 * 16 + 15 = 31.
    unsigned long long value = 0;
    for (char16_t character : digits) {
        int digit = hexDigitValue(character, digitCase);
        if (digit < 0)
            return -1;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<long long>(value);
}

// Turns either decimal notation into the one the C library reads: "1.234,56" and "1,234.56"
// both into "1234.56", "7,5" into "7.5".
std::u16string digitsWithDecimalPoint(std::u16string text)
{
    size_t firstComma = text.find(u',');
    size_t firstPoint = text.find(u'.');
    // A lone point is taken as the decimal point, so "1.234" stays 1.234 and does not become 1234.
    if (firstComma == std::u16string::npos)
        return text;
    // Whichever separator comes first is the one for thousands. In "1,234.56" the comma at 1
    // precedes the point at 5, so the commas go and the point stays.
    if (firstPoint != std::u16string::npos && firstComma < firstPoint) {
        std::erase(text, u',');
        return text;
    }
    // The points must go before the commas become points, or the new decimal point would be erased
    // with them. A text with commas only, such as "1,234", reads as 1.234.
    if (firstPoint != std::u16string::npos)
        std::erase(text, u'.');
    std::replace(text.begin(), text.end(), u',', u'.');
    return text;
}

double valueWithEitherDecimalSeparator(const String& text)
{
    return String::withCharacters(digitsWithDecimalPoint(text.characters()))->doubleValue();
}

} // namespace

Ref<Number> numberFromStringDecimal(const String& self, bool decimal)
{
    double value = valueWithEitherDecimalSeparator(self);
    if (decimal)
        return ::decimalWithDouble(value);
    return Number::numberWithDouble(value);
}

Ref<Number> numberFromString(const String& self)
{
    return numberFromStringDecimal(self, false);
}

Ref<DecimalNumber> decimalNumberFromString(const String& self)
{
    return ::decimalWithDouble(valueWithEitherDecimalSeparator(self));
}

float hoursFromTimeString(const String& self)
{
    if (self.characters().find(u':') == std::u16string::npos)
        return 0;
    Ref<Array> parts = self.componentsSeparatedByString(*String::withCharacter(u':'));
    // "1:30:36" gives 1 + 30/60 + 36/3600 = 1.51 hours. Parts after the third are ignored, which
    // also keeps the index inside this table.
    constexpr double partsPerHour[] = {1, 60, 3600};
    double hours = 0;
    for (size_t index = 0; index < std::min<size_t>(parts->count(), 3); ++index)
        hours += static_cast<String*>(parts->objectAtIndex(index))->doubleValue() / partsPerHour[index];
    return static_cast<float>(hours);
}

int32_t integerFromHexRepresentation(const String& self)
{
    // Only the low 32 bits are kept, so eight digits with the top bit set come out negative:
    // "FFFFFFFE" gives -2.
    return static_cast<int32_t>(hexNumberValue(self.characters(), HexDigitCase::Either));
}

uint8_t charFromHexRepresentation(const String& self)
{
    if (self.length() != 2)
        return 0;
    // The lower bound turns the -1 for a bad digit into 0; the cast alone would make it 255.
    return static_cast<uint8_t>(std::max(0LL, hexNumberValue(self.characters(), HexDigitCase::UpperOnly)));
}

char16_t unicharFromHexRepresentation(const String& self)
{
    // Upper-casing lets one prefix test and the upper-case digit loop serve both cases. The view
    // below points into this string, which therefore has to stay alive until the end.
    Ref<String> uppercase = self.uppercaseString();
    std::u16string_view digits = uppercase->characters();
    if (digits.starts_with(u"0X"))
        digits.remove_prefix(2);
    // The length is checked after the prefix is gone, so "0x20AC" and "20AC" both pass with four
    // digits.
    if (digits.size() != 4)
        return 0;
    return static_cast<char16_t>(std::max(0LL, hexNumberValue(digits, HexDigitCase::UpperOnly)));
}

Ref<Data> dataFromHexRepresentation(const String& self)
{
    std::u16string_view text = self.characters();
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // Testing index + 1 avoids subtracting from a size of zero. An empty text thus gives empty
    // data, not nil.
    for (size_t index = 0; index + 1 < text.size(); index += 2) {
        long long byte = hexNumberValue(text.substr(index, 2), HexDigitCase::UpperOnly);
        if (byte < 0)
            return nullptr;
        bytes.push_back(static_cast<uint8_t>(byte));
    }
    return Data::withBytes(std::move(bytes));
}

Ref<Data> dataFromXMLRepresentation(const String& self)
{
    return dataFromHexRepresentation(self);
}

Ref<Date> dateFromXMLRepresentation(const String& self)
{
    return Date::dateWithStringCalendarFormat(self, *"%Y-%m-%d %H:%M:%S %z"_s);
}

Ref<Number> numberFromXMLRepresentation(const String& self)
{
    return Number::numberWithDouble(self.doubleValue());
}

Ref<String> stringFromRect(const Rect& rect)
{
    // The casts cut towards zero, so 10.7 is written as 10 and -1.5 as -1; a rectangle with
    // fractions does not survive the round trip.
    return String::format("%lld_%lld_%lld_%lld", static_cast<long long>(rect.origin.x), static_cast<long long>(rect.origin.y),
        static_cast<long long>(rect.size.width), static_cast<long long>(rect.size.height));
}

Rect rectFromString(const String& self)
{
    Ref<Array> parts = self.componentsSeparatedByString(*String::withCharacter(u'_'));
    if (parts->count() != 4)
        return Rect {};
    auto part = [&](size_t index) { return static_cast<String*>(parts->objectAtIndex(index))->doubleValue(); };
    return makeRect(part(0), part(1), part(2), part(3));
}
