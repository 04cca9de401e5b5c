/*
 * Turns numbers into rounded numbers, clock times and padded texts. Money values end in
 * decimalWithDouble, which builds a decimal from whole hundredths, while the one- to three-digit
 * numbers share roundedToDigits and stay doubles. The float variants widen their argument and call
 * the double ones, and timeString only formats what clockTimeOfHours has split.
 */
#include "Baserik/Numbers/SRNumberExtension.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/DecimalNumber.h"

#include <climits>
#include <cmath>
#include <string>

namespace {

// A power of two is exact as a double, which the largest long long is not, so the range check
// compares against the true limit.
constexpr double TwoToThe63 = 9223372036854775808.0;

// The result is a binary double again, and the product is one too: 1.005 with scale 100 gives
// slightly less than 100.5 and so ends as 1.
Ref<Number> roundedToDigits(double value, double scale)
{
    return Number::numberWithDouble(std::round(value * scale) / scale);
}

double moneyStep(double value)
{
    if (value < 100000)
        return 1000;
    return value < 1000000 ? 10000 : 100000;
}

} // namespace

DEFINE_CATEGORY(Number, SRNumberExtension,
    c.keyAccessor("roundedValue", &roundedValue);
    c.keyAccessor("roundedMoneyValue", &roundedMoneyValue);
    c.keyAccessor("timeString", &timeString);
    c.keyAccessor("xmlRepresentation", static_cast<Ref<String> (*)(const Number&)>(&xmlRepresentation)););

Ref<DecimalNumber> decimalWithDouble(double value)
{
    double hundredths = std::floor(value * 100 + 0.5);
    // Beyond 64 bits (and for NaN and infinities) the double is whole already, or no number.
    if (!(hundredths >= -TwoToThe63 && hundredths < TwoToThe63))
        return DecimalNumber::decimalWithDouble(value);
    auto mantissa = static_cast<long long>(hundredths);
    // Negating in unsigned arithmetic also works for -2^63, whose magnitude does not fit a long
    // long. For -0.125 the hundredths are floor(-12) = -12, passed on as 12, exponent -2 and a
    // minus sign.
    unsigned long long magnitude = mantissa < 0 ? 0ULL - static_cast<unsigned long long>(mantissa) : mantissa;
    return DecimalNumber::decimalNumberWithMantissa(magnitude, -2, mantissa < 0);
}

Ref<DecimalNumber> decimalWithFloat(float value) { return decimalWithDouble(value); }

Ref<Number> tripleWithDouble(double value) { return roundedToDigits(value, 1000); }
Ref<Number> tripleWithFloat(float value) { return tripleWithDouble(value); }
Ref<Number> duoWithDouble(double value) { return roundedToDigits(value, 100); }
Ref<Number> duoWithFloat(float value) { return duoWithDouble(value); }
Ref<Number> singleWithDouble(double value) { return roundedToDigits(value, 10); }
Ref<Number> singleWithFloat(float value) { return singleWithDouble(value); }

Ref<Number> numberWithLongLongString(const String& text) { return Number::numberWithLongLong(text.longLongValue()); }

Ref<Number> roundedValue(const Number& self)
{
    double rounded = std::round(self.doubleValue());
    // NaN would pass both limit checks below and reach the cast, which is undefined for it.
    if (std::isnan(rounded))
        return Number::numberWithInt(0);
    // The limits are tested before the cast because converting an out-of-range double to int is
    // undefined; infinities end here too.
    if (rounded <= INT_MIN)
        return Number::numberWithInt(INT_MIN);
    if (rounded >= INT_MAX)
        return Number::numberWithInt(INT_MAX);
    return Number::numberWithInt(static_cast<int>(rounded));
}

Ref<DecimalNumber> roundedMoneyValue(const Number& self)
{
    double value = self.doubleValue();
    // The step follows from the value before rounding: 123456 uses 10000 and gives 120000, while
    // 99600 still uses 1000 and gives 100000.
    double step = moneyStep(value);
    return decimalWithDouble(std::round(value / step) * step);
}

ClockTime clockTimeOfHours(double hours)
{
    // About a hundred million years; keeps the seconds within 64 bits.
    constexpr double HourLimit = 1e12;
    if (!std::isfinite(hours) || std::fabs(hours) > HourLimit)
        return {};
    // 2.3 hours become 8280 seconds, then 138 minutes, then 2 and 18.
    long long seconds = std::llround(std::fabs(hours) * 3600);
    long long minutes = seconds / 60;
    // The sign is kept only if a whole minute remains, so -0.01 hours (36 seconds) does not show
    // as "-00:00".
    return ClockTime {hours < 0 && minutes > 0, minutes / 60, minutes % 60};
}

Ref<String> timeString(const Number& self)
{
    ClockTime time = clockTimeOfHours(self.doubleValue());
    return String::format("%s%02lld:%02lld", time.negative ? "-" : "", time.hours, time.minutes);
}

Ref<String> stringWithNumberOfBeforeCommaDigits(const Number& self, int before, int after)
{
    std::string text = self.description()->utf8();
    std::string sign;
    if (!text.empty() && text.front() == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    size_t point = text.find('.');
    if (point == std::string::npos) {
        // Adding a point to a whole number lets the steps below count the digits on both sides in
        // the same way.
        point = text.size();
        text += '.';
    }
    if (before >= 0 && point < static_cast<size_t>(before)) {
        text.insert(0, before - point, '0');
        point = before;
    }
    size_t fractionDigits = text.size() - point - 1;
    if (after >= 0 && fractionDigits < static_cast<size_t>(after))
        text.append(after - fractionDigits, '0');
    // This cuts and does not round: 5.129 with 1 and 2 has a width of 4 and gives "5.12".
    if (before >= 0 && after >= 0)
        text.resize(std::min(text.size(), static_cast<size_t>(before) + after + 1));
    return String::withUTF8(sign + text);
}

Ref<String> xmlRepresentation(const Number& self) { return self.stringValue(); }
