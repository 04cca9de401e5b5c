/*
 * Boxes points, sizes, rectangles and ranges in one class, as a kind and an array of 64-bit words.
 * Coordinates are stored by their bit pattern, so they come back exactly. A table indexed by kind
 * gives the type encoding, the word count and the printed prefix, and the byte conversions, the
 * error text and the description draw on it. The accessors check the kind before they read the
 * words. ValueBoxing picks the matching factory or accessor at compile time.
 */
#include "Platform/Core/Values/Value.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <bit>

// The four geometry accessors throw for a value of another kind, since each calls requireKind.
DEFINE_CLASS(Value, Object,
    c.keyAccessor("pointValue", &Value::pointValue);
    c.keyAccessor("sizeValue", &Value::sizeValue);
    c.keyAccessor("rectValue", &Value::rectValue);
    c.keyAccessor("rangeValue", &Value::rangeValue);
    c.keyAccessor("description", &Value::description););

namespace {

struct ValueType {
    Value::Kind kind;
    std::string_view objCType;
    // Raw bytes: 8 per word.
    size_t wordCount;
    const char* descriptionPrefix;
};

// The rows must stand in the order of Value::Kind, because valueTypeOf uses the kind's number as
// the index.
constexpr ValueType ValueTypes[] = {
    {Value::Kind::Point, "{CGPoint=dd}", 2, "NSPoint"},
    {Value::Kind::Size, "{CGSize=dd}", 2, "NSSize"},
    {Value::Kind::Rect, "{CGRect={CGPoint=dd}{CGSize=dd}}", 4, "NSRect"},
    {Value::Kind::Range, "{_NSRange=QQ}", 2, "NSRange"},
};

const ValueType& valueTypeOf(Value::Kind kind) { return ValueTypes[static_cast<size_t>(kind)]; }

// The encoding must match in full, and an unknown one gives null, which callers have to test.
const ValueType* valueTypeNamed(std::string_view objCType)
{
    for (const ValueType& type : ValueTypes) {
        if (type.objCType == objCType)
            return &type;
    }
    return nullptr;
}

// Copies the bits instead of converting the number, so fractions, negative zero and NaN survive;
// doubleAt reverses it.
uint64_t wordOf(double value) { return std::bit_cast<uint64_t>(value); }

} // namespace

Ref<Value> Value::valueWithPoint(Point point) { return adopt(new Value(Kind::Point, {wordOf(point.x), wordOf(point.y)})); }

Ref<Value> Value::valueWithSize(Size size)
{
    return adopt(new Value(Kind::Size, {wordOf(size.width), wordOf(size.height)}));
}

Ref<Value> Value::valueWithRect(Rect rect)
{
    return adopt(new Value(Kind::Rect,
        {wordOf(rect.origin.x), wordOf(rect.origin.y), wordOf(rect.size.width), wordOf(rect.size.height)}));
}

Ref<Value> Value::valueWithRange(Range range)
{
    // The location is stored in its signed form, which rangeValue turns back with
    // locationFromSigned.
    return adopt(new Value(Kind::Range, {static_cast<uint64_t>(signedLocation(range.location)), range.length}));
}

Ref<Value> Value::valueWithBytes(std::span<const uint8_t> bytes, std::string_view objCType)
{
    const ValueType* type = valueTypeNamed(objCType);
    // The size must fit exactly: a rectangle has 4 words and needs 32 bytes. Anything else gives
    // nil, not an exception.
    if (!type || bytes.size() != type->wordCount * 8)
        return nullptr;
    // Zeroed first because the loop only sets bits with OR, and because hash also reads the words
    // that a smaller kind leaves unused.
    Words words {};
    // The lowest byte comes first whatever the machine's byte order: byte 9 goes into word 1,
    // shifted by 8 bits.
    for (size_t index = 0; index < bytes.size(); ++index)
        words[index / 8] |= uint64_t(bytes[index]) << (8 * (index % 8));
    return adopt(new Value(type->kind, words));
}

size_t Value::sizeOfObjCType(std::string_view objCType)
{
    const ValueType* type = valueTypeNamed(objCType);
    // An unknown encoding has size 0.
    return type ? type->wordCount * 8 : 0;
}

std::string_view Value::objCType() const noexcept { return valueTypeOf(kind_).objCType; }

std::vector<uint8_t> Value::bytes() const
{
    std::vector<uint8_t> bytes(valueTypeOf(kind_).wordCount * 8);
    // The reverse of valueWithBytes, with the same byte order, so its result can be passed back
    // together with objCType().
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<uint8_t>(words_[index / 8] >> (8 * (index % 8)));
    return bytes;
}

void Value::requireKind(Kind kind) const
{
    if (kind_ != kind) {
        // Names the encoding held and the type asked for, as in "a value of type {CGSize=dd} holds
        // no NSPoint".
        throw InvalidArgumentException(
            fmt::format("a value of type {} holds no {}", objCType(), valueTypeOf(kind).descriptionPrefix));
    }
}

// Does not check the kind itself: callers do so first, as a range's words are integers and would
// read as meaningless doubles.
double Value::doubleAt(size_t index) const { return std::bit_cast<double>(words_[index]); }

Point Value::pointValue() const
{
    requireKind(Kind::Point);
    return Point {doubleAt(0), doubleAt(1)};
}

Size Value::sizeValue() const
{
    requireKind(Kind::Size);
    return Size {doubleAt(0), doubleAt(1)};
}

Rect Value::rectValue() const
{
    requireKind(Kind::Rect);
    return makeRect(doubleAt(0), doubleAt(1), doubleAt(2), doubleAt(3));
}

Range Value::rangeValue() const
{
    requireKind(Kind::Range);
    return Range {locationFromSigned(static_cast<long long>(words_[0])), static_cast<size_t>(words_[1])};
}

bool Value::isEqual(const Object* other) const
{
    const auto* value = as<const Value>(other);
    return value && isEqualToValue(*value);
}

size_t Value::hash() const
{
    // Starting from the kind makes a point and a size with the same numbers hash differently.
    size_t result = static_cast<size_t>(kind_);
    for (uint64_t word : words_)
        result = result * 31 + std::hash<uint64_t>()(word);
    return result;
}

Ref<String> Value::description() const
{
    const char* prefix = valueTypeOf(kind_).descriptionPrefix;
    switch (kind_) {
    case Kind::Point:
    case Kind::Size:
        // Doubled braces print as one, so a point reads "NSPoint: {1.5, 2.5}".
        return String::withUTF8(fmt::format("{}: {{{}, {}}}", prefix, doubleAt(0), doubleAt(1)));
    case Kind::Rect:
        // Origin and size each get their own braces: "NSRect: {{0.5, 1.5}, {2.5, 3.5}}".
        return String::withUTF8(
            fmt::format("{}: {{{{{}, {}}}, {{{}, {}}}}}", prefix, doubleAt(0), doubleAt(1), doubleAt(2), doubleAt(3)));
    case Kind::Range:
        break;
    }
    // Only ranges get here. Their words are integers, and the location is printed signed, as it
    // was stored.
    return String::withUTF8(fmt::format("{}: {{{}, {}}}", prefix, static_cast<long long>(words_[0]), words_[1]));
}

template <class Geometry>
Ref<Object> ValueBoxing<Geometry>::box(const Geometry& value)
{
    // Only the branch for the given type is compiled. The last one takes whatever is no point,
    // size or rectangle, which among the instantiations below is Range.
    if constexpr (std::is_same_v<Geometry, Point>)
        return Value::valueWithPoint(value);
    else if constexpr (std::is_same_v<Geometry, Size>)
        return Value::valueWithSize(value);
    else if constexpr (std::is_same_v<Geometry, Rect>)
        return Value::valueWithRect(value);
    else
        return Value::valueWithRange(value);
}

template <class Geometry>
Geometry ValueBoxing<Geometry>::unbox(Object* object)
{
    // Nil unboxes to a default geometry instead of raising.
    if (!object)
        return Geometry {};
    auto* value = as<Value>(object);
    // An object that is no Value is reported here; a Value of the wrong kind is reported by the
    // accessor below.
    if (!value)
        runtime_detail::raiseWrongArgument(object, "a value");
    if constexpr (std::is_same_v<Geometry, Point>)
        return value->pointValue();
    else if constexpr (std::is_same_v<Geometry, Size>)
        return value->sizeValue();
    else if constexpr (std::is_same_v<Geometry, Rect>)
        return value->rectValue();
    else
        return value->rangeValue();
}

// The member templates are defined in a .cpp, so other sources can link only against the types
// instantiated here. A further geometry needs its own line as well as a branch in box and unbox.
template struct ValueBoxing<Point>;
template struct ValueBoxing<Size>;
template struct ValueBoxing<Rect>;
template struct ValueBoxing<Range>;
