/*
 * Checks the conversion between strings and bytes in each supported encoding, in both directions
 * and through files. Tables pair a text with its exact bytes, and round trips over the byte range
 * cover what the tables don't list. The conversion is strict: input that is malformed, or a
 * character the target encoding lacks, gives a null result instead of a substitute. Results are
 * therefore tested for null before they are dereferenced.
 */
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Supplies readable names for failure messages; a value outside the enumerators falls through to
// "?".
const char* nameOf(StringEncoding encoding)
{
    switch (encoding) {
    case StringEncoding::ASCII: return "ASCII";
    case StringEncoding::UTF8: return "UTF-8";
    case StringEncoding::UTF16: return "UTF-16";
    case StringEncoding::UTF16BigEndian: return "UTF-16BE";
    case StringEncoding::UTF16LittleEndian: return "UTF-16LE";
    case StringEncoding::ISOLatin1: return "ISO Latin-1";
    case StringEncoding::ISOLatin2: return "ISO Latin-2";
    case StringEncoding::MacOSRoman: return "Mac OS Roman";
    case StringEncoding::WindowsCP1252: return "Windows CP1252";
    }
    return "?";
}

// Gives a null Ref when the bytes are not valid in the encoding, which the tests for malformed
// input rely on.
Ref<String> decoded(const Bytes& bytes, StringEncoding encoding)
{
    return String::withBytes(bytes.data(), bytes.size(), encoding);
}

TEST(StringEncoding, EncodesAndDecodesBackToTheSameText)
{
    struct Case {
        const char* utf8;
        StringEncoding encoding;
        Bytes bytes;
    };
    using enum StringEncoding;
    // Plain UTF16 writes the mark FE FF and then big-endian units, even for an empty text, while
    // the two forms with a named byte order write no mark. The emoji U+1F600 lies beyond 16 bits
    // and becomes a surrogate pair: subtracting 10000 leaves F600, whose upper ten bits give D83D
    // and lower ten DE00.
    const Case cases[] = {
        {"abc", ASCII, {0x61, 0x62, 0x63}},
        {"Äpfel €", UTF8, {0xC3, 0x84, 0x70, 0x66, 0x65, 0x6C, 0x20, 0xE2, 0x82, 0xAC}},
        {"A😀", UTF16, {0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}},
        {"A😀", UTF16BigEndian, {0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}},
        {"A😀", UTF16LittleEndian, {0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
        {"Äpfel ÿ", ISOLatin1, {0xC4, 0x70, 0x66, 0x65, 0x6C, 0x20, 0xFF}},
        {"Äß€•π", MacOSRoman, {0x80, 0xA7, 0xDB, 0xA5, 0xB9}},
        {"\uF8FFˇ\u00A0", MacOSRoman, {0xF0, 0xFF, 0xCA}},
        {"€„Ÿé", WindowsCP1252, {0x80, 0x84, 0x9F, 0xE9}},
        {"Łódź ąęő ˙", ISOLatin2, {0xA3, 0xF3, 0x64, 0xBC, 0x20, 0xB1, 0xEA, 0xF5, 0x20, 0xFF}},
        {"", UTF16, {0xFE, 0xFF}},
    };
    for (const Case& c : cases) {
        Ref<String> text = String::withUTF8(c.utf8);
        Ref<Data> data = text->dataUsingEncoding(c.encoding);
        // An ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(data) << c.utf8 << " in " << nameOf(c.encoding);
        EXPECT_EQ(data->vector(), c.bytes) << c.utf8 << " in " << nameOf(c.encoding);
        Ref<String> back = String::withData(*data, c.encoding);
        ASSERT_TRUE(back) << c.utf8 << " in " << nameOf(c.encoding);
        // Also shows that decoding consumes the byte order mark: it must not reappear as a
        // character of the text.
        EXPECT_EQ(back->utf8(), c.utf8) << nameOf(c.encoding);
    }
}

// Every byte of a single-byte encoding maps to a distinct character and back again, so a
// duplicated or missing table entry shows up as a failed round trip.
TEST(StringEncoding, SingleByteTablesAreOneToOne)
{
    Bytes allBytes(256);
    for (unsigned byte = 0; byte < 256; ++byte)
        allBytes[byte] = static_cast<uint8_t>(byte);
    for (StringEncoding encoding : {StringEncoding::MacOSRoman, StringEncoding::ISOLatin1}) {
        Ref<String> text = decoded(allBytes, encoding);
        ASSERT_TRUE(text) << nameOf(encoding);
        // One UTF-16 unit per byte: no byte may be dropped or decoded to a surrogate pair.
        EXPECT_EQ(text->length(), 256u);
        Ref<Data> again = text->dataUsingEncoding(encoding);
        ASSERT_TRUE(again) << nameOf(encoding);
        EXPECT_EQ(again->vector(), allBytes) << nameOf(encoding);
    }

    // Windows CP1252 leaves five byte values undefined, and a single one of them would make the
    // whole decoding fail. The round trip therefore runs over the other 251.
    Bytes definedInCP1252;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D)
            definedInCP1252.push_back(static_cast<uint8_t>(byte));
    }
    Ref<String> text = decoded(definedInCP1252, StringEncoding::WindowsCP1252);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->dataUsingEncoding(StringEncoding::WindowsCP1252)->vector(), definedInCP1252);
}

// A round trip can't notice two table entries that have changed places, since both still map back.
// These samples tie single bytes to their characters.
TEST(StringEncoding, MacOSRomanUpperHalfSamples)
{
    struct Case {
        uint8_t byte;
        char16_t character;
    };
    const Case cases[] = {
        {0x80, u'Ä'}, {0x8A, u'ä'}, {0x9F, u'ü'}, {0xA0, u'†'}, {0xAD, u'≠'}, {0xBD, u'Ω'}, {0xC6, u'∆'},
        {0xCA, u'\u00A0'}, {0xD2, u'“'}, {0xDB, u'€'}, {0xDE, u'ﬁ'}, {0xE0, u'‡'}, {0xF0, u'\uF8FF'}, {0xF5, u'ı'}, {0xFF, u'ˇ'},
    };
    for (const Case& c : cases) {
        Ref<String> text = decoded({c.byte}, StringEncoding::MacOSRoman);
        ASSERT_TRUE(text);
        // The cast prints the byte as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(text->characters(), std::u16string(1, c.character)) << int(c.byte);
    }
}

TEST(StringEncoding, InvalidBytesGiveNil)
{
    struct Case {
        const char* what;
        Bytes bytes;
        StringEncoding encoding;
    };
    using enum StringEncoding;
    // One bad sequence rejects the whole input, even after good text as in 61 C3. Overlong forms
    // spell a character with more bytes than it needs: C0 80 would be U+0000 and E0 80 AF would be
    // "/". ED A0 80 would decode to the surrogate U+D800, and F4 90 80 80 to U+110000, one past
    // the last code point.
    const Case cases[] = {
        {"truncated sequence", {0x61, 0xC3}, UTF8},
        {"lone continuation byte", {0x80}, UTF8},
        {"overlong NUL", {0xC0, 0x80}, UTF8},
        {"overlong three-byte form", {0xE0, 0x80, 0xAF}, UTF8},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, UTF8},
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, UTF8},
        {"byte FF", {0xFF}, UTF8},
        {"eighth bit", {0x41, 0x80}, ASCII},
        {"undefined byte 81", {0x81}, WindowsCP1252},
        {"odd length", {0x00, 0x41, 0x00}, UTF16BigEndian},
        {"unpaired high surrogate", {0xD8, 0x00, 0x00, 0x41}, UTF16BigEndian},
        {"unpaired low surrogate", {0x00, 0xDC}, UTF16LittleEndian},
        {"odd length after mark", {0xFF, 0xFE, 0x41}, UTF16},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decoded(c.bytes, c.encoding)) << c.what << " in " << nameOf(c.encoding);
    EXPECT_FALSE(String::withData(*Data::withBytes(Bytes {0xC3}), UTF8));
}

TEST(StringEncoding, UTF16ReadsTheByteOrderMarkAndDefaultsToBigEndian)
{
    struct Case {
        Bytes bytes;
        std::u16string expected;
    };
    // The mark selects the byte order and is not part of the text; without one the bytes are read
    // as big-endian. All three inputs therefore give the same two characters.
    const Case cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00, 0xE4, 0x00}, u"Aä"},
        {{0xFE, 0xFF, 0x00, 0x41, 0x00, 0xE4}, u"Aä"},
        {{0x00, 0x41, 0x00, 0xE4}, u"Aä"},
    };
    for (const Case& c : cases) {
        Ref<String> text = decoded(c.bytes, StringEncoding::UTF16);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->characters(), c.expected);
    }
}

TEST(StringEncoding, CharactersWithoutAFormGiveNil)
{
    struct Case {
        std::u16string text;
        StringEncoding encoding;
    };
    using enum StringEncoding;
    // Covers characters missing from a table, a code point CP1252 leaves undefined, and unpaired
    // surrogates, which neither UTF-8 nor UTF-16 can carry. A valid "a" before the surrogate does
    // not save the conversion.
    const Case cases[] = {
        {u"ä", ASCII},
        {u"€", ISOLatin1},
        {u"日", MacOSRoman},
        {u"\u00A4", MacOSRoman}, // the currency sign's old place holds the euro sign
        {u"\uFFFF", MacOSRoman},
        {u"\u0081", WindowsCP1252},
        {u"a\xD800", UTF8},
        {u"\xDC00", UTF16},
    };
    for (const Case& c : cases) {
        Ref<String> text = String::withCharacters(c.text);
        EXPECT_FALSE(text->dataUsingEncoding(c.encoding)) << nameOf(c.encoding);
        // The query must agree with the actual conversion, or callers that ask first would be
        // misled.
        EXPECT_FALSE(text->canBeConvertedToEncoding(c.encoding)) << nameOf(c.encoding);
    }
    EXPECT_TRUE(String::withCharacters(u"ä€")->canBeConvertedToEncoding(MacOSRoman));
    // utf8() never fails: an unpaired surrogate becomes U+FFFD.
    EXPECT_EQ(String::withCharacters(u"a\xD800")->utf8(), "a\xEF\xBF\xBD");
}

TEST(StringEncoding, WritesAndReadsFilesInAnEncoding)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("StringEncodingTests-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    Ref<String> path = String::withUTF8((folder / "Brief.txt").string());

    Ref<String> text = "Grüße – Ärger"_s;
    ASSERT_TRUE(text->writeToFile(*path, true, StringEncoding::MacOSRoman));
    // Mac OS Roman takes one byte per character, so the 13 characters make 13 bytes; UTF-8 would
    // need 18.
    EXPECT_EQ(std::filesystem::file_size(path->utf8()), text->length());
    Ref<String> read = String::withContentsOfFile(*path, StringEncoding::MacOSRoman);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqualToString(text.get()));
    // In UTF-8 a byte 9F can only continue a sequence, so after "r" it is malformed, and reading
    // fails instead of guessing another encoding.
    EXPECT_FALSE(String::withContentsOfFile(*path, StringEncoding::UTF8)); // "ü" is byte 9F

    Ref<String> unwritable = String::withUTF8((folder / "Latin.txt").string());
    // Latin-1 has no euro sign. The failed conversion must show before a file is created, so no
    // empty file is left behind.
    EXPECT_FALSE("€"_s->writeToFile(*unwritable, false, StringEncoding::ISOLatin1));
    EXPECT_FALSE(std::filesystem::exists(unwritable->utf8()));
    EXPECT_FALSE(String::withContentsOfFile(*unwritable, StringEncoding::UTF8));
    std::filesystem::remove_all(folder);
}

} // namespace
