/*
 * Checks the boxing of points, sizes, rectangles and ranges into Value objects, which carry a type
 * text and raw bytes. The tests follow a value from its factory to its bytes and back, then
 * compare values, use them as dictionary keys and try to build them from unfit input. A small
 * shape class, registered with the runtime, shows the same boxing at work when properties and
 * methods are reached by name.
 */
#include "Platform/Core/Values/Value.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Writes the bytes in memory order, two digits each with the high half first: 0xf0 gives 15 and 0,
// hence "f0".
std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// A class with geometry in its key accessors and operations, as drawing code registers them.
class ValueTestShape : public Object {
    OBJECT_CLASS(ValueTestShape)
public:
    Rect frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }
    // Adds the distance to both coordinates, so (1, 2) moved by 0.5 becomes (1.5, 2.5).
    Point offsetPoint(Point point, double distance) const { return Point {point.x + distance, point.y + distance}; }

private:
    // Four different, non-zero numbers, so that a swapped field or an empty rectangle shows up
    // when the frame is read by key.
    Rect frame_ = makeRect(1, 2, 3, 4);
};

} // namespace

// Makes the members reachable by name: valueForKey uses the "frame" accessor, takeValueForKey the
// "setFrame:" setter. The method's name has one colon for each of its two arguments.
DEFINE_CLASS(ValueTestShape, Object,
    c.keyAccessor("frame", &ValueTestShape::frame);
    c.keySetter("setFrame:", &ValueTestShape::setFrame);
    c.method("offsetPoint:distance:", &ValueTestShape::offsetPoint););

TEST(Value, KeepsTypeTextRawBytesAndDescriptionOfEachKind)
{
    struct Case {
        const char* label;
        Ref<Value> value;
        const char* objCType;
        // Little-endian doubles and unsigned 64-bit words.
        const char* bytes;
        const char* description;
    };
    // The expected bytes can be worked out by hand: 1.0 is 0x3ff0000000000000, stored lowest byte
    // first as 000000000000f03f. The location of a range not found is 2^63 - 1, hence
    // ffffffffffffff7f.
    const Case cases[] = {
        {"point", Value::valueWithPoint(makePoint(1, -2.5)), "{CGPoint=dd}", "000000000000f03f00000000000004c0",
            "NSPoint: {1, -2.5}"},
        {"size", Value::valueWithSize(makeSize(0.1, 1e300)), "{CGSize=dd}", "9a9999999999b93f9c7500883ce4377e",
            "NSSize: {0.1, 1e+300}"},
        {"rect", Value::valueWithRect(makeRect(1, 2, 3, 4)), "{CGRect={CGPoint=dd}{CGSize=dd}}",
            "000000000000f03f000000000000004000000000000008400000000000001040", "NSRect: {{1, 2}, {3, 4}}"},
        {"range", Value::valueWithRange(Range {5, 6}), "{_NSRange=QQ}", "05000000000000000600000000000000",
            "NSRange: {5, 6}"},
        {"range not found", Value::valueWithRange(notFoundRange()), "{_NSRange=QQ}",
            "ffffffffffffff7f0000000000000000", "NSRange: {9223372036854775807, 0}"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        EXPECT_EQ(each.value->objCType(), each.objCType);
        // The size derived from the type text must match the real bytes: 16 for two doubles or two
        // 64-bit words, 32 for the rectangle's four doubles.
        EXPECT_EQ(Value::sizeOfObjCType(each.objCType), each.value->bytes().size());
        EXPECT_EQ(hexOf(each.value->bytes()), each.bytes);
        EXPECT_EQ(each.value->description()->utf8(), each.description);
        // Type text and bytes together must suffice to rebuild the value. The hashes must agree as
        // well, since equal values have to find the same dictionary entry.
        Ref<Value> rebuilt = Value::valueWithBytes(each.value->bytes(), each.objCType);
        // Stops the test here on nil, because the next lines call through the pointer.
        ASSERT_TRUE(rebuilt);
        EXPECT_TRUE(rebuilt->isEqual(each.value.get()));
        EXPECT_EQ(rebuilt->hash(), each.value->hash());
    }
}

TEST(Value, GivesBackWhatItWasMadeFromAndRefusesOtherKinds)
{
    EXPECT_EQ(Value::valueWithPoint(makePoint(3, 4))->pointValue(), makePoint(3, 4));
    EXPECT_EQ(Value::valueWithSize(makeSize(5, 6))->sizeValue(), makeSize(5, 6));
    EXPECT_EQ(Value::valueWithRect(makeRect(1, 2, 3, 4))->rectValue(), makeRect(1, 2, 3, 4));
    EXPECT_EQ(Value::valueWithRange(Range {7, 8})->rangeValue(), (Range {7, 8}));
    EXPECT_EQ(Value::valueWithRange(notFoundRange())->rangeValue(), notFoundRange());

    auto point = Value::valueWithPoint(makePoint(3, 4));
    EXPECT_THROW(point->rectValue(), InvalidArgumentException);
    // A size has as many bytes as a point, so only the type text can tell them apart; matching
    // lengths are not enough.
    EXPECT_THROW(point->sizeValue(), InvalidArgumentException);
    EXPECT_THROW(Value::valueWithRect(makeRect(1, 2, 3, 4))->pointValue(), InvalidArgumentException);
}

TEST(Value, IsEqualForTheSameTypeAndBytesOnly)
{
    auto point = Value::valueWithPoint(makePoint(3, 4));
    EXPECT_TRUE(point->isEqual(Value::valueWithPoint(makePoint(3, 4)).get()));
    // The same two numbers in the other order make a different point.
    EXPECT_FALSE(point->isEqual(Value::valueWithPoint(makePoint(4, 3)).get()));
    EXPECT_FALSE(point->isEqual(Value::valueWithSize(makeSize(3, 4)).get())) << "same bytes, other type";
    EXPECT_FALSE(point->isEqual(Number::numberWithInt(3).get()));
    EXPECT_FALSE(point->isEqual(nullptr));

    // Values serve as dictionary keys.
    auto dictionary = MutableDictionary::dictionary();
    dictionary->setObjectForKey("a"_s.get(), *point);
    dictionary->setObjectForKey("b"_s.get(), *Value::valueWithRect(makeRect(0, 0, 3, 4)));
    // Looks up with a newly made point, so the entry is found through hash and equality, not
    // through the identity of the key object.
    EXPECT_TRUE(isEqual(dictionary->objectForKey(*Value::valueWithPoint(makePoint(3, 4))), "a"_s.get()));
    // Same 16 bytes as the stored point, but the type differs, so it must not find that entry.
    EXPECT_EQ(dictionary->objectForKey(*Value::valueWithSize(makeSize(3, 4))), nullptr);
}

TEST(Value, BytesOfOtherTypesOrLengthsMakeNoValue)
{
    // A point takes exactly 16 bytes, so 8 are too few and 32 too many; a rectangle takes 32, so
    // 16 are only half of it.
    const std::vector<uint8_t> sixteen(16), eight(8), thirtyTwo(32);
    EXPECT_FALSE(Value::valueWithBytes(eight, "{CGPoint=dd}"));
    EXPECT_FALSE(Value::valueWithBytes(thirtyTwo, "{CGPoint=dd}"));
    EXPECT_FALSE(Value::valueWithBytes(sixteen, "{CGRect={CGPoint=dd}{CGSize=dd}}"));
    // Size 0 is the answer for a type that Value does not handle. "{CGPoint=ff}" describes two
    // floats, 8 bytes in all, so the 8 bytes offered below would fit and the refusal must come
    // from the type.
    for (const char* type : {"@", "^v", "{CGPoint=ff}", "", "i"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Value::sizeOfObjCType(type), 0u);
        EXPECT_FALSE(Value::valueWithBytes(eight, type));
    }
}

TEST(Value, BoxesGeometryForKeysAndCallsByName)
{
    auto shape = make<ValueTestShape>();
    auto frame = as<Value>(shape->valueForKey(*"frame"_s));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rectValue(), makeRect(1, 2, 3, 4));

    // The setter takes a plain Rect, so the boxed value has to be unwrapped on the way in.
    shape->takeValueForKey(Value::valueWithRect(makeRect(5, 6, 7, 8)).get(), *"frame"_s);
    EXPECT_EQ(shape->frame(), makeRect(5, 6, 7, 8));
    shape->takeValueForKey(nullptr, *"frame"_s);
    EXPECT_EQ(shape->frame(), Rect {}) << "nil reads as the empty rectangle";
    // Neither a value of another kind nor an object that is no Value may pass as a rectangle; both
    // throw instead of setting an empty frame.
    EXPECT_THROW(shape->takeValueForKey(Value::valueWithPoint(makePoint(1, 1)).get(), *"frame"_s), InvalidArgumentException);
    EXPECT_THROW(shape->takeValueForKey("text"_s.get(), *"frame"_s), InvalidArgumentException);

    // Arguments are given boxed, in the order of the selector's parts, and the returned Point
    // comes back boxed too.
    auto moved = as<Value>(shape->perform(Selector("offsetPoint:distance:"),
        {Value::valueWithPoint(makePoint(1, 2)), Number::numberWithDouble(0.5)}));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->pointValue(), makePoint(1.5, 2.5));

    // A value answers its own struct by key, boxed again.
    auto range = Value::valueWithRange(Range {3, 4});
    EXPECT_TRUE(isEqual(range->valueForKey(*"rangeValue"_s), range));
    // The accessor's own exception passes through the lookup by key; a range does not read as nil
    // here.
    EXPECT_THROW(range->valueForKey(*"pointValue"_s), InvalidArgumentException);
    EXPECT_EQ(as<String>(range->valueForKey(*"description"_s))->utf8(), "NSRange: {3, 4}");
}
