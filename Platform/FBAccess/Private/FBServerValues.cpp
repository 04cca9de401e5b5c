/*
 * Translates values between libpq's text form and the library's objects. columnValue picks a
 * conversion by the column's type number, leaving bit strings, byte strings and dates to helpers
 * of their own, while byteaLiteral goes the other way and writes bytes as SQL. The functions keep
 * no state between calls.
 */
#include "Platform/FBAccess/Private/FBServerValues.h"

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/TimeZone.h"
#include "Platform/FBAccess/FBNull.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fbaccess {
namespace {

// Type numbers of the server's catalog.
enum ServerType : unsigned {
    // These numbers are compared with what PQftype reports, so they must equal the server's own. A
    // type without an entry here comes out of columnValue as plain text.
    BoolType = 16,
    ByteaType = 17,
    Int8Type = 20,
    Int2Type = 21,
    Int4Type = 23,
    OidType = 26,
    Float4Type = 700,
    Float8Type = 701,
    DateType = 1082,
    TimestampType = 1114,
    TimestampZoneType = 1184,
    BitType = 1560,
    VarbitType = 1562,
    NumericType = 1700,
};

// Packs a text of 0 and 1 into bytes, highest bit first. "1010000011" gives A0 and C0: the ninth
// and tenth bits open a second byte, whose remaining six bits stay zero. The exact number of bits
// is not kept.
Ref<Data> bitsAsData(const char* bits)
{
    std::vector<uint8_t> bytes;
    int filled = 0;
    for (const char* bit = bits; *bit; ++bit) {
        if (filled % 8 == 0)
            bytes.push_back(0);
        if (*bit == '1')
            bytes.back() |= static_cast<uint8_t>(0x80 >> (filled % 8));
        ++filled;
    }
    return Data::withBytes(std::move(bytes));
}

Ref<Data> byteaAsData(const char* text)
{
    size_t length = 0;
    // libpq allocates this buffer, so it is released with PQfreemem. A null means the allocation
    // failed, and the answer is then empty data.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
    if (!bytes)
        return Data::data();
    auto data = Data::withBytes(bytes, length);
    PQfreemem(bytes);
    return data;
}

// "YYYY-MM-DD[ HH:MM:SS[.fraction]][+HH[:MM]]" in the zone (the offset when the text has one).
Ref<Object> dateFromText(const char* text, bool hasZone)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, consumed = 0;
    double second = 0;
    // %n stores how far the scan came without counting as a conversion, hence the comparison with
    // 3. Text that does not start with a date, such as "infinity", is answered as a string.
    if (std::sscanf(text, "%d-%d-%d%n", &year, &month, &day, &consumed) != 3)
        return String::withUTF8(text);
    const char* rest = text + consumed;
    int timeConsumed = 0;
    // A plain date has no time part; hour, minute and second then stay 0 and rest is not moved.
    if (std::sscanf(rest, " %d:%d:%lf%n", &hour, &minute, &second, &timeConsumed) == 3)
        rest += timeConsumed;
    int offsetSeconds = 0;
    if (hasZone && (*rest == '+' || *rest == '-')) {
        int offsetHours = 0, offsetMinutes = 0;
        std::sscanf(rest + 1, "%d:%d", &offsetHours, &offsetMinutes);
        // The scan starts behind the sign, so the sign is applied to the whole sum: "-03:30" gives
        // -(10800 + 1800) = -12600 seconds. For "+02" the minutes stay 0.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (*rest == '-' ? -1 : 1);
    }
    Ref<TimeZone> zone = hasZone ? TimeZone::timeZoneForSecondsFromGMT(offsetSeconds) : TimeZone::defaultTimeZone();
    int wholeSeconds = static_cast<int>(second);
    auto date = Date::dateWithYear(year, month, day, hour, minute, wholeSeconds, zone.get());
    double fraction = second - wholeSeconds;
    // The date is built from whole seconds, so a fraction such as the .25 of 30.25 is added
    // afterwards on the scale of seconds since 1970.
    if (fraction > 0)
        date = Date::dateWithTimeIntervalSince1970(date->timeIntervalSince1970() + fraction)->dateWithTimeZone(zone.get());
    return hasZone ? Ref<Object>(date->dateWithTimeZone(nullptr)) : Ref<Object>(date);
}

} // namespace

Ref<Object> columnValue(pg_result* result, int row, int column)
{
    // Must come first: PQgetvalue gives an empty string for NULL, which could not be told from an
    // empty text.
    if (PQgetisnull(result, row, column))
        return Ref<Object>(FBNull::null());
    const char* text = PQgetvalue(result, row, column);
    switch (PQftype(result, column)) {
    case BoolType:
        return Number::numberWithBool(text[0] == 't');
    case Int2Type:
    case Int4Type:
    case Int8Type:
    case OidType:
        return Number::numberWithLongLong(std::strtoll(text, nullptr, 10));
    case Float4Type:
    case Float8Type:
        return Number::numberWithDouble(std::strtod(text, nullptr));
    case NumericType:
        // Goes from text straight to a decimal number, since a detour through double would round
        // values such as 0.1.
        return DecimalNumber::decimalNumberWithString(*String::withUTF8(text));
    case ByteaType:
        return byteaAsData(text);
    case BitType:
    case VarbitType:
        return bitsAsData(text);
    case DateType:
    case TimestampType:
        return dateFromText(text, false);
    case TimestampZoneType:
        return dateFromText(text, true);
    default:
        return String::withUTF8(text);
    }
}

// The bytes 0A FF become '\x0aff'::bytea. Only hex digits stand between the quotes, so nothing
// needs escaping.
std::string byteaLiteral(const Data& data)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string literal = "'\\x";
    // Two digits for each byte, and 12 to cover the 11 characters around them.
    literal.reserve(data.length() * 2 + 12);
    for (uint8_t byte : data.span()) {
        literal += hexDigits[byte >> 4];
        literal += hexDigits[byte & 15];
    }
    return literal + "'::bytea";
}

} // namespace fbaccess
