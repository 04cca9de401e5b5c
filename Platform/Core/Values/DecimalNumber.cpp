/*
 * Makes decimal values usable as `Number` objects. The factories parse or convert their input and
 * wrap the result, with a shared not-a-number object standing for input that has no decimal value.
 * Arithmetic runs through `combinedWith`, which passes not-a-number on and otherwise applies a
 * function from DecimalArithmetic.h, whose overflow and zero-divisor exceptions reach the caller.
 * Comparison and hashing have to be changed together, because numbers that compare equal must hash
 * alike, whatever their scale or numeric type.
 */
#include "Platform/Core/Values/DecimalNumber.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ObjectBlock.h"

#include <cmath>
#include <limits>

namespace {

// The cast needs the enumerators to have the values -1, 0 and 1 that `compareDecimals` returns.
ComparisonResult resultOf(int order) { return static_cast<ComparisonResult>(order); }

// Tells which getter reads an integer unchanged: an unsigned value of 2^63 or more would turn
// negative through `longLongValue`.
bool isUnsignedType(TypeCode type)
{
    return type == TypeCode::UnsignedChar || type == TypeCode::UnsignedShort || type == TypeCode::UnsignedInt
        || type == TypeCode::UnsignedLongLong;
}

} // namespace

DEFINE_CLASS(DecimalNumber, Number);

// The base receives the nearest double, while `value_` keeps all digits and is what the methods
// here calculate with.
DecimalNumber::DecimalNumber(const DecimalValue& value)
    : Number(TypeCode::Double, decimalToDouble(value))
    , value_(value)
{
}

// `value_` is given no meaningful number here, so methods have to test `notANumber_` before they
// use it.
DecimalNumber::DecimalNumber()
    : Number(TypeCode::Double, std::numeric_limits<double>::quiet_NaN())
    , notANumber_(true)
{
}

Ref<DecimalNumber> DecimalNumber::withValue(const DecimalValue& value) { return adopt(new DecimalNumber(value)); }

// Unreadable text and values beyond the largest decimal both give not-a-number; nothing is thrown
// for them.
Ref<DecimalNumber> DecimalNumber::decimalNumberWithString(const String& text)
{
    auto value = parseDecimal(text.utf8());
    return value ? withValue(*value) : notANumber();
}

Ref<DecimalNumber> DecimalNumber::decimalNumberWithMantissa(unsigned long long mantissa, int exponent, bool negative)
{
    return withValue(decimalFromMantissa(mantissa, exponent, negative));
}

Ref<DecimalNumber> DecimalNumber::decimalNumberWithMantissa(unsigned long long mantissa, int exponent, bool negative, ObjectBlock* block)
{
    // Without a block, or when the block has no room left, the number is made on the heap as
    // usual.
    void* room = block ? block->roomFor<DecimalNumber>() : nullptr;
    return room ? block->adopt(new (room) DecimalNumber(decimalFromMantissa(mantissa, exponent, negative)))
                : decimalNumberWithMantissa(mantissa, exponent, negative);
}

// Infinities, NaN and doubles too large for a decimal become not-a-number.
Ref<DecimalNumber> DecimalNumber::decimalWithDouble(double value)
{
    auto decimal = decimalFromDouble(value);
    return decimal ? withValue(*decimal) : notANumber();
}

// Shared decimals live for the whole process: each keeps its creator's reference.
Ref<DecimalNumber> DecimalNumber::zero()
{
    // The static is initialized once, on the first call, even when several threads make that call
    // together.
    static DecimalNumber* const number = new DecimalNumber(DecimalValue {});
    return Ref<DecimalNumber>(number);
}

Ref<DecimalNumber> DecimalNumber::one()
{
    static DecimalNumber* const number = new DecimalNumber(DecimalValue {1, 0, false});
    return Ref<DecimalNumber>(number);
}

Ref<DecimalNumber> DecimalNumber::notANumber()
{
    static DecimalNumber* const number = new DecimalNumber();
    return Ref<DecimalNumber>(number);
}

template <class Operation>
Ref<DecimalNumber> DecimalNumber::combinedWith(const DecimalNumber& other, Operation operation) const
{
    // Tested before the operation runs, so not-a-number divided by zero is not-a-number, while 5
    // divided by zero throws.
    if (notANumber_ || other.notANumber_)
        return notANumber();
    return withValue(operation(value_, other.value_));
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByAdding(const DecimalNumber& other) const
{
    return combinedWith(other, addDecimals);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberBySubtracting(const DecimalNumber& other) const
{
    return combinedWith(other, subtractDecimals);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByMultiplyingBy(const DecimalNumber& other) const
{
    return combinedWith(other, multiplyDecimals);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByDividingBy(const DecimalNumber& other) const
{
    return combinedWith(other, divideDecimals);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByRoundingToScale(int scale, RoundingMode mode) const
{
    if (notANumber_)
        return notANumber();
    return withValue(roundDecimal(value_, scale, mode));
}

// Drops the fraction and then limits the result to the range of T instead of wrapping: 2.9 gives
// 2, -5 as `unsigned` gives 0, and 10^30 as `int` gives the largest `int`. Not-a-number gives 0.
template <class T>
T DecimalNumber::integerValue() const
{
    if (notANumber_)
        return 0;
    __int128 whole = decimalIntegralPart(value_);
    // Compared as 128-bit integers, which hold the limits of every T used here, so the final cast
    // cannot change the value.
    if (whole < static_cast<__int128>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (whole > static_cast<__int128>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(whole);
}

// Tests the decimal itself and not its integral part, so 0.3 is true although `intValue` gives 0.
bool DecimalNumber::boolValue() const { return !notANumber_ && !value_.isZero(); }
char DecimalNumber::charValue() const { return integerValue<char>(); }
short DecimalNumber::shortValue() const { return integerValue<short>(); }
int DecimalNumber::intValue() const { return integerValue<int>(); }
unsigned DecimalNumber::unsignedIntValue() const { return integerValue<unsigned>(); }
long long DecimalNumber::longLongValue() const { return integerValue<long long>(); }
unsigned long long DecimalNumber::unsignedLongLongValue() const { return integerValue<unsigned long long>(); }

float DecimalNumber::floatValue() const
{
    return notANumber_ ? std::numeric_limits<float>::quiet_NaN() : decimalToFloat(value_);
}

double DecimalNumber::doubleValue() const
{
    return notANumber_ ? std::numeric_limits<double>::quiet_NaN() : decimalToDouble(value_);
}

Ref<String> DecimalNumber::stringValue() const
{
    return String::withUTF8(notANumber_ ? "NaN" : decimalText(value_));
}

// Not-a-number sorts before every number and equals itself, as with doubles.
ComparisonResult DecimalNumber::compare(const Number& other) const
{
    if (auto* decimal = dynamic_cast<const DecimalNumber*>(&other)) {
        // Subtracting the flags gives -1 when only this one is not-a-number, 1 when only the other
        // is, and 0 when both are.
        if (notANumber_ || decimal->notANumber_)
            return resultOf(static_cast<int>(!notANumber_) - static_cast<int>(!decimal->notANumber_));
        return resultOf(compareDecimals(value_, decimal->value_));
    }
    if (other.isFloatingPoint())
        return compareWithDouble(other.doubleValue());
    // The other number is an integer from here on, so it cannot be not-a-number itself.
    if (notANumber_)
        return ComparisonResult::Ascending;
    // Integers of up to 64 bits convert exactly, so no rounding can make two different numbers
    // look equal.
    DecimalValue otherValue = isUnsignedType(other.objCType()) ? decimalFromUnsigned(other.unsignedLongLongValue())
                                                               : decimalFromSigned(other.longLongValue());
    return resultOf(compareDecimals(value_, otherValue));
}

// A decimal equals a double when it equals the double's decimal value (decimalWithDouble). The
// doubles decide first where they differ: rounding to double keeps the order.
ComparisonResult DecimalNumber::compareWithDouble(double value) const
{
    if (notANumber_ || std::isnan(value))
        return resultOf(static_cast<int>(!notANumber_) - static_cast<int>(!std::isnan(value)));
    // An infinite argument is settled here too, because a decimal's double is always finite.
    double own = doubleValue();
    if (own != value)
        return own < value ? ComparisonResult::Ascending : ComparisonResult::Descending;
    // Several decimals share one double: 0.10000000000000000001 rounds to the same double as 0.1
    // but compares greater, because the double converts to exactly 0.1.
    auto converted = decimalFromDouble(value);
    // Reached only next to the largest decimal, whose nearest double, 1e165, is already too large
    // to convert. The double is then the one farther from zero, so its sign decides.
    if (!converted)
        return value > 0 ? ComparisonResult::Ascending : ComparisonResult::Descending;
    return resultOf(compareDecimals(value_, *converted));
}

// Consistent with Number::hash for every value a decimal can equal: whole values hash as the
// integer, others as the double (a decimal equal to a double converts back to exactly it).
size_t DecimalNumber::hash() const
{
    if (notANumber_)
        return hashOfValue(std::numeric_limits<double>::quiet_NaN());
    // 2 and 2.00 both take this path and hash as the integer 2.
    if (decimalIsIntegral(value_)) {
        __int128 whole = decimalIntegralPart(value_);
        if (whole >= std::numeric_limits<long long>::min() && whole <= std::numeric_limits<long long>::max())
            return hashOfValue(static_cast<long long>(whole));
        // Covers 2^63 up to 2^64 - 1, which only the unsigned type can hold.
        if (whole > 0 && whole <= static_cast<__int128>(std::numeric_limits<unsigned long long>::max()))
            return hashOfValue(static_cast<unsigned long long>(whole));
    }
    // Fractions and larger whole values end here. The correctly rounded double depends on the
    // value alone, so 0.1 and 0.10 hash alike.
    return hashOfValue(decimalToDouble(value_));
}
