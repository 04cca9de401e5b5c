#pragma once

#include "Platform/Core/Values/DecimalArithmetic.h"
#include "Platform/Core/Values/Number.h"

// An exact decimal number: up to 38 significant digits times a power of ten (-128 to 127), for
// money and quantities. Immutable. It keeps the scale it was made with: made from "1.50" it reads
// "1.50", and sums and products carry their operands' scale (1.50 + 1 = 2.50); see
// DecimalArithmetic.h for the rules. Decimal numbers compare and hash by value with every other
// number (2.0 equals the decimal 2, the double 0.1 equals the decimal 0.1).
//
// The not-a-number decimal stands for unreadable text: arithmetic with it answers it again, it
// reads "NaN", its integer values are 0, its double value NaN, its bool value NO.
class DecimalNumber : public Number {
    OBJECT_CLASS(DecimalNumber)
public:
    // The not-a-number decimal when the text is not a decimal (see parseDecimal).
    static Ref<DecimalNumber> decimalNumberWithString(const String& text);
    // mantissa × 10^exponent. Raises DecimalNumberOverflowException beyond the largest decimal.
    static Ref<DecimalNumber> decimalNumberWithMantissa(unsigned long long mantissa, int exponent, bool negative);
    // The same, made in the block when one is given and it has room.
    static Ref<DecimalNumber> decimalNumberWithMantissa(unsigned long long mantissa, int exponent, bool negative, ObjectBlock* block);
    // The double's shortest round-trip value (0.1 gives exactly 0.1; whole doubles below 2^64
    // their exact integer); not-a-number for NaN, infinities and values beyond the decimal range.
    static Ref<DecimalNumber> decimalWithDouble(double value);
    static Ref<DecimalNumber> zero();
    static Ref<DecimalNumber> one();
    static Ref<DecimalNumber> notANumber();

    bool isNotANumber() const noexcept { return notANumber_; }
    // Digits, exponent and sign as made (1.50 keeps its exponent -2); zero for not-a-number.
    const DecimalValue& decimalValue() const noexcept { return value_; }

    Ref<DecimalNumber> decimalNumberByAdding(const DecimalNumber& other) const;
    Ref<DecimalNumber> decimalNumberBySubtracting(const DecimalNumber& other) const;
    Ref<DecimalNumber> decimalNumberByMultiplyingBy(const DecimalNumber& other) const;
    // Raises DecimalNumberDivideByZeroException for a zero divisor.
    Ref<DecimalNumber> decimalNumberByDividingBy(const DecimalNumber& other) const;
    Ref<DecimalNumber> decimalNumberByRoundingToScale(int scale, RoundingMode mode) const;

    bool boolValue() const override;
    char charValue() const override;
    short shortValue() const override;
    int intValue() const override;
    unsigned unsignedIntValue() const override;
    long long longLongValue() const override;
    unsigned long long unsignedLongLongValue() const override;
    float floatValue() const override;
    double doubleValue() const override;
    Ref<String> stringValue() const override;

    ComparisonResult compare(const Number& other) const override;
    size_t hash() const override;

private:
    explicit DecimalNumber(const DecimalValue& value);
    DecimalNumber();

    static Ref<DecimalNumber> withValue(const DecimalValue& value);
    template <class Operation>
    Ref<DecimalNumber> combinedWith(const DecimalNumber& other, Operation operation) const;
    ComparisonResult compareWithDouble(double value) const;
    // Integral part saturated at the type's limits; 0 for not-a-number.
    template <class T>
    T integerValue() const;

    DecimalValue value_;
    bool notANumber_ = false;
};
