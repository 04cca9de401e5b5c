/*
 * Builds binary property lists byte by byte, feeds them to the reader and checks the resulting
 * objects or the exact parse error. One builder lays out signature, objects, offset table and
 * 32-byte trailer; the damaged variants come from patching a trailer field, cutting the data or
 * encoding contradictory objects. A last test damages a fixture file at every position and accepts
 * either a result or a parse error.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/BinaryPropertyListReader.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Counts the index down from size - 1 to 0, testing before the decrement so that the unsigned
// index never wraps inside the body. The value 0x0102 with size 2 gives 0x01, then 0x02. The size
// must not exceed 8, or the shift would be wider than the value.
void appendBigEndian(Bytes& bytes, uint64_t value, size_t size)
{
    for (size_t index = size; index-- > 0;)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

// A binary property list of the encoded objects (references inside them are the caller's bytes).
Bytes binaryPropertyList(const std::vector<Bytes>& objects, uint64_t topObject = 0, size_t referenceSize = 1)
{
    Bytes bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint64_t> offsets;
    for (const Bytes& object : objects) {
        // The offset has to be taken before the object is appended. The first object therefore
        // starts at 8, right after the signature.
        offsets.push_back(bytes.size());
        bytes.insert(bytes.end(), object.begin(), object.end());
    }
    const uint64_t offsetTable = bytes.size();
    // Every object starts before the offset table, so one byte per entry is enough while the table
    // itself starts below 256. Two bytes carry offsets up to 65535, which bounds the size of the
    // lists built here.
    const size_t offsetSize = offsetTable < 256 ? 1 : 2;
    for (uint64_t offset : offsets)
        appendBigEndian(bytes, offset, offsetSize);
    // The trailer starts here: 6 zero bytes, two one-byte sizes and three eight-byte numbers make
    // 32 bytes.
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(static_cast<uint8_t>(offsetSize));
    bytes.push_back(static_cast<uint8_t>(referenceSize));
    appendBigEndian(bytes, objects.size(), 8);
    appendBigEndian(bytes, topObject, 8);
    appendBigEndian(bytes, offsetTable, 8);
    return bytes;
}

// Positions counted from the start of the 32-byte trailer. The order matters: withTrailerField
// takes fields before ObjectCount as one byte wide and the others as eight.
enum TrailerField : size_t { OffsetSize = 6, ReferenceSize = 7, ObjectCount = 8, TopObject = 16, OffsetTable = 24 };

// Takes the list by value, so the caller's valid list stays intact and can serve for several
// variants. The new value is written big-endian over the old one, without changing the length.
Bytes withTrailerField(Bytes bytes, TrailerField field, uint64_t value)
{
    const size_t position = bytes.size() - 32 + field;
    const size_t size = field < ObjectCount ? 1 : 8;
    for (size_t index = 0; index < size; ++index)
        bytes[position + index] = static_cast<uint8_t>(value >> (8 * (size - 1 - index)));
    return bytes;
}

// Array ["a", 1]: a valid base for damaged variants.
Bytes smallList() { return binaryPropertyList({{0xa2, 1, 2}, {0x51, 'a'}, {0x10, 1}}); }

Bytes objectOffsetInTheTrailer()
{
    Bytes bytes = binaryPropertyList({{0xa1, 1}, {0x08}});
    // The objects take 8 to 10 and the table 11 and 12, so this is the byte just before the
    // trailer. It sends object 1 to offset 240, past the object area.
    bytes[bytes.size() - 32 - 1] = 0xf0; // the last entry of the offset table
    return bytes;
}

// Turns the outcome into text that can be compared. Input that reads without an error gives the
// fallback text, which matches none of the expected reasons; an exception of another type passes
// through and fails the test.
std::string parseErrorOf(const Bytes& bytes)
{
    try {
        BinaryPropertyListReader::read(bytes);
    } catch (const ParseErrorException& exception) {
        return exception.reason().utf8();
    }
    return "(no ParseErrorException)";
}

Bytes fixtureBytes()
{
    std::ifstream file(std::string(TEST_FIXTURES_DIR) + "/PropertyLists/sample.binary.plist", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(BinaryPropertyList, ReadsSharedObjectsAndWideIntegers)
{
    // The array refers to object 1 twice. Object 1 is a single UTF-16 unit, U+00E9, and object 2
    // is a 16-byte integer whose upper half is zero, so it still fits 64 bits as UINT64_MAX.
    const Bytes bytes = binaryPropertyList({
        {0xa4, 1, 1, 2, 3},
        {0x61, 0x00, 0xe9},
        {0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
        {0x00},
    });
    Ref<Object> read = BinaryPropertyListReader::read(bytes);
    auto* array = as<MutableArray>(read.get());
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(isEqual(read, Array::withObjects({"\u00e9"_s, "\u00e9"_s, Number::numberWithUnsignedLongLong(UINT64_MAX),
                                  Ref<Object>(Null::null())})))
        << read->description()->utf8();
    // Both slots come from the same reference, so they are compared directly here and not through
    // isEqual.
    EXPECT_EQ(array->objectAtIndex(0), array->objectAtIndex(1));
}

TEST(BinaryPropertyList, DamagedInputRaisesAConcreteParseError)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    Bytes deepNesting;
    {
        // A chain of 600 arrays, each holding only the next one, ends in object 600. It has no
        // cycle, so the depth limit of 512 is what must stop it. Indexes above 255 need two-byte
        // references: index 255 refers to object 256 as 1, 0.
        std::vector<Bytes> objects;
        for (uint64_t index = 0; index < 600; ++index)
            objects.push_back({0xa1, static_cast<uint8_t>((index + 1) >> 8), static_cast<uint8_t>(index + 1)});
        objects.push_back({0x08});
        deepNesting = binaryPropertyList(objects, 0, 2);
    }
    // This list has its objects at 8, 11 and 13, its offset table at 15 and its trailer at 18, 50
    // bytes in all. The numbers in several reasons below follow from that.
    const Bytes valid = smallList();
    // Several counts are chosen to overflow careless arithmetic. The dictionary claims 2^63
    // entries, and doubling that for keys and values wraps to 0 in 64 bits. The UTF-16 string
    // claims 2^63 - 1 units, or 2^64 - 2 bytes, which wraps once the start offset 18 is added. In
    // the ASCII case the marker and its count take 3 bytes, so the text starts at 11 and 255 bytes
    // cannot fit before 12.
    const Case cases[] = {
        {"no signature", {'b', 'p', 'l', 'i', 's', 't', '1', '5'}, "binary property list: the data does not start with \"bplist00\""},
        {"truncated", Bytes(valid.begin(), valid.begin() + 30), "binary property list: 30 bytes are too short for a property list"},
        {"offset size", withTrailerField(valid, OffsetSize, 0),
            "binary property list: offset size 0 and reference size 1 must be 1 to 8"},
        {"reference size", withTrailerField(valid, ReferenceSize, 9),
            "binary property list: offset size 1 and reference size 9 must be 1 to 8"},
        {"offset table outside", withTrailerField(valid, OffsetTable, 1ull << 62),
            "binary property list: offset table at 4611686018427387904 lies outside the object area (9 .. 18)"},
        {"object count", withTrailerField(valid, ObjectCount, ~0ull),
            "binary property list: 18446744073709551615 objects do not fit the offset table of 3 bytes at 15"},
        {"no objects", withTrailerField(valid, ObjectCount, 0),
            "binary property list: 0 objects do not fit the offset table of 3 bytes at 15"},
        {"top object", withTrailerField(valid, TopObject, 3), "binary property list: top object 3 is not among the 3 objects"},
        {"object offset", objectOffsetInTheTrailer(),
            "binary property list: object 1 at offset 240 lies outside the object area (8 .. 10)"},
        {"reference out of range", binaryPropertyList({{0xa2, 1, 7}, {0x08}}), "binary property list: reference to object 7 of 2"},
        {"cycle", binaryPropertyList({{0xa1, 1}, {0xa1, 0}}), "binary property list: object 0 contains itself"},
        {"string past the end", binaryPropertyList({{0x5f, 0x10, 0xff, 'a'}}),
            "binary property list: ASCII string of 255 bytes at 11 runs past the object area ending at 12"},
        {"huge dictionary", binaryPropertyList({{0xdf, 0x13, 0x80, 0, 0, 0, 0, 0, 0, 0}}),
            "binary property list: dictionary of 9223372036854775808 bytes at 18 runs past the object area ending at 18"},
        {"huge UTF-16 string", binaryPropertyList({{0x6f, 0x13, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}),
            "binary property list: UTF-16 string characters of 9223372036854775807 bytes at 18 runs past the object area ending at 18"},
        {"count not an integer", binaryPropertyList({{0x4f, 0x51, 'a'}}),
            "binary property list: count of the object at 8 is not an integer of up to 8 bytes"},
        {"unknown marker", binaryPropertyList({{0x70}}), "binary property list: unsupported object marker 0x70 at 8"},
        {"key not a string", binaryPropertyList({{0xd1, 1, 1}, {0x10, 5}}),
            "binary property list: key 0 of the dictionary at 8 is a Number, not a string"},
        {"integer too wide", binaryPropertyList({{0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}),
            "binary property list: 128-bit integer at 8 does not fit 64 bits"},
        {"real of two bytes", binaryPropertyList({{0x21, 0, 0}}), "binary property list: real of 2 bytes at 8"},
        {"deep nesting", deepNesting, "binary property list: objects nested deeper than 512 levels"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(parseErrorOf(testCase.bytes), testCase.reason) << testCase.name;
    }
}

// Any single damaged byte or truncation must end in a parse error or a result, never in a crash
// or a read outside the data (run under a sanitizer to see the latter).
TEST(BinaryPropertyList, SurvivesEveryDamagedByteAndTruncation)
{
    const Bytes original = fixtureBytes();
    // A fixture that could not be opened reads as no bytes at all, and the loops below would then
    // check nothing.
    ASSERT_GT(original.size(), 200u);
    size_t failures = 0;
    for (size_t position = 0; position < original.size(); ++position) {
        // The last replacement flips the low four bits and keeps the high four, so a marker keeps
        // its kind but gets another size or count.
        for (uint8_t replacement : {uint8_t {0x00}, uint8_t {0xff}, static_cast<uint8_t>(original[position] ^ 0x0f)}) {
            Bytes damaged = original;
            damaged[position] = replacement;
            try {
                BinaryPropertyListReader::read(damaged);
            } catch (const ParseErrorException&) {
                ++failures;
            }
        }
        try {
            BinaryPropertyListReader::read(std::span(original.data(), position));
        } catch (const ParseErrorException&) {
            ++failures;
        }
    }
    // Truncations add at most one failure per position, so passing this bound also needs rejected
    // replacements. A reader that accepted all damaged bytes would not reach it.
    EXPECT_GT(failures, original.size());
}
