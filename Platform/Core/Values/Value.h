#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Boxing.h"
#include "Platform/Core/Values/Range.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// An immutable point, size, rectangle or range as an object: the box in which key-value lookups
// and calls by name hand these structs around. A value also knows the type text and raw bytes
// under which other processes store it (objCType, bytes): little-endian doubles, and for a range
// two unsigned 64-bit words with a location not found as the largest signed value. Two values are
// equal when they have the same type and the same bytes.
class Value : public Object {
    OBJECT_CLASS(Value)
public:
    enum class Kind { Point, Size, Rect, Range };

    static Ref<Value> valueWithPoint(Point point);
    static Ref<Value> valueWithSize(Size size);
    static Ref<Value> valueWithRect(Rect rect);
    static Ref<Value> valueWithRange(Range range);
    // The value of the type text made from its raw bytes; nil for a type that a value does not
    // hold or bytes of another length than sizeOfObjCType.
    static Ref<Value> valueWithBytes(std::span<const uint8_t> bytes, std::string_view objCType);
    // The byte count of the raw bytes of a type text; 0 for a type that a value does not hold.
    static size_t sizeOfObjCType(std::string_view objCType);

    Kind kind() const noexcept { return kind_; }
    // "{CGPoint=dd}", "{CGSize=dd}", "{CGRect={CGPoint=dd}{CGSize=dd}}" or "{_NSRange=QQ}".
    std::string_view objCType() const noexcept;
    std::vector<uint8_t> bytes() const;

    // Each raises InvalidArgumentException for a value of another kind.
    Point pointValue() const;
    Size sizeValue() const;
    Rect rectValue() const;
    Range rangeValue() const;

    bool isEqualToValue(const Value& other) const noexcept { return kind_ == other.kind_ && words_ == other.words_; }
    bool isEqual(const Object* other) const override;
    size_t hash() const override;
    // "NSPoint: {1, 2.5}", "NSSize: {3, 4}", "NSRect: {{1, 2}, {3, 4}}", "NSRange: {5, 6}".
    Ref<String> description() const override;

private:
    // The raw bytes as 64-bit words: x, y / width, height / x, y, width, height / location, length.
    using Words = std::array<uint64_t, 4>;

    Value(Kind kind, Words words) : kind_(kind), words_(words) { }
    void requireKind(Kind kind) const;
    double doubleAt(size_t index) const;

    Kind kind_;
    Words words_;
};

// Points, sizes, rectangles and ranges cross calls by name as values; nil reads as the default
// struct (the zero point, size and rectangle, a range not found).
template <class Geometry>
struct ValueBoxing {
    static constexpr TypeCode typeCode = TypeCode::Object;
    static Ref<Object> box(const Geometry& value);
    static Geometry unbox(Object* object);
};
template <>
struct Boxing<Point> : ValueBoxing<Point> { };
template <>
struct Boxing<Size> : ValueBoxing<Size> { };
template <>
struct Boxing<Rect> : ValueBoxing<Rect> { };
template <>
struct Boxing<Range> : ValueBoxing<Range> { };
