/*
 * Wraps the C number types in one object and converts, prints, compares and hashes them. The type
 * code decides which of signed_, unsigned_ and double_ holds the value, and the methods branch on
 * that kind. Comparison between kinds is exact, without rounding integers to doubles, and hashing
 * follows it so that equal numbers hash alike. Decimal operands are passed to DecimalNumber for
 * comparison.
 */
#include "Platform/Core/Values/Number.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ObjectBlock.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/NumberText.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum class Kind { Signed, Unsigned, Floating };

Kind kindOf(TypeCode type)
{
    switch (type) {
    case TypeCode::Float:
    case TypeCode::Double:
        return Kind::Floating;
    case TypeCode::UnsignedChar:
    case TypeCode::UnsignedShort:
    case TypeCode::UnsignedInt:
    case TypeCode::UnsignedLongLong:
        return Kind::Unsigned;
    // Bool, Char, Short, Int and LongLong arrive here and share the signed field.
    default:
        return Kind::Signed;
    }
}

// Powers of two are exact as doubles, whereas the largest long long and unsigned long long are
// not, so range tests use these as exclusive upper bounds.
constexpr double TwoToThe63 = 9223372036854775808.0;
constexpr double TwoToThe64 = 18446744073709551616.0;

template <class T>
ComparisonResult compareValues(T left, T right)
{
    if (left < right)
        return ComparisonResult::Ascending;
    return left > right ? ComparisonResult::Descending : ComparisonResult::Same;
}

// Relies on Ascending and Descending being opposite numbers and Same being zero.
ComparisonResult reversed(ComparisonResult result) { return static_cast<ComparisonResult>(-static_cast<int>(result)); }

// Not-a-number sorts before every number and equals itself, so that ordering and equality stay
// consistent for sorting and hashing.
ComparisonResult compareDoubles(double left, double right)
{
    // Compares "is a number" flags: NaN against 3 is false against true, hence Ascending, and two
    // NaNs are Same.
    if (std::isnan(left) || std::isnan(right))
        return compareValues(!std::isnan(left), !std::isnan(right));
    return compareValues(left, right);
}

// Exact comparisons of an integer with a double: the double's integral part is compared as an
// integer (it is exact within the integer's range), then its fraction decides.
ComparisonResult compareSignedWithDouble(long long integer, double value)
{
    if (std::isnan(value))
        return ComparisonResult::Descending;
    // The range tests come before the cast, which is undefined for values that do not fit. -2^63
    // itself passes, as it is the smallest long long.
    if (value >= TwoToThe63)
        return ComparisonResult::Ascending;
    if (value < -TwoToThe63)
        return ComparisonResult::Descending;
    double integral = std::trunc(value);
    // 9007199254740993 against the double 9007199254740992 is Descending here; turning the integer
    // into a double would round the difference away.
    if (auto result = compareValues(integer, static_cast<long long>(integral)); result != ComparisonResult::Same)
        return result;
    // Truncation goes toward zero, so the fraction carries the sign of the value: 3 against 3.5
    // gives 0 against 0.5, Ascending, and -3 against -3.5 gives 0 against -0.5, Descending.
    return compareValues(0.0, value - integral);
}

ComparisonResult compareUnsignedWithDouble(unsigned long long integer, double value)
{
    // Every unsigned integer is above NaN and above any negative value, and the cast below needs a
    // value that is not negative.
    if (std::isnan(value) || value < 0)
        return ComparisonResult::Descending;
    if (value >= TwoToThe64)
        return ComparisonResult::Ascending;
    double integral = std::trunc(value);
    if (auto result = compareValues(integer, static_cast<unsigned long long>(integral)); result != ComparisonResult::Same)
        return result;
    return compareValues(0.0, value - integral);
}

ComparisonResult compareSignedWithUnsigned(long long left, unsigned long long right)
{
    // Settled before the cast, which would turn -1 into the largest unsigned value.
    if (left < 0)
        return ComparisonResult::Ascending;
    return compareValues(static_cast<unsigned long long>(left), right);
}

// Conversion of a double to another C type: integers saturate at their limits, NaN gives 0.
template <class T>
T convertDouble(double value)
{
    // Taken apart from the integers, where the lower limit would turn -1.0 into false.
    if constexpr (std::is_same_v<T, bool>) {
        return value != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(value);
    } else {
        if (std::isnan(value))
            return 0;
        // Out-of-range values must not reach the cast: 40000.0 becomes 32767 as a short and -1.0
        // becomes 0 as an unsigned. The limits are included because the largest long long rounds
        // up to 2^63 as a double, and that value no longer fits.
        if (value <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(value);
    }
}

// Spreads close values over all bits. The shifts with exclusive-or and the odd multipliers can
// each be undone, so different 64-bit inputs stay different until the final cast to size_t.
size_t mixBits(unsigned long long bits)
{
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    bits *= 0xc4ceb9fe1a85ec53ULL;
    bits ^= bits >> 33;
    return static_cast<size_t>(bits);
}

} // namespace

DEFINE_CLASS(Number, Object,
    c.keyAccessor("intValue", &Number::intValue);
    c.keyAccessor("doubleValue", &Number::doubleValue);
    c.keyAccessor("floatValue", &Number::floatValue);
    c.keyAccessor("boolValue", &Number::boolValue);
    c.keyAccessor("longLongValue", &Number::longLongValue);
    c.keyAccessor("unsignedIntValue", &Number::unsignedIntValue);
    c.keyAccessor("stringValue", &Number::stringValue);
    c.keyAccessor("description", &Number::description););

Ref<Number> Number::numberWithBool(bool value) { return adopt(new Number(TypeCode::Bool, static_cast<long long>(value))); }
Ref<Number> Number::numberWithChar(char value) { return adopt(new Number(TypeCode::Char, static_cast<long long>(value))); }
Ref<Number> Number::numberWithShort(short value) { return adopt(new Number(TypeCode::Short, static_cast<long long>(value))); }
Ref<Number> Number::numberWithInt(int value) { return adopt(new Number(TypeCode::Int, static_cast<long long>(value))); }
Ref<Number> Number::numberWithLongLong(long long value) { return adopt(new Number(TypeCode::LongLong, value)); }
// Widening to double is exact; the Float code is kept so that stringValue can narrow it again.
Ref<Number> Number::numberWithFloat(float value) { return adopt(new Number(TypeCode::Float, static_cast<double>(value))); }
Ref<Number> Number::numberWithDouble(double value) { return adopt(new Number(TypeCode::Double, value)); }

Ref<Number> Number::numberWithInt(int value, ObjectBlock* block)
{
    // Without a block, or when roomFor answers null, the number is allocated by itself. Otherwise
    // it is built in the block's memory and must be handed out through the block's own adopt.
    void* room = block ? block->roomFor<Number>() : nullptr;
    return room ? block->adopt(new (room) Number(TypeCode::Int, static_cast<long long>(value))) : numberWithInt(value);
}

Ref<Number> Number::numberWithLongLong(long long value, ObjectBlock* block)
{
    void* room = block ? block->roomFor<Number>() : nullptr;
    return room ? block->adopt(new (room) Number(TypeCode::LongLong, value)) : numberWithLongLong(value);
}

Ref<Number> Number::numberWithDouble(double value, ObjectBlock* block)
{
    void* room = block ? block->roomFor<Number>() : nullptr;
    return room ? block->adopt(new (room) Number(TypeCode::Double, value)) : numberWithDouble(value);
}

Ref<Number> Number::numberWithUnsignedInt(unsigned value)
{
    return adopt(new Number(TypeCode::UnsignedInt, static_cast<unsigned long long>(value)));
}

Ref<Number> Number::numberWithUnsignedLongLong(unsigned long long value)
{
    return adopt(new Number(TypeCode::UnsignedLongLong, value));
}

template <class T>
T Number::convertedValue() const
{
    switch (kindOf(type_)) {
    case Kind::Floating:
        return convertDouble<T>(double_);
    case Kind::Unsigned:
        // Integers wrap where doubles saturate: 4294967297 read as an int is 1, while the same
        // value stored as a double gives 2147483647.
        return static_cast<T>(unsigned_);
    case Kind::Signed:
        break;
    }
    return static_cast<T>(signed_);
}

bool Number::boolValue() const { return convertedValue<bool>(); }
char Number::charValue() const { return convertedValue<char>(); }
short Number::shortValue() const { return convertedValue<short>(); }
int Number::intValue() const { return convertedValue<int>(); }
unsigned Number::unsignedIntValue() const { return convertedValue<unsigned>(); }
long long Number::longLongValue() const { return convertedValue<long long>(); }
unsigned long long Number::unsignedLongLongValue() const { return convertedValue<unsigned long long>(); }
float Number::floatValue() const { return convertedValue<float>(); }
double Number::doubleValue() const { return convertedValue<double>(); }

Ref<String> Number::stringValue() const
{
    switch (kindOf(type_)) {
    case Kind::Floating:
        // A float is printed as a float, because the digits that tell 0.1f apart as a double would
        // otherwise show up in its text.
        return String::withUTF8(type_ == TypeCode::Float ? shortestText(static_cast<float>(double_)) : shortestText(double_));
    case Kind::Unsigned:
        return String::withUTF8(std::to_string(unsigned_));
    case Kind::Signed:
        break;
    }
    return String::withUTF8(std::to_string(signed_));
}

ComparisonResult Number::compare(const Number& other) const
{
    // The decimal does the comparing and the answer is turned round. DecimalNumber::compare must
    // not pass the question back, or the two would call each other endlessly.
    if (auto* decimal = dynamic_cast<const DecimalNumber*>(&other))
        return reversed(decimal->compare(*this));
    Kind otherKind = kindOf(other.objCType());
    switch (kindOf(type_)) {
    case Kind::Signed:
        if (otherKind == Kind::Signed)
            return compareValues(signed_, other.longLongValue());
        if (otherKind == Kind::Unsigned)
            return compareSignedWithUnsigned(signed_, other.unsignedLongLongValue());
        return compareSignedWithDouble(signed_, other.doubleValue());
    case Kind::Unsigned:
        // Mixed kinds use the helper with the operands swapped, so its result has to be reversed.
        if (otherKind == Kind::Signed)
            return reversed(compareSignedWithUnsigned(other.longLongValue(), unsigned_));
        if (otherKind == Kind::Unsigned)
            return compareValues(unsigned_, other.unsignedLongLongValue());
        return compareUnsignedWithDouble(unsigned_, other.doubleValue());
    case Kind::Floating:
        if (otherKind == Kind::Signed)
            return reversed(compareSignedWithDouble(other.longLongValue(), double_));
        if (otherKind == Kind::Unsigned)
            return reversed(compareUnsignedWithDouble(other.unsignedLongLongValue(), double_));
        break;
    }
    return compareDoubles(double_, other.doubleValue());
}

bool Number::isEqual(const Object* other) const
{
    // A null pointer or an object that is no Number fails the cast and is unequal. Since compare
    // decides, the int 2 equals the double 2.0, and NaN equals NaN.
    auto* number = dynamic_cast<const Number*>(other);
    return number && compare(*number) == ComparisonResult::Same;
}

size_t Number::hash() const
{
    switch (kindOf(type_)) {
    case Kind::Floating:
        return hashOfValue(double_);
    case Kind::Unsigned:
        return hashOfValue(unsigned_);
    case Kind::Signed:
        break;
    }
    return hashOfValue(signed_);
}

Ref<String> Number::description() const { return stringValue(); }

// -1 and the largest unsigned long long share a hash although they are unequal; that is only a
// collision, which compare resolves.
size_t Number::hashOfValue(long long value) { return mixBits(static_cast<unsigned long long>(value)); }

size_t Number::hashOfValue(unsigned long long value) { return mixBits(value); }

size_t Number::hashOfValue(double value)
{
    // NaNs come in many bit patterns but compare as equal, so they all hash as one fixed pattern.
    if (std::isnan(value))
        return mixBits(0x7ff8000000000000ULL);
    // Whole doubles within the integer ranges hash as the integer they equal: 2.0 like 2, and -0.0
    // like 0.
    if (value == std::trunc(value) && value >= -TwoToThe63 && value < TwoToThe64) {
        if (value < TwoToThe63)
            return hashOfValue(static_cast<long long>(value));
        // Values from 2^63 up to 2^64 fit only the unsigned type.
        return hashOfValue(static_cast<unsigned long long>(value));
    }
    unsigned long long bits;
    static_assert(sizeof bits == sizeof value);
    // Fractions and values outside both integer ranges equal no stored integer, so their own bits
    // can serve.
    std::memcpy(&bits, &value, sizeof bits);
    return mixBits(bits);
}
