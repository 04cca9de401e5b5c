/*
 * Writes calendar fields as text and reads text back, both directed by a format of percent
 * conversions. Writing is a single pass over the format. Reading has two stages: a
 * CalendarTextReader moves forward through the text while readConversion collects raw numbers in
 * ReadValues, and checkedFields then tests the ranges and computes the fields. The check waits for
 * the end because one value can depend on a later one, as an hour does on the "PM" after it.
 */
#include "Platform/Core/Values/CalendarFormat.h"

#include "Platform/Core/Values/CharacterClasses.h"

#include <array>
#include <cstdlib>
#include <fmt/format.h>

namespace {

constexpr std::array<std::string_view, 12> MonthNames = {"January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> WeekdayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string_view abbreviated(std::string_view name) { return name.substr(0, 3); }

// Changes ASCII letters alone, so matching does not depend on the process locale.
char lowercase(char character) { return character >= 'A' && character <= 'Z' ? static_cast<char>(character + 32) : character; }

std::string offsetText(int secondsFromGMT)
{
    // The sign is set aside first, so the division works on a positive count: -12600 seconds
    // become 210 minutes and print as "-0330". Seconds short of a whole minute are dropped.
    int minutes = std::abs(secondsFromGMT) / 60;
    return fmt::format("{}{:02d}{:02d}", secondsFromGMT < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

// Reads a text against a format, field by field.
class CalendarTextReader {
public:
    explicit CalendarTextReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }

    void skipBlanks()
    {
        while (position_ < text_.size() && isASCIIWhitespace(text_[position_]))
            ++position_;
    }

    bool readCharacter(char expected)
    {
        // Nothing is consumed on a mismatch, so callers can try another character or treat this
        // one as optional.
        if (position_ >= text_.size() || text_[position_] != expected)
            return false;
        ++position_;
        return true;
    }

    // One to maxDigits digits.
    std::optional<int> readNumber(size_t maxDigits)
    {
        size_t start = position_;
        int value = 0;
        // Stopping at maxDigits lets fields stand without separators: "20240305" splits into 2024,
        // 03 and 05 under "%Y%m%d". The small limits used here also keep the value within an int.
        while (position_ < text_.size() && position_ - start < maxDigits && isASCIIDigit(text_[position_]))
            value = value * 10 + (text_[position_++] - '0');
        if (position_ == start)
            return std::nullopt;
        return value;
    }

    // The index of the name (full or abbreviated, any letter case) the text continues with.
    template <size_t Count>
    std::optional<int> readName(const std::array<std::string_view, Count>& names)
    {
        // Full names go first, because "Mar" would also match the beginning of "March" and leave
        // "ch" unread.
        for (bool full : {true, false}) {
            for (size_t index = 0; index < Count; ++index) {
                if (readWord(full ? names[index] : abbreviated(names[index])))
                    return static_cast<int>(index);
            }
        }
        return std::nullopt;
    }

    bool readWord(std::string_view word)
    {
        // The position never passes the end of the text, so this subtraction cannot wrap.
        if (text_.size() - position_ < word.size())
            return false;
        for (size_t index = 0; index < word.size(); ++index) {
            if (lowercase(text_[position_ + index]) != lowercase(word[index]))
                return false;
        }
        position_ += word.size();
        return true;
    }

    // "+0100" or "+01:00".
    std::optional<int> readOffset()
    {
        // A sign is required, and hours and minutes need exactly two digits each. "-03:30" gives
        // (3 * 60 + 30) * 60 = 12600, returned as -12600.
        bool negative = readCharacter('-');
        if (!negative && !readCharacter('+'))
            return std::nullopt;
        size_t start = position_;
        auto hours = readNumber(2);
        if (!hours || position_ - start != 2)
            return std::nullopt;
        readCharacter(':');
        start = position_;
        auto minutes = readNumber(2);
        if (!minutes || position_ - start != 2 || *minutes > 59)
            return std::nullopt;
        int seconds = (*hours * 60 + *minutes) * 60;
        return negative ? -seconds : seconds;
    }

    // A zone name such as "Europe/Berlin", "UTC" or "GMT+01:00".
    std::string readZoneName()
    {
        // Takes the longest stretch of name characters without checking that such a zone exists.
        // An empty result means that none was found.
        size_t start = position_;
        auto isNameCharacter = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isASCIIDigit(c) || c == '/' || c == '_' || c == '+'
                || c == '-' || c == ':';
        };
        while (position_ < text_.size() && isNameCharacter(text_[position_]))
            ++position_;
        return std::string(text_.substr(start, position_ - start));
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

// What the conversions of a format read, before it is checked and turned into fields.
struct ReadValues {
    // Fields that the format does not mention keep these defaults, midnight on 1 January 1970.
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::optional<int> dayOfYear;
    // Set when the format gives a month or a day; a day of the year is then ignored.
    bool monthOrDayRead = false;
    bool twelveHourClock = false;
    std::optional<bool> afternoon;
    std::optional<int> secondsFromGMT;
    std::string timeZoneName;
};

// Reads what one conversion stands for. False means the text does not fit, and parseCalendarText
// then gives up, so values may be left partly filled.
bool readConversion(CalendarTextReader& reader, char conversion, ReadValues& values)
{
    auto readInto = [&](int& target, size_t maxDigits) {
        auto number = reader.readNumber(maxDigits);
        if (number)
            target = *number;
        return number.has_value();
    };
    switch (conversion) {
    case 'Y':
        return readInto(values.year, 4);
    case 'y':
        if (!readInto(values.year, 2))
            return false;
        // Two digits below 69 belong to the 2000s: 68 becomes 2068 and 69 becomes 1969.
        values.year += values.year < 69 ? 2000 : 1900;
        return true;
    case 'm':
        values.monthOrDayRead = true;
        return readInto(values.month, 2);
    case 'b':
    case 'B':
        if (auto month = reader.readName(MonthNames)) {
            values.month = *month + 1;
            values.monthOrDayRead = true;
            return true;
        }
        return false;
    case 'e':
        // Accepts one blank before the day, as in a day padded to two columns, and goes on as for
        // "d".
        reader.readCharacter(' ');
        [[fallthrough]];
    case 'd':
        values.monthOrDayRead = true;
        return readInto(values.day, 2);
    case 'j': {
        int dayOfYear = 0;
        if (!readInto(dayOfYear, 3))
            return false;
        values.dayOfYear = dayOfYear;
        return true;
    }
    case 'H':
        return readInto(values.hour, 2);
    case 'I':
        values.twelveHourClock = true;
        return readInto(values.hour, 2);
    case 'p':
        if (reader.readWord("AM"))
            values.afternoon = false;
        else if (reader.readWord("PM"))
            values.afternoon = true;
        return values.afternoon.has_value();
    case 'M':
        return readInto(values.minute, 2);
    case 'S':
        return readInto(values.second, 2);
    case 'F':
        // The digits are a count of milliseconds, not a decimal fraction: "5" means 5 and "500"
        // half a second.
        return readInto(values.millisecond, 3);
    case 'a':
    case 'A':
        // The weekday must be a known name, but it is not compared with the date.
        return reader.readName(WeekdayNames).has_value();
    case 'z':
        values.secondsFromGMT = reader.readOffset();
        return values.secondsFromGMT.has_value();
    case 'Z':
        values.timeZoneName = reader.readZoneName();
        return !values.timeZoneName.empty();
    case '%':
        return reader.readCharacter('%');
    default:
        // An unknown conversion must stand literally in the text, percent sign included, just as
        // formatCalendarFields writes it.
        return reader.readCharacter('%') && reader.readCharacter(conversion);
    }
}

std::optional<CalendarFields> checkedFields(ReadValues& values)
{
    if (values.twelveHourClock) {
        if (values.hour < 1 || values.hour > 12)
            return std::nullopt;
        // Twelve becomes 0 before the afternoon is added, so 12 AM gives 0, 12 PM gives 12 and 3
        // PM gives 15. Without AM or PM the hour counts as morning.
        values.hour %= 12;
        if (values.afternoon.value_or(false))
            values.hour += 12;
    }
    if (values.dayOfYear && !values.monthOrDayRead) {
        int daysInYear = isLeapYear(values.year) ? 366 : 365;
        if (*values.dayOfYear < 1 || *values.dayOfYear > daysInYear)
            return std::nullopt;
        // Passes the day of the year as a day of January and relies on the day count running on
        // into later months. Day 60 of a leap year is 31 + 29, so 29 February.
        auto date = calendarFieldsOfLocalTime((daysSince1970(values.year, 1, *values.dayOfYear)) * 86400000LL);
        values.month = date.month;
        values.day = date.day;
    }
    // The month is tested before daysInMonth uses it. Hours, minutes and seconds need no lower
    // bound, since readNumber accepts no sign.
    if (values.month < 1 || values.month > 12 || values.day < 1 || values.day > daysInMonth(values.year, values.month)
        || values.hour > 23 || values.minute > 59 || values.second > 59) {
        return std::nullopt;
    }
    long long days = daysSince1970(values.year, values.month, values.day);
    long long milliseconds = ((values.hour * 60LL + values.minute) * 60 + values.second) * 1000 + values.millisecond;
    // Going through a millisecond count also yields the fields that depend on the date, such as
    // dayOfWeek and dayOfYear.
    return calendarFieldsOfLocalTime(days * 86400000LL + milliseconds);
}

} // namespace

std::string formatCalendarFields(
    std::string_view format, const CalendarFields& fields, int secondsFromGMT, std::string_view timeZoneName)
{
    std::string text;
    for (size_t index = 0; index < format.size(); ++index) {
        // A percent sign at the very end has no conversion after it and is written as it stands.
        if (format[index] != '%' || index + 1 == format.size()) {
            text += format[index];
            continue;
        }
        char conversion = format[++index];
        switch (conversion) {
        case 'Y':
            text += fmt::format("{:04d}", fields.year);
            break;
        case 'y':
            // The remainder of a negative year is negative, so 100 is added before reducing again:
            // year -5 gives 95.
            text += fmt::format("{:02d}", (fields.year % 100 + 100) % 100);
            break;
        case 'm':
            text += fmt::format("{:02d}", fields.month);
            break;
        case 'b':
            // The caller must supply a month from 1 to 12, as the table is indexed without a
            // check.
            text += abbreviated(MonthNames[fields.month - 1]);
            break;
        case 'B':
            text += MonthNames[fields.month - 1];
            break;
        case 'd':
            text += fmt::format("{:02d}", fields.day);
            break;
        case 'e':
            text += std::to_string(fields.day);
            break;
        case 'j':
            text += fmt::format("{:03d}", fields.dayOfYear);
            break;
        case 'H':
            text += fmt::format("{:02d}", fields.hour);
            break;
        case 'I':
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            text += fmt::format("{:02d}", fields.hour % 12 == 0 ? 12 : fields.hour % 12);
            break;
        case 'p':
            text += fields.hour < 12 ? "AM" : "PM";
            break;
        case 'M':
            text += fmt::format("{:02d}", fields.minute);
            break;
        case 'S':
            text += fmt::format("{:02d}", fields.second);
            break;
        case 'F':
            text += fmt::format("{:03d}", fields.millisecond);
            break;
        case 'a':
            // Counts from 0 for Sunday to 6 for Saturday.
            text += abbreviated(WeekdayNames[fields.dayOfWeek]);
            break;
        case 'A':
            text += WeekdayNames[fields.dayOfWeek];
            break;
        case 'z':
            text += offsetText(secondsFromGMT);
            break;
        case 'Z':
            text += timeZoneName;
            break;
        case '%':
            text += '%';
            break;
        default:
            text += '%';
            text += conversion;
            break;
        }
    }
    return text;
}

std::optional<ParsedCalendarText> parseCalendarText(std::string_view text, std::string_view format)
{
    CalendarTextReader reader(text);
    ReadValues values;
    reader.skipBlanks();
    for (size_t index = 0; index < format.size(); ++index) {
        char character = format[index];
        // Whitespace in the format matches any amount of whitespace in the text, including none.
        if (isASCIIWhitespace(character)) {
            reader.skipBlanks();
        } else if (character != '%' || index + 1 == format.size()) {
            if (!reader.readCharacter(character))
                return std::nullopt;
        } else if (!readConversion(reader, format[++index], values)) {
            return std::nullopt;
        }
    }
    reader.skipBlanks();
    // Blanks may follow the last field, but other leftover text makes the whole reading fail.
    if (!reader.atEnd())
        return std::nullopt;
    auto fields = checkedFields(values);
    if (!fields)
        return std::nullopt;
    // The fields stay in the local time the text states. The offset and zone name are passed along
    // unapplied, and are empty when the format has no conversion for them.
    return ParsedCalendarText {*fields, values.secondsFromGMT, values.timeZoneName};
}
