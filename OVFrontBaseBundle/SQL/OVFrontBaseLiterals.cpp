// Values written as SQL literals of the FrontBase dialect, by the internal type of the attribute's
// external type.

#include "OVFrontBaseBundle/SQL/OVFrontBaseSQLExpression.h"

#include "Baserik/Formatters/FBNumberFormatter.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/Model/OVAttribute.h"
#include "Entavo/SQL/OVSQLValues.h"
#include "OVFrontBaseBundle/SQL/OVFrontBaseClientObjects.h"
#include "OVFrontBaseBundle/Types/FrontBaseTypes.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A number, or a text of digits read as one: no other text reaches a statement where the dialect
// writes numbers without quotes.
Ref<Number> fbNumberValue(Object* value, const OVAttribute& attribute, int32_t type)
{
    using namespace FBInternalType;
    // A value that is neither a number nor a text leaves this nil and ends in the exception below.
    Ref<Number> number(as<Number>(value));
    if (auto* text = as<String>(value))
        number = numberReadFromText(*text, type == Numeric || type == FBInternalType::Decimal);
    // The decimal class is asked for its own not-a-number; isfinite then stops infinities and
    // floating-point NaN. Either would be written as a bare word where the statement expects
    // digits.
    auto* decimal = as<DecimalNumber>(number.get());
    if (number && !(decimal && decimal->isNotANumber()) && std::isfinite(number->doubleValue()))
        return number;
    throw InvalidArgumentException("The value " + descriptionOf(value)->utf8() + " of the attribute " + descriptionOf(attribute.name().get())->utf8()
        + " (" + descriptionOf(attribute.externalType().get())->utf8() + ") is no number.");
}

// The handle a large object was stored under ("@" and digits), the only other form it reaches a
// statement in than a quoted text.
Ref<String> fbLargeObjectHandle(Object* value, const OVAttribute& attribute)
{
    // Only a handle object is asked for its text; for anything else the empty string fails the
    // test below.
    auto text = isFBBlobHandle(value) ? descriptionOf(value) : nullptr;
    const std::u16string characters = text ? text->characters() : std::u16string();
    // The size is tested first, which keeps front() valid on an empty text and refuses a lone "@".
    // "@12" passes, "@1a" does not. The handle goes into the statement without quotes, so nothing
    // but digits may follow the "@".
    bool isHandle = characters.size() > 1 && characters.front() == u'@'
        && std::all_of(characters.begin() + 1, characters.end(), [](char16_t character) { return character >= u'0' && character <= u'9'; });
    if (isHandle)
        return text;
    throw InvalidArgumentException("The value of the large-object attribute " + descriptionOf(attribute.name().get())->utf8()
        + " is neither a text nor the handle of a stored large object: " + descriptionOf(value)->utf8());
}

// Answers a reference to the value itself, not a copy, so it must not outlive the value. typeName
// only serves the message.
const Date& fbDateValue(Object* value, const char* typeName)
{
    if (auto* date = as<Date>(value))
        return *date;
    throw InternalInconsistencyException(std::string("Unsupported internal type for ") + typeName + ".");
}

template <class... Arguments>
Ref<String> fbPrintf(const char* format, Arguments... arguments)
{
    // snprintf cuts whatever exceeds 159 bytes, so a format used here has to stay below that. The
    // arguments must match the format exactly, as the compiler cannot check them through the
    // template.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, arguments...);
    return String::withUTF8(buffer);
}

// The value counts months, and a fraction of a month is dropped. The sign stands before the
// quotes, so the split works on the absolute value: -14 gives 1 year and 2 months, written
// INTERVAL -'1-02' YEAR TO MONTH.
Ref<String> fbIntervalYearToMonth(double value)
{
    double months = std::fabs(value);
    double years = std::floor(months / 12);
    int remaining = static_cast<int>(months - 12 * years);
    if (remaining >= 12) {
        remaining -= 12;
        years += 1;
    }
    return fbPrintf(value < 0 ? "INTERVAL -'%0d-%02d' YEAR TO MONTH" : "INTERVAL '%0d-%02d' YEAR TO MONTH", static_cast<int>(years), remaining);
}

// The seconds split into days, hours, minutes and seconds with `precision` fraction digits,
// rounded half up and carried upward; the days written with `width` digits (2 for none).
Ref<String> fbIntervalDayToSecond(double value, int precision, int width)
{
    // The same width pads the days and is declared in DAY(n), so the default has to be set before
    // either is written.
    if (width == 0)
        width = 2;
    const double scale = std::pow(10.0, precision);
    double seconds = std::fabs(value);
    // Each unit is taken off before the next is worked out. 93784.5 with precision 2 and width 0
    // gives 1 day, 2 hours, 3 minutes and 4.5 seconds, written INTERVAL '01 02:03:04.50' DAY(2) TO
    // SECOND(2).
    double days = std::floor(seconds / 86400);
    seconds -= 86400 * days;
    double hours = std::floor(seconds / 3600);
    seconds -= 3600 * hours;
    double minutes = std::floor(seconds / 60);
    // Rounding is done once, on the seconds counted in the smallest fraction unit; whole seconds
    // and fraction are both cut from that number and so cannot disagree. 4.5 seconds at precision
    // 2 are 450 units: 4 whole seconds and a fraction of 50.
    double units = std::floor((seconds - 60 * minutes) * scale + 0.5);
    double wholeSeconds = std::floor(units / scale);
    double fraction = std::trunc(units - scale * wholeSeconds);
    if (fraction >= scale) {
        fraction -= scale;
        wholeSeconds += 1;
    }
    // Rounding can fill up a minute, and the carry has to run from seconds to days in this order.
    // 86399.6 at precision 0 splits into 23:59 and 59.6 seconds, rounds to 60 seconds, then
    // becomes 60 minutes, 24 hours and at last 1 day 00:00:00.
    if (wholeSeconds >= 60) {
        wholeSeconds -= 60;
        minutes += 1;
    }
    if (minutes >= 60) {
        minutes -= 60;
        hours += 1;
    }
    if (hours >= 24) {
        hours -= 24;
        days += 1;
    }
    const char* sign = value < 0 ? "-" : "";
    // The fraction is padded with leading zeros to the precision, so 5 units at precision 2 read
    // ".05". Without fraction digits the point has to go too, hence the second format.
    if (precision > 0)
        return fbPrintf("INTERVAL %s'%0*d %02d:%02d:%02d.%0*d' DAY(%d) TO SECOND(%d)", sign, width, static_cast<int>(days),
            static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(wholeSeconds), precision, static_cast<int>(fraction), width,
            precision);
    return fbPrintf("INTERVAL %s'%0*d %02d:%02d:%02d' DAY(%d) TO SECOND(0)", sign, width, static_cast<int>(days), static_cast<int>(hours),
        static_cast<int>(minutes), static_cast<int>(wholeSeconds), width);
}

Ref<String> fbFloatLiteral(Number& number)
{
    // The description is kept as it is unless it holds an exponent. Then the formatter writes the
    // number anew, and a comma in its answer becomes a point, since a comma would split the
    // literal in a list of values.
    auto text = descriptionOf(&number);
    if (text->characters().find(u'e') == std::u16string::npos)
        return text;
    return FBNumberFormatter::stringForNumber(&number, 8)->stringByReplacingOccurrencesOfString(*","_s, *"."_s);
}

Ref<String> fbTimestampLiteral(const Date& date, bool withZone)
{
    if (!withZone)
        return fbPrintf("TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d'", date.yearOfCommonEra(), date.monthOfYear(), date.dayOfMonth(),
            date.hourOfDay(), date.minuteOfHour(), date.secondOfMinute());
    // The offset is the one the date's own zone has at that moment, so summer time counts. The
    // sign is written apart from the hours: -1800 seconds give "-00:30", where hours of 0 alone
    // would lose it; -12600 give "-03:30".
    int offset = date.timeZone()->secondsFromGMTForDate(date.timeIntervalSince1970());
    int minutes = std::abs(offset) / 60;
    return fbPrintf("TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d%c%02d:%02d'", date.yearOfCommonEra(), date.monthOfYear(), date.dayOfMonth(),
        date.hourOfDay(), date.minuteOfHour(), date.secondOfMinute(), offset >= 0 ? '+' : '-', minutes / 60, minutes % 60);
}

const String& fbSharpS()
{
    // Held by a static, so the reference answered stays valid between calls.
    static const Ref<String> sharpS = String::withCharacter(u'\u00DF');
    return *sharpS;
}

} // namespace

// Nulls are settled before the attribute is looked at, so a null may come without one, while any
// other value needs it. The internal type then decides the form, and a value that does not fit its
// type raises instead of being written, except for booleans and character texts, which have their
// own fallbacks.
Ref<String> OVFrontBaseSQLExpression::formatValue(Object* value, OVAttribute* attribute)
{
    using namespace FBInternalType;
    if (isFBNull(value))
        return "NULL"_s;
    if (!value || Null::isNull(value))
        return OVSQLExpression::formatValue(value, attribute);
    if (!attribute)
        throw InternalInconsistencyException("formatValue:" + descriptionOf(value)->utf8() + " forAttribute: attribute == nil");
    const Ref<String>& externalType = attribute->externalType();
    const int32_t type = externalType ? FrontBaseTypes::internalTypeFor(*externalType) : Unknown;
    // Refuses whatever lies outside 0 to Last before the switch, because its default case takes
    // every remaining type for a number.
    if (type < 0 || type > Last) {
        SRLog("attribute %@ externalType %@ internalType %d", attribute->name(), externalType, type);
        throw InternalInconsistencyException("Unsupported external type " + descriptionOf(externalType.get())->utf8());
    }
    switch (type) {
    case Boolean: {
        auto* number = as<Number>(value);
        // 0 is FALSE and 1 is TRUE; any other number, and any value that is no number (the text
        // "1" too), becomes UNKNOWN through the -1.
        long long flag = number ? number->longLongValue() : -1;
        return flag == 0 ? "FALSE"_s : flag == 1 ? "TRUE"_s : "UNKNOWN"_s;
    }
    case FBInternalType::Float:
    case Real:
    case FBInternalType::Double:
        return fbFloatLiteral(*fbNumberValue(value, *attribute, type));
    case Character:
    case VaryingCharacter:
        return formatStringValue(value, *attribute);
    case Bits:
    case VaryingBits:
        if (auto* data = as<Data>(value))
            return formatBit(*data);
        throw InternalInconsistencyException("Unsupported value for a bit string: " + descriptionOf(value)->utf8());
    case FBInternalType::Date: {
        // The leading "::" picks the value class; the using directive above brings in an internal
        // type of the same name.
        const ::Date& date = fbDateValue(value, "DATE");
        return fbPrintf("DATE '%04d-%02d-%02d'", date.yearOfCommonEra(), date.monthOfYear(), date.dayOfMonth());
    }
    case Time: {
        const ::Date& date = fbDateValue(value, "TIME");
        return fbPrintf("TIME '%02d:%02d:%02d'", date.hourOfDay(), date.minuteOfHour(), date.secondOfMinute());
    }
    case TimeWithTimeZone: {
        const ::Date& date = fbDateValue(value, "TIME");
        return fbPrintf("TIME '%02d:%02d:%02d+02:00'", date.hourOfDay(), date.minuteOfHour(), date.secondOfMinute());
    }
    case Timestamp:
        return fbTimestampLiteral(fbDateValue(value, "TIMESTAMP"), false);
    case TimestampWithTimeZone:
        return fbTimestampLiteral(fbDateValue(value, "TIMESTAMP"), true);
    case IntervalYearToMonth:
        return fbIntervalYearToMonth(fbNumberValue(value, *attribute, type)->doubleValue());
    case IntervalDayToSecond:
        // For this type the attribute's precision is the number of fraction digits and its width
        // the number of day digits.
        return fbIntervalDayToSecond(fbNumberValue(value, *attribute, type)->doubleValue(), attribute->precision(), static_cast<int>(attribute->width()));
    case CharacterLargeObject:
    case BinaryLargeObject:
        // A large object is on the server by now: its handle's text stands for it.
        if (as<String>(value))
            return formatStringValue(value, *attribute);
        // What is not a text has to be a stored handle; other values raise.
        return fbLargeObjectHandle(value, *attribute);
    default:
        // The number's own description goes out unquoted, which is why fbNumberValue comes first.
        // An internal type added without a case of its own lands here.
        return descriptionOf(fbNumberValue(value, *attribute, type).get());
    }
}

// The order matters: the text is cut to the width first, then escaped, then quoted. Cutting after
// escaping could split an escape such as "#39;" and would count its characters against the width.
Ref<String> OVFrontBaseSQLExpression::formatStringValue(Object* value, const OVAttribute& attribute)
{
    if (!value)
        throw InternalInconsistencyException("String should not be nil!");
    Ref<String> text(as<String>(value));
    if (!text) {
        SRLog("Hopla, formatStringValue: attribute: %@ was called with %@ %@ argument. We work around the problem but this should be "
              "addressed",
            attribute.name(), value, String::withUTF8(value->className()));
        // A value of another class is written by its description and goes through the same
        // cutting, escaping and quoting as a text.
        text = descriptionOf(value);
    }
    // The width is the text's, before escaping, in UTF-8 bytes: as many characters go as there are
    // bytes too many, and a character of two code units goes whole. The server's column has room
    // for the escapes.
    const size_t width = attribute.width();
    const size_t bytes = text->utf8().size();
    // A width of 0 sets no limit. "Müller" has 6 characters and 7 bytes; with a width of 6 one
    // byte is too many, so 5 characters are kept: "Mülle", which is 6 bytes.
    if (width > 0 && bytes > width) {
        size_t excess = bytes - width;
        // The lengths are unsigned: without this test an excess larger than the text would wrap
        // round to a huge count.
        size_t kept = text->length() > excess ? text->length() - excess : 0;
        // A high surrogate at the end has lost its second half to the cut and goes as well.
        if (kept > 0 && text->characters()[kept - 1] >= 0xD800 && text->characters()[kept - 1] < 0xDC00)
            --kept;
        text = String::withCharacters(text->characters().substr(0, kept));
    }
    const Ref<String>& externalType = attribute.externalType();
    // Large objects keep their characters; other texts are stored with the escapes in them.
    const bool largeObject = externalType && (externalType->isEqualToASCII("CLOB") || externalType->isEqualToASCII("BLOB"));
    if (!largeObject)
        text = escapedStoredText(*text);
    // Only logged; the text is still written as a quoted literal.
    if (text->length() > 0 && text->characters().front() == u'@')
        SRLog("ATTENTION: This could be a FrontBase7 blob handle: %@", text);
    // Every text is quoted: a large object's "'" is doubled, so no value can end its literal.
    return sqlLiteralForString(*text);
}

Ref<String> OVFrontBaseSQLExpression::escapedStoredText(const String& text)
{
    // The column then holds the escapes themselves: Straße "A" is stored as Stra#DF;e #34;A#34;.
    // No replacement contains a character that another one looks for, so their order does not
    // matter.
    return text.stringByReplacingOccurrencesOfString(*"'"_s, *"#39;"_s)
        ->stringByReplacingOccurrencesOfString(*"\""_s, *"#34;"_s)
        ->stringByReplacingOccurrencesOfString(fbSharpS(), *"#DF;"_s);
}

Ref<String> OVFrontBaseSQLExpression::formatBit(const Data& data)
{
    // Two hexadecimal digits for each byte, the high half first: the bytes 10 and 255 give
    // X'0AFF'. Empty data gives X''.
    static constexpr char digits[] = "0123456789ABCDEF";
    std::u16string literal = u"X'";
    for (uint8_t byte : data.span()) {
        literal += static_cast<char16_t>(digits[byte >> 4]);
        literal += static_cast<char16_t>(digits[byte & 0x0F]);
    }
    literal += u'\'';
    return String::withCharacters(std::move(literal));
}
