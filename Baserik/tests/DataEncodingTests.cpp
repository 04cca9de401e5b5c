/*
 * Checks the text encodings of binary data against fixed tables: base64, quoted-printable,
 * hexadecimal and the readable string form. Inputs are built as byte data, passed through one
 * function, and the result is compared as a plain byte string. Decoders mostly tolerate irregular
 * input, so many rows pin down what is kept, dropped or answered as nil.
 */
#include "Baserik/Data/SRDataExtension.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string textOfData(const Ref<Data>& data)
{
    // Turns nil into a visible marker, so a failed decode differs from an empty result and is not
    // dereferenced.
    return data ? std::string(data->view()) : "<nil>";
}

} // namespace

TEST(DataEncoding, Base64MatchesTheRFC4648VectorsBothWays)
{
    struct Case {
        std::string bytes;
        std::string base64;
    };
    // The last row needs its explicit length because the bytes begin with zero. It also covers
    // both non-alphanumeric characters: 00 FF FE gives "AP/+", and the single 80 gives "gA==".
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe\x80", 4), "AP/+gA=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base64);
        EXPECT_EQ(base64EncodingWithLineLength(*dataOf(c.bytes), 0)->utf8(), c.base64);
        EXPECT_EQ(textOfData(encodedBase64Data(*dataOf(c.bytes))), c.base64);
        EXPECT_EQ(textOfData(dataWithBase64EncodedString(String::withUTF8(c.base64).get())), c.bytes);
        EXPECT_EQ(textOfData(decodedBase64Data(*dataOf(c.base64))), c.bytes);
    }
}

TEST(DataEncoding, Base64DecodingStopsAtTheFirstFillAndDropsAnUnfilledLastGroup)
{
    struct Case {
        std::string base64;
        std::string bytes;
    };
    // Pending bits are flushed when "=" arrives, not at the end of the input. In "Z=" the letter
    // stands for 25, whose six bits shifted left by two give 100, the byte "d". "Zm9" without "="
    // therefore loses its two complete bytes.
    const Case cases[] = {
        {"Zm9", ""},            // three characters without "=" give nothing
        {"Zm9=", "fo"},         // the same with "=" give two bytes
        {"Zm9vYg", "foo"},      // the unfilled last group is dropped
        {"Z=", "d"},            // one pending character gives one byte
        {"Zg==Zm9v", "f"},      // nothing after the first "=" counts
        {"Zm9v\r\nYm Fy", "foobar"},
        {"Zm*9v!", "foo"},      // characters outside the alphabet are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base64);
        EXPECT_EQ(textOfData(dataWithBase64EncodedString(String::withUTF8(c.base64).get())), c.bytes);
    }
    EXPECT_EQ(dataWithBase64EncodedString(nullptr), nullptr);
    // The accented letter is skipped like other foreign characters, so "Zm" and "9v" still join
    // into one group.
    EXPECT_EQ(textOfData(dataWithBase64EncodedString(String::withCharacters(u"Zm\u00e49v").get())), "foo");
}

TEST(DataEncoding, Base64LinesBreakBetweenGroupsOnceTheLineLengthIsReached)
{
    std::vector<uint8_t> sixty(60);
    // The cast wraps values above 255, so the bytes vary over the whole range without a table.
    for (size_t index = 0; index < sixty.size(); ++index)
        sixty[index] = uint8_t(index * 7);
    std::string oneLine = base64EncodingWithLineLength(*make<Data>(sixty), 0)->utf8();
    ASSERT_EQ(oneLine.size(), 80u);
    // 76 characters are 19 groups of four, or 57 bytes. The remaining 3 bytes make the 4
    // characters on the second line.
    EXPECT_EQ(base64EncodingWithLineLength(*make<Data>(sixty), 76)->utf8(), oneLine.substr(0, 76) + "\n" + oneLine.substr(76));

    std::vector<uint8_t> fiftySeven(sixty.begin(), sixty.begin() + 57);
    // A line that is exactly full still gets its line feed, even though nothing follows it.
    EXPECT_EQ(base64EncodingWithLineLength(*make<Data>(fiftySeven), 76)->utf8(), oneLine.substr(0, 76) + "\n");
    // Lines never split a group: a length of 5 breaks after the second group of four.
    EXPECT_EQ(base64EncodingWithLineLength(*dataOf("foobarfoobar"), 5)->utf8(), "Zm9vYmFy\nZm9vYmFy\n");
}

TEST(DataEncoding, QuotedPrintableDecodesEscapesAndSoftBreaks)
{
    struct Case {
        std::string encoded;
        bool inHeader;
        std::string decoded;
    };
    // Literals are split before the "e" because a hexadecimal escape would otherwise take it in as
    // another digit. In "x==41" the first "=" is kept together with the two bytes after it, so the
    // second one starts no escape; otherwise the result would be "x=A".
    const Case cases[] = {
        {"Lie=\r\nferschein", false, "Lieferschein"},
        {"Lie=\nferschein", false, "Lieferschein"},
        {"f=FCr Gr=fc=DFe", false, "f\xfcr Gr\xfc\xdf" "e"},
        {"Gr=FC=DFe_aus_Bremen", true, "Gr\xfc\xdf" "e aus Bremen"},
        {"a_b", false, "a_b"},
        {"Summe =", false, "Summe ="},
        {"Summe =4", false, "Summe =4"},
        // An "=" without two hexadecimal digits is kept with both bytes.
        {"a=ZZb", false, "a=ZZb"},
        {"=4", false, "=4"},
        {"x==41", false, "x==41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(textOfData(decodeQuotedPrintable(*dataOf(c.encoded), c.inHeader)), c.decoded);
    }
    // The variant without a flag leaves "_" alone, as decoding outside a header does.
    EXPECT_EQ(textOfData(decodedQuotedPrintableData(*dataOf("a_b=3D"))), "a_b=");
}

TEST(DataEncoding, HexRepresentationReadsPlainDigitsAndSQLLiterals)
{
    const std::string bytes("\x00\xab\x7f\x10", 4);
    EXPECT_EQ(hexRepresentation(*dataOf(bytes))->utf8(), "00AB7F10");
    EXPECT_EQ(xmlRepresentation(*dataOf(bytes))->utf8(), "00AB7F10");
    for (const char* text : {"00AB7F10", "00ab7f10", "X'00AB7F10'", "x'00ab7F10'"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(textOfData(dataWithHexRepresentation(*String::withUTF8(text))), bytes);
    }
    EXPECT_EQ(textOfData(dataWithHexRepresentation(*"X''"_s)), "");
    // An odd last digit is dropped: "AB" gives one byte and "C" none. A character that is no
    // hexadecimal digit makes the whole result nil instead.
    EXPECT_EQ(textOfData(dataWithHexRepresentation(*"ABC"_s)), "\xab");
    EXPECT_EQ(dataWithHexRepresentation(*"0G"_s), nullptr);
}

TEST(DataEncoding, StringRepresentationWritesOtherBytesAsHexInAngleBrackets)
{
    const std::string readable = "Az09+*/-#.;:,= \"'";
    EXPECT_EQ(stringRepresentation(*dataOf(readable))->utf8(), readable);
    // "<" is escaped too, so a literal one cannot be mistaken for the start of an escaped byte.
    // The length 7 takes in the embedded zero.
    EXPECT_EQ(stringRepresentation(*dataOf(std::string("a\nb\x00<_\xff", 7)))->utf8(), "a<0A>b<00><3C><5F><FF>");
}

TEST(DataEncoding, DescriptionAndXMLRepresentationAreReachableByKey)
{
    Ref<Data> data = dataOf("\x01\x02\x03");
    EXPECT_EQ(dataDescription(*data)->utf8(), "<data of length 3>");
    auto description = as<String>(data->valueForKey(*"description"_s));
    ASSERT_TRUE(description);
    EXPECT_EQ(description->utf8(), "<data of length 3>");
    auto xml = as<String>(data->valueForKey(*"xmlRepresentation"_s));
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->utf8(), "010203");
}
