#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

#include <cstdint>

class ObjectBlock;

// A boxed scalar: a truth value, a signed or unsigned integer, or a floating-point number. It
// remembers the C type it was made from (objCType) and converts to every other. Numbers compare
// and hash by numeric value, so 2 equals 2.0 but not 2.7, and large integers compare exactly.
class Number : public Object {
    OBJECT_CLASS(Number)
public:
    static Ref<Number> numberWithBool(bool value);
    static Ref<Number> numberWithChar(char value);
    static Ref<Number> numberWithShort(short value);
    static Ref<Number> numberWithInt(int value);
    static Ref<Number> numberWithUnsignedInt(unsigned value);
    static Ref<Number> numberWithLongLong(long long value);
    static Ref<Number> numberWithUnsignedLongLong(unsigned long long value);
    static Ref<Number> numberWithFloat(float value);
    static Ref<Number> numberWithDouble(double value);
    // The same, made in the block when one is given and it has room.
    static Ref<Number> numberWithInt(int value, ObjectBlock* block);
    static Ref<Number> numberWithLongLong(long long value, ObjectBlock* block);
    static Ref<Number> numberWithDouble(double value, ObjectBlock* block);

    TypeCode objCType() const noexcept { return type_; }
    bool isFloatingPoint() const noexcept { return type_ == TypeCode::Float || type_ == TypeCode::Double; }

    virtual bool boolValue() const;
    virtual char charValue() const;
    virtual short shortValue() const;
    virtual int intValue() const;
    virtual unsigned unsignedIntValue() const;
    virtual long long longLongValue() const;
    virtual unsigned long long unsignedLongLongValue() const;
    virtual float floatValue() const;
    virtual double doubleValue() const;
    // Integers in decimal digits, floating point with up to 17 significant digits, truth values as 1/0.
    virtual Ref<String> stringValue() const;

    virtual ComparisonResult compare(const Number& other) const;
    bool isEqualToNumber(const Number& other) const { return compare(other) == ComparisonResult::Same; }
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    Ref<String> description() const override;

protected:
    // Hashes that agree for equal values of any type: an integral double hashes like the integer.
    static size_t hashOfValue(long long value);
    static size_t hashOfValue(unsigned long long value);
    static size_t hashOfValue(double value);

    Number() = default;
    Number(TypeCode type, long long value) : type_(type), signed_(value) {}
    Number(TypeCode type, unsigned long long value) : type_(type), unsigned_(value) {}
    Number(TypeCode type, double value) : type_(type), double_(value) {}

private:
    // The value as another C type; floating point saturates at the integer limits.
    template <class T>
    T convertedValue() const;

    TypeCode type_ = TypeCode::Int;
    union {
        long long signed_ = 0;
        unsigned long long unsigned_;
        double double_;
    };
};
