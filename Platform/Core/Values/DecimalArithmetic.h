#pragma once

// Exact decimal arithmetic on plain values, behind DecimalNumber.

#include "Platform/Core/Runtime/Exception.h"

#include <optional>
#include <string>
#include <string_view>

enum class RoundingMode {
    HalfUp, // ties toward +infinity: 2.5 → 3, -2.5 → -2
    HalfAwayFromZero, // 2.5 → 3, -2.5 → -3
    HalfEven, // 2.5 → 2, 3.5 → 4
    Down, // toward zero
    Up, // away from zero
    Floor, // toward -infinity
    Ceiling, // toward +infinity
};

DECLARE_EXCEPTION(DecimalNumberDivideByZeroException);
DECLARE_EXCEPTION(DecimalNumberOverflowException);

// A finite decimal: magnitude × 10^exponent with at most 38 digits in the magnitude and the
// exponent within [-128, 127]. Trailing zeros of the magnitude are kept; they are the value's scale
// (1.50 is 150 × 10^-2). Zero is never negative.
struct DecimalValue {
    using Magnitude = unsigned __int128;
    static constexpr int MaximumDigits = 38;
    static constexpr int MinimumExponent = -128;
    static constexpr int MaximumExponent = 127;

    Magnitude magnitude = 0;
    int exponent = 0;
    bool negative = false;

    bool isZero() const noexcept { return magnitude == 0; }
};

// Plain ("-12.50") or exponent ("1.25e-3") form with "." as separator, blanks around allowed;
// nullopt when unreadable or beyond the largest decimal. Digits beyond 38 are rounded half away
// from zero, values below the smallest exponent round to it.
std::optional<DecimalValue> parseDecimal(std::string_view text);
// Plain text without exponent, keeping the scale: "1.50", "-0.001", "1200".
std::string decimalText(const DecimalValue& value);

// mantissa × 10^exponent, rounded like a result. Raises DecimalNumberOverflowException beyond the
// largest decimal.
DecimalValue decimalFromMantissa(unsigned long long mantissa, int exponent, bool negative);
DecimalValue decimalFromSigned(long long value);
DecimalValue decimalFromUnsigned(unsigned long long value);
// Whole doubles below 2^64 exactly, others by their shortest round-trip text (0.1 gives 0.1);
// nullopt for infinities, NaN and doubles beyond the largest decimal.
std::optional<DecimalValue> decimalFromDouble(double value);
// Correctly rounded.
double decimalToDouble(const DecimalValue& value);
float decimalToFloat(const DecimalValue& value);
// The integral part (rounded toward zero), saturated at ±(10^38 - 1).
__int128 decimalIntegralPart(const DecimalValue& value);
bool decimalIsIntegral(const DecimalValue& value);

// -1, 0 or 1 by value; the scale does not count (1.5 equals 1.50).
int compareDecimals(const DecimalValue& left, const DecimalValue& right);

// Exact results keep the scale (1.50 + 1 = 2.50, 1.5 × 2.0 = 3.00) and are rounded half away from
// zero to 38 digits when longer. Results beyond the largest decimal raise
// DecimalNumberOverflowException.
DecimalValue addDecimals(const DecimalValue& left, const DecimalValue& right);
DecimalValue subtractDecimals(const DecimalValue& left, const DecimalValue& right);
DecimalValue multiplyDecimals(const DecimalValue& left, const DecimalValue& right);
// An exact quotient takes the scale left's minus right's scale where its digits allow
// (6.00 / 2 = 3.00, 1 / 4 = 0.25); others are rounded half away from zero to 38 digits.
// Raises DecimalNumberDivideByZeroException for a zero divisor.
DecimalValue divideDecimals(const DecimalValue& dividend, const DecimalValue& divisor);
// Rounded to at most `scale` fraction digits (a negative scale rounds to tens, hundreds, ...);
// a value with fewer fraction digits is returned unchanged.
DecimalValue roundDecimal(const DecimalValue& value, int scale, RoundingMode mode);
