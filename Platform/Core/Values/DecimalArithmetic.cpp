/*
 * Computes with decimals held as a sign, a 128-bit magnitude and a power-of-ten exponent.
 * Arithmetic spreads magnitudes into digit vectors, works out the result there without a size
 * limit, and hands it to `normalized`, which rounds once, brings the exponent into range and
 * throws when the value is too large. Parsing takes the same path but turns that throw into
 * `nullopt`. Comparison and the integral tests stay on the 128-bit integers, so they check digit
 * counts before they scale by a power of ten. The functions share no mutable state and need no
 * order of calls.
 */
#include "Platform/Core/Values/DecimalArithmetic.h"

#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace {

using Magnitude = DecimalValue::Magnitude;

// Decimal digits, least significant first, without leading zeros; zero has none. Intermediate
// results are exact in this form before they are rounded to a DecimalValue.
using Digits = std::vector<uint8_t>;

// Peels off the lowest digit each round, so 120 becomes {0, 2, 1}.
Digits digitsOf(Magnitude magnitude)
{
    Digits digits;
    for (; magnitude != 0; magnitude /= 10)
        digits.push_back(static_cast<uint8_t>(magnitude % 10));
    return digits;
}

// Takes at most 38 digits: 10^38 - 1 fits in 128 bits (2^128 is about 3.4 × 10^38), but a longer
// vector could wrap around without notice. `normalized` cuts the digits before calling it.
Magnitude magnitudeOf(const Digits& digits)
{
    Magnitude magnitude = 0;
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit)
        magnitude = magnitude * 10 + *digit;
    return magnitude;
}

// The exponent must not exceed 38, since 10^39 is past 128 bits; callers test the range first.
Magnitude powerOfTen(int exponent)
{
    Magnitude power = 1;
    for (int index = 0; index < exponent; ++index)
        power *= 10;
    return power;
}

// Zero counts 0 digits, which agrees with the empty vector that `digitsOf` gives for it.
int digitCount(Magnitude magnitude)
{
    int count = 0;
    for (; magnitude != 0; magnitude /= 10)
        ++count;
    return count;
}

// The most significant digit is at the back, so leading zeros are popped from there.
void trimLeadingZeros(Digits& digits)
{
    while (!digits.empty() && digits.back() == 0)
        digits.pop_back();
}

// Multiplies by 10^count.
void appendZeros(Digits& digits, size_t count)
{
    // Zero has to stay empty; zeros added to it would be leading zeros, and `compareDigits` would
    // take it for a longer, larger number.
    if (!digits.empty())
        digits.insert(digits.begin(), count, 0);
}

// Judging by length first is right only because neither side has leading zeros.
int compareDigits(const Digits& left, const Digits& right)
{
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    // Runs from the most significant digit down; decrementing inside the test ends the loop at
    // index 0 before the unsigned index can wrap.
    for (size_t index = left.size(); index-- > 0;) {
        if (left[index] != right[index])
            return left[index] < right[index] ? -1 : 1;
    }
    return 0;
}

Digits addDigits(const Digits& left, const Digits& right)
{
    Digits sum;
    int carry = 0;
    // A carry left after the last digits keeps the loop going for one more: 99 + 1 gives 0, 0 and
    // then 1.
    for (size_t index = 0; index < std::max(left.size(), right.size()) || carry; ++index) {
        int digit = carry + (index < left.size() ? left[index] : 0) + (index < right.size() ? right[index] : 0);
        sum.push_back(static_cast<uint8_t>(digit % 10));
        carry = digit / 10;
    }
    return sum;
}

// larger - smaller, where larger >= smaller.
Digits subtractDigits(const Digits& larger, const Digits& smaller)
{
    Digits difference;
    int borrow = 0;
    for (size_t index = 0; index < larger.size(); ++index) {
        // A negative digit borrows ten from the next place. In 1000 - 1 the three zeros each
        // become 9 and the top 1 becomes 0, a leading zero that has to be trimmed afterwards.
        int digit = larger[index] - borrow - (index < smaller.size() ? smaller[index] : 0);
        borrow = digit < 0;
        difference.push_back(static_cast<uint8_t>(digit + 10 * borrow));
    }
    trimLeadingZeros(difference);
    return difference;
}

Digits multiplyDigits(const Digits& left, const Digits& right)
{
    if (left.empty() || right.empty())
        return {};
    // Products are summed per column and carried only afterwards. With operands of up to 38 digits
    // a column holds at most 38 × 81 = 3078, far within `unsigned`. For 25 × 4 the columns are 20,
    // 8, 0, and carrying turns them into the digits 0, 0, 1, which is 100.
    std::vector<unsigned> columns(left.size() + right.size(), 0);
    for (size_t leftIndex = 0; leftIndex < left.size(); ++leftIndex) {
        for (size_t rightIndex = 0; rightIndex < right.size(); ++rightIndex)
            columns[leftIndex + rightIndex] += left[leftIndex] * right[rightIndex];
    }
    Digits product;
    unsigned carry = 0;
    // No carry can remain after the last column, because a product never has more digits than its
    // two factors together.
    for (unsigned column : columns) {
        unsigned value = column + carry;
        product.push_back(static_cast<uint8_t>(value % 10));
        carry = value / 10;
    }
    trimLeadingZeros(product);
    return product;
}

// Nines turn to zero and pass the one on, so 99 becomes 100. An empty vector becomes 1, which lets
// a value whose digits were all dropped still round up to one unit.
void incrementDigits(Digits& digits)
{
    for (auto& digit : digits) {
        if (digit < 9) {
            ++digit;
            return;
        }
        digit = 0;
    }
    digits.push_back(1);
}

// Whether dropping digits moves the kept ones one unit away from zero. `guard` is the first dropped
// digit, `sticky` whether any dropped digit after it is not zero.
bool roundsAwayFromZero(RoundingMode mode, bool negative, int guard, bool sticky, bool lastKeptIsOdd)
{
    // The first dropped digit and the sticky flag together place the dropped part exactly: none,
    // below half, half or above half. Dropping 50 gives guard 5 without sticky, a tie; dropping 51
    // sets sticky and is above half.
    bool inexact = guard != 0 || sticky;
    bool aboveHalf = guard > 5 || (guard == 5 && sticky);
    bool exactlyHalf = guard == 5 && !sticky;
    switch (mode) {
    case RoundingMode::HalfUp:
        // A tie moves up toward +infinity, which for a negative value means keeping the digits:
        // -2.5 gives -2.
        return aboveHalf || (exactlyHalf && !negative);
    case RoundingMode::HalfAwayFromZero:
        return guard >= 5;
    case RoundingMode::HalfEven:
        return aboveHalf || (exactlyHalf && lastKeptIsOdd);
    case RoundingMode::Down:
        return false;
    case RoundingMode::Up:
        return inexact;
    case RoundingMode::Floor:
        return inexact && negative;
    case RoundingMode::Ceiling:
        return inexact && !negative;
    }
    return false;
}

// Drops the lowest `count` digits and rounds what remains. `sticky` tells that the value had
// non-zero digits below the given ones.
void dropDigits(Digits& digits, size_t count, RoundingMode mode, bool negative, bool sticky = false)
{
    if (count == 0)
        return;
    int guard = 0;
    // Dropping 2 digits of 12345 takes 4 as the guard, sets sticky because of the 5, and keeps
    // 123.
    if (count <= digits.size()) {
        guard = digits[count - 1];
        sticky = sticky || std::any_of(digits.begin(), digits.begin() + (count - 1), [](uint8_t digit) { return digit != 0; });
        digits.erase(digits.begin(), digits.begin() + count);
    } else {
        // More places are dropped than there are digits, so the first dropped place is an implied
        // zero and the guard stays 0. Dropping 2 places of 7 leaves 0.07 of a unit: the half modes
        // give 0, `Up` gives 1.
        sticky = sticky || !digits.empty();
        digits.clear();
    }
    // Parity is read after the erase, when the front is the last kept digit; with nothing kept,
    // the zero counts as even.
    bool lastKeptIsOdd = !digits.empty() && digits.front() % 2 == 1;
    if (roundsAwayFromZero(mode, negative, guard, sticky, lastKeptIsOdd))
        incrementDigits(digits);
}

// The exact value digits × 10^exponent (plus a non-zero remainder below it when `sticky`) as a
// DecimalValue: rounded half away from zero to 38 digits and to the smallest exponent.
DecimalValue normalized(Digits digits, long long exponent, bool negative, bool sticky = false)
{
    // Has to come first, as the vector's size is used as the count of significant digits below.
    trimLeadingZeros(digits);
    // The larger of two needs: digits beyond 38, and places below the smallest exponent. Taking
    // both in one step avoids rounding twice. 50 × 10^-130 has an excess of 2 and becomes 1 ×
    // 10^-128. The sticky flag has an effect only when there is an excess.
    long long excess = std::max<long long>(
        static_cast<long long>(digits.size()) - DecimalValue::MaximumDigits, DecimalValue::MinimumExponent - exponent);
    if (excess > 0) {
        dropDigits(digits, static_cast<size_t>(excess), RoundingMode::HalfAwayFromZero, negative, sticky);
        exponent += excess;
        // Rounding up 38 nines carries into a 39th digit. The number is then a one followed by
        // zeros, so removing the lowest digit and raising the exponent loses nothing.
        if (digits.size() > DecimalValue::MaximumDigits) {
            digits.erase(digits.begin());
            ++exponent;
        }
    }
    // Zero, including a value that rounded to zero, never overflows: its exponent is clamped into
    // range and its sign is dropped.
    if (digits.empty()) {
        int clamped = static_cast<int>(std::clamp<long long>(exponent, DecimalValue::MinimumExponent, DecimalValue::MaximumExponent));
        return DecimalValue {0, clamped, false};
    }
    // An exponent that is too large may still fit by moving powers of ten into unused digits: 1 ×
    // 10^130 becomes 1000 × 10^127. Only when all 38 digits are used up is the value really too
    // large.
    while (exponent > DecimalValue::MaximumExponent && digits.size() < DecimalValue::MaximumDigits) {
        digits.insert(digits.begin(), 0);
        --exponent;
    }
    if (exponent > DecimalValue::MaximumExponent) {
        throw DecimalNumberOverflowException(
            "decimal result has " + std::to_string(digits.size()) + " digits and exponent " + std::to_string(exponent)
            + ", more than the largest decimal");
    }
    return DecimalValue {magnitudeOf(digits), static_cast<int>(exponent), negative};
}

// Zero is left without a sign, so that subtracting zero does not bring a negative zero into
// `addDecimals`.
DecimalValue negated(const DecimalValue& value)
{
    DecimalValue result = value;
    result.negative = !value.negative && !value.isZero();
    return result;
}

// The next quotient digit of long division: (remainder × 10 + digit) / divisor, leaving the new
// remainder. Both are below 10^38, so remainder × 10 could overflow 128 bits; it is accumulated
// modulo the divisor instead.
int nextQuotientDigit(Magnitude& remainder, Magnitude divisor, int digit)
{
    int quotient = 0;
    Magnitude accumulated = 0;
    // Requires remainder < divisor, which the previous call leaves behind. Each sum then stays
    // below 2 × 10^38 and fits in 128 bits. With remainder 3, divisor 4 and digit 0, the ten
    // additions subtract the divisor 7 times and leave 2, as 30 / 4 does.
    for (int step = 0; step < 10; ++step) {
        accumulated += remainder;
        if (accumulated >= divisor) {
            accumulated -= divisor;
            ++quotient;
        }
    }
    // A small divisor may fit into the added digit several times, hence a loop; the quotient as a
    // whole still stays at 9 or below.
    for (accumulated += digit; accumulated >= divisor; accumulated -= divisor)
        ++quotient;
    remainder = accumulated;
    return quotient;
}

// Exponents beyond this are far outside the decimal range either way; capping them keeps the
// arithmetic on the parsed exponent from overflowing.
constexpr long long ExponentCap = 100000;

// "<digits>e<exponent>", which the C++ library converts with correct rounding.
std::string scientificText(const DecimalValue& value)
{
    std::string text = value.negative ? "-" : "";
    Digits digits = digitsOf(value.magnitude);
    if (digits.empty())
        return text + "0";
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit)
        text += static_cast<char>('0' + *digit);
    return text + "e" + std::to_string(value.exponent);
}

// Digits below 2^53 times a power of ten up to 10^22 are two exact doubles, so their product or
// quotient is the correctly rounded value, the one reading the text gives; without the text.
std::optional<double> exactOperandsDouble(const DecimalValue& value)
{
    static constexpr double exactPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
        1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int largestExactPower = static_cast<int>(std::size(exactPowersOfTen)) - 1;
    if (value.magnitude >= (Magnitude(1) << 53) || value.exponent < -largestExactPower || value.exponent > largestExactPower)
        return std::nullopt;
    const auto digits = static_cast<double>(static_cast<uint64_t>(value.magnitude));
    // Negative exponents divide by the positive power, because 10^-2 and its like have no exact
    // double and multiplying would round twice.
    const double magnitude = value.exponent >= 0 ? digits * exactPowersOfTen[value.exponent] : digits / exactPowersOfTen[-value.exponent];
    return value.negative ? -magnitude : magnitude;
}

template <class T>
T parsedFloatingPoint(const DecimalValue& value)
{
    std::string text = scientificText(value);
    T result = 0;
    // `from_chars` leaves the result unset when the value is out of range, so the limit is chosen
    // by hand below. Decimals lie between about 10^-128 and 10^165, well inside the range of
    // `double`, so this concerns `float`.
    auto outcome = std::from_chars(text.data(), text.data() + text.size(), result);
    if (outcome.ec != std::errc::result_out_of_range)
        return result;
    // Beyond the type's range: infinity for large values, zero for tiny ones.
    bool large = digitCount(value.magnitude) + value.exponent > 0;
    // Digit count plus exponent is positive for values of at least 1: 1 × 10^39 gives 40 and
    // becomes infinity as a float, 1 × 10^-60 gives -59 and becomes zero.
    T limit = large ? std::numeric_limits<T>::infinity() : T(0);
    return value.negative ? -limit : limit;
}

} // namespace

// Reads sign, digits, fraction and exponent in one pass and fails on anything left over. Either
// side of the point may be empty, so ".5" and "5." are read while "." is not.
std::optional<DecimalValue> parseDecimal(std::string_view text)
{
    while (!text.empty() && isASCIIWhitespace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isASCIIWhitespace(text.back()))
        text.remove_suffix(1);

    size_t position = 0;
    auto atDigit = [&] { return position < text.size() && isASCIIDigit(text[position]); };
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';

    Digits mostSignificantFirst;
    long long exponent = 0;
    bool sawDigit = false;
    auto takeDigit = [&] {
        char character = text[position++];
        sawDigit = true;
        // Leading zeros are not stored but still count as digits seen, so "0" is valid, and "0.05"
        // stores only 5 with exponent -2.
        if (character != '0' || !mostSignificantFirst.empty())
            mostSignificantFirst.push_back(static_cast<uint8_t>(character - '0'));
    };
    while (atDigit())
        takeDigit();
    if (position < text.size() && text[position] == '.') {
        ++position;
        // Each fraction digit lowers the exponent, trailing zeros too: "1.50" becomes 150 × 10^-2
        // and keeps its scale.
        for (; atDigit(); --exponent)
            takeDigit();
    }
    if (!sawDigit)
        return std::nullopt;

    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        bool negativeExponent = false;
        if (position < text.size() && (text[position] == '+' || text[position] == '-'))
            negativeExponent = text[position++] == '-';
        // An exponent mark must be followed by a digit, so "1e" and "1e+" are unreadable.
        if (!atDigit())
            return std::nullopt;
        long long written = 0;
        // The cap is applied after every digit, so the multiplication by ten starts from 100000 at
        // most and cannot overflow, however long the exponent text is.
        for (; atDigit(); ++position)
            written = std::min(written * 10 + (text[position] - '0'), ExponentCap);
        // Adds to the places already counted in the fraction: "1.25e-3" has -2 - 3 = -5.
        exponent += negativeExponent ? -written : written;
    }
    if (position != text.size())
        return std::nullopt;

    Digits digits(mostSignificantFirst.rbegin(), mostSignificantFirst.rend());
    try {
        return normalized(std::move(digits), std::clamp(exponent, -ExponentCap, ExponentCap), negative);
    } catch (const DecimalNumberOverflowException&) {
        return std::nullopt;
    }
}

// Writes the digits first, then places zeros or the point according to the exponent.
std::string decimalText(const DecimalValue& value)
{
    Digits digits = digitsOf(value.magnitude);
    std::string text;
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit)
        text += static_cast<char>('0' + *digit);
    if (text.empty())
        text = "0";
    if (value.exponent >= 0) {
        // Zero with a positive exponent prints as "0", not as a row of zeros.
        if (!value.isZero())
            text.append(static_cast<size_t>(value.exponent), '0');
    } else {
        size_t fractionDigits = static_cast<size_t>(-value.exponent);
        // Pads so that at least one digit stands before the point: 1 × 10^-3 grows to "0001" and
        // then "0.001". Zero with exponent -2 comes out as "0.00".
        if (text.size() <= fractionDigits)
            text.insert(0, fractionDigits - text.size() + 1, '0');
        text.insert(text.size() - fractionDigits, 1, '.');
    }
    return value.negative ? "-" + text : text;
}

DecimalValue decimalFromMantissa(unsigned long long mantissa, int exponent, bool negative)
{
    // Every 64-bit mantissa fits the digits: only an exponent out of range needs normalizing.
    if (exponent >= DecimalValue::MinimumExponent && exponent <= DecimalValue::MaximumExponent)
        return DecimalValue {mantissa, exponent, negative && mantissa != 0};
    // Rounds when the exponent is too small, 15 × 10^-129 giving 2 × 10^-128, and throws when the
    // value is too large.
    return normalized(digitsOf(mantissa), exponent, negative);
}

DecimalValue decimalFromSigned(long long value)
{
    // Negating in unsigned arithmetic also works for the smallest `long long`, whose magnitude
    // does not fit the signed type.
    auto magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    return DecimalValue {magnitude, 0, value < 0};
}

DecimalValue decimalFromUnsigned(unsigned long long value) { return DecimalValue {value, 0, false}; }

std::optional<DecimalValue> decimalFromDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    constexpr double TwoToThe64 = 18446744073709551616.0;
    // Below 2^64 the conversion to `unsigned long long` is defined and exact. Negative zero
    // becomes plain zero, since -0.0 < 0 is false.
    if (value == std::trunc(value) && std::fabs(value) < TwoToThe64)
        return DecimalValue {static_cast<unsigned long long>(std::fabs(value)), 0, value < 0};
    // Large doubles such as 1e300 come back as `nullopt` from the parser, tiny ones such as 1e-200
    // as zero.
    return parseDecimal(shortestText(value));
}

double decimalToDouble(const DecimalValue& value)
{
    if (std::optional<double> exact = exactOperandsDouble(value))
        return *exact;
    return parsedFloatingPoint<double>(value);
}

// Converts straight from the decimal text; going through `double` would round twice and could end
// on a neighbouring float.
float decimalToFloat(const DecimalValue& value) { return parsedFloatingPoint<float>(value); }

__int128 decimalIntegralPart(const DecimalValue& value)
{
    Magnitude whole;
    if (value.exponent >= 0) {
        if (digitCount(value.magnitude) + value.exponent > DecimalValue::MaximumDigits)
            whole = powerOfTen(DecimalValue::MaximumDigits) - 1;
        else
            whole = value.magnitude * powerOfTen(value.exponent);
    } else {
        // With more than 38 fraction places the value is below 1, as the magnitude is below 10^38.
        // The test also keeps `powerOfTen` within 128 bits. The division truncates, so -1.5 gives
        // -1.
        whole = -value.exponent > DecimalValue::MaximumDigits ? 0 : value.magnitude / powerOfTen(-value.exponent);
    }
    // The whole part is at most 10^38 - 1, below 2^127, so the signed conversion and the negation
    // both fit.
    auto signedWhole = static_cast<__int128>(whole);
    return value.negative ? -signedWhole : signedWhole;
}

bool decimalIsIntegral(const DecimalValue& value)
{
    if (value.exponent >= 0 || value.isZero())
        return true;
    // 200 × 10^-2 is whole, 150 × 10^-2 is not. A non-zero magnitude below 10^38 cannot be a
    // multiple of a higher power of ten, so exponents under -38 answer false.
    return -value.exponent <= DecimalValue::MaximumDigits && value.magnitude % powerOfTen(-value.exponent) == 0;
}

int compareDecimals(const DecimalValue& left, const DecimalValue& right)
{
    // Zero has sign 0 whatever its exponent, so 0 and 0.00 are equal.
    auto signOf = [](const DecimalValue& value) { return value.isZero() ? 0 : value.negative ? -1 : 1; };
    int leftSign = signOf(left);
    int rightSign = signOf(right);
    if (leftSign != rightSign)
        return leftSign < rightSign ? -1 : 1;
    if (leftSign == 0)
        return 0;

    // Same sign: compare the magnitudes, first by the position of their leading digit.
    int leftDigits = digitCount(left.magnitude);
    int rightDigits = digitCount(right.magnitude);
    int order;
    // 950 × 10^-2 has its leading digit at 3 - 2 = 1 and 12 at 2 + 0 = 2, so 9.50 is smaller
    // without any scaling.
    if (leftDigits + left.exponent != rightDigits + right.exponent) {
        order = leftDigits + left.exponent < rightDigits + right.exponent ? -1 : 1;
    } else {
        // Aligning the one with the larger exponent cannot exceed the other's digit count.
        int exponent = std::min(left.exponent, right.exponent);
        // For 1.5 and 1.50 the smaller exponent is -2, so 15 is scaled to 150 and the two are
        // equal.
        Magnitude leftAligned = left.magnitude * powerOfTen(left.exponent - exponent);
        Magnitude rightAligned = right.magnitude * powerOfTen(right.exponent - exponent);
        order = leftAligned == rightAligned ? 0 : leftAligned < rightAligned ? -1 : 1;
    }
    // The order found is that of the magnitudes; a negative sign reverses it, so -3 comes before
    // -2.
    return leftSign * order;
}

DecimalValue addDecimals(const DecimalValue& left, const DecimalValue& right)
{
    // Both operands are brought to the smaller exponent: for 1.50 + 1 the 1 becomes 100 × 10^-2.
    // Exponents can lie 255 apart, which is why this is done on digit vectors and not in 128 bits.
    int exponent = std::min(left.exponent, right.exponent);
    Digits leftDigits = digitsOf(left.magnitude);
    Digits rightDigits = digitsOf(right.magnitude);
    appendZeros(leftDigits, static_cast<size_t>(left.exponent - exponent));
    appendZeros(rightDigits, static_cast<size_t>(right.exponent - exponent));
    if (left.negative == right.negative)
        return normalized(addDigits(leftDigits, rightDigits), exponent, left.negative);
    // With opposite signs the smaller magnitude is taken from the larger, as `subtractDigits`
    // requires, and the larger one gives the sign.
    int order = compareDigits(leftDigits, rightDigits);
    // Equal magnitudes cancel to a zero that keeps the scale: 1.50 - 1.50 is 0.00.
    if (order == 0)
        return normalized({}, exponent, false);
    if (order > 0)
        return normalized(subtractDigits(leftDigits, rightDigits), exponent, left.negative);
    return normalized(subtractDigits(rightDigits, leftDigits), exponent, right.negative);
}

DecimalValue subtractDecimals(const DecimalValue& left, const DecimalValue& right)
{
    return addDecimals(left, negated(right));
}

DecimalValue multiplyDecimals(const DecimalValue& left, const DecimalValue& right)
{
    Digits product = multiplyDigits(digitsOf(left.magnitude), digitsOf(right.magnitude));
    // The product may have 76 digits and is rounded only here. A zero product loses its sign in
    // `normalized`.
    return normalized(std::move(product), static_cast<long long>(left.exponent) + right.exponent, left.negative != right.negative);
}

DecimalValue divideDecimals(const DecimalValue& dividend, const DecimalValue& divisor)
{
    if (divisor.isZero())
        throw DecimalNumberDivideByZeroException("division of " + decimalText(dividend) + " by zero");
    long long exponent = static_cast<long long>(dividend.exponent) - divisor.exponent;
    bool negative = dividend.negative != divisor.negative;
    if (dividend.isZero())
        return normalized({}, exponent, false);

    // Long division: the dividend's digits first, then zeros (each lowering the exponent) until
    // the division comes out even or there is one digit more than a decimal keeps.
    Digits dividendDigits = digitsOf(dividend.magnitude);
    Digits quotientMostSignificantFirst;
    Magnitude remainder = 0;
    // For 1 / 4 the digit 1 gives quotient 0 and remainder 1; two added zeros give 2 and 5 and
    // lower the exponent to -2, hence 0.25. All of the dividend's digits are taken even if the
    // remainder reaches zero earlier, since they hold the quotient's place values.
    for (size_t taken = 0;; ++taken) {
        int digit = 0;
        if (taken < dividendDigits.size()) {
            digit = dividendDigits[dividendDigits.size() - 1 - taken];
        } else if (remainder == 0 || quotientMostSignificantFirst.size() > DecimalValue::MaximumDigits) {
            break;
        } else {
            --exponent;
        }
        int quotientDigit = nextQuotientDigit(remainder, divisor.magnitude, digit);
        // Leading zeros are left out so that the size counts significant digits; otherwise a large
        // divisor would use up the 39 digits too early.
        if (quotientDigit != 0 || !quotientMostSignificantFirst.empty())
            quotientMostSignificantFirst.push_back(static_cast<uint8_t>(quotientDigit));
    }
    Digits quotient(quotientMostSignificantFirst.rbegin(), quotientMostSignificantFirst.rend());
    // A remainder is left only when the loop stopped at 39 digits, so the sticky flag always comes
    // with at least one digit to drop.
    return normalized(std::move(quotient), exponent, negative, remainder != 0);
}

DecimalValue roundDecimal(const DecimalValue& value, int scale, RoundingMode mode)
{
    // Scale 2 means exponent -2, scale -1 means exponent 1. Widening before the negation keeps the
    // smallest `int` from overflowing.
    long long exponent = -static_cast<long long>(scale);
    if (value.exponent >= exponent)
        return value;
    Digits digits = digitsOf(value.magnitude);
    dropDigits(digits, static_cast<size_t>(exponent - value.exponent), mode, value.negative);
    // Does not round a second time: at least one place was dropped, so even with a carry there are
    // no more than 38 digits. It can still throw, when a very negative scale rounds a value up to
    // a power of ten that is too large.
    return normalized(std::move(digits), exponent, value.negative);
}
