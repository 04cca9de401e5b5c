/*
 * Checks how text is read from files, raw data, hex digits and C strings, and how it is written
 * back. One greeting is held as bytes in several encodings, and each reader must turn them into
 * the same text or into a known misreading. The readers differ in what they assume without a byte
 * order mark, so the same bytes can have different expected results in different tests.
 * StringFiles gives each file test a temporary directory of its own, while the StringData tests
 * need none.
 */
#include "Baserik/Strings/CompatibilityExtension.h"
#include "Baserik/Strings/SRStringExtension.h"

#include "LogCapture.h"

#include "Platform/Core/Files/FileManager.h"

#include "StringTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// "Grüße" in the encodings the readers meet.
const std::string greetingUTF8 = "Gr\xC3\xBC\xC3\x9F" "e";
const std::string greetingUTF8WithMark = "\xEF\xBB\xBF" + greetingUTF8;
// The length is passed because the bytes contain zeros, at which a C string would end. Two bytes
// of mark and five characters of two bytes each make 12.
const std::string greetingUTF16LittleEndian = std::string("\xFF\xFEG\0r\0\xFC\0\xDF\0e\0", 12);
const std::string greetingUTF16BigEndian = std::string("\xFE\xFF\0G\0r\0\xFC\0\xDF\0e", 12);
// The literal is split before the "e", which is a hex digit and would otherwise be read as part of
// the escape.
const std::string greetingMacOSRoman = "Gr\x9F\xA7" "e";
// Copies a constant defined above it: constants in one source file are initialized in order, so
// this line must stay below greetingUTF8.
const std::string greeting = greetingUTF8;

class StringFiles : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = FileManager::defaultManager().createPrivateTemporaryDirectory();
        ASSERT_TRUE(directory_);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no directory.
        if (directory_)
            FileManager::defaultManager().removeItemAtPath(*directory_);
    }

    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot be used in a
    // function that returns a path.
    Ref<String> fileWithBytes(const char* name, const std::string& bytes)
    {
        Ref<String> path = directory_->stringByAppendingPathComponent(*String::withUTF8(name));
        EXPECT_TRUE(Data::withString(bytes)->writeToFile(*path, false));
        return path;
    }

    Ref<String> directory_;
};

TEST_F(StringFiles, GuessesTheEncodingOfAFile)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"utf8-with-mark", greetingUTF8WithMark, greeting},
        {"utf16-little-endian", greetingUTF16LittleEndian, greeting},
        {"utf16-big-endian", greetingUTF16BigEndian, greeting},
        // Without a mark the default C-string encoding (Mac OS Roman) is taken.
        {"mac-roman", greetingMacOSRoman, greeting},
        {"utf8-without-mark", greetingUTF8, "Gr\xE2\x88\x9A\xC2\xBA\xE2\x88\x9A\xC3\xBC" "e"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8OrNil(stringWithCONTENTSOfFile(*fileWithBytes(c.name, c.bytes))), c.expected) << c.name;
    // A missing file gives null, which keeps it apart from an empty one.
    EXPECT_EQ(stringWithCONTENTSOfFile(*directory_->stringByAppendingPathComponent(*"missing"_s)), nullptr);
}

// Unlike the reader above, this one takes unmarked UTF-8 as UTF-8. The other two encodings get
// their turn because FF, and 9F without a lead byte, are invalid in UTF-8.
TEST_F(StringFiles, PrefersUTF8ForCStringFiles)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"utf8", greetingUTF8, greeting},
        {"utf8-with-mark", greetingUTF8WithMark, greeting},
        {"utf16", greetingUTF16LittleEndian, greeting},
        // Neither UTF-8 nor (odd length) UTF-16.
        {"mac-roman", greetingMacOSRoman, greeting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8OrNil(c_stringWithContentsOfFile(*fileWithBytes(c.name, c.bytes))), c.expected) << c.name;
    EXPECT_EQ(c_stringWithContentsOfFile(*directory_->stringByAppendingPathComponent(*"missing"_s)), nullptr);
}

TEST_F(StringFiles, PreparesApacheTexts)
{
    Ref<String> path = fileWithBytes("httpd.conf", "a\r\nb\rc\n");
    // With the flag set, every carriage return becomes a linefeed by itself, so "\r\n" turns into
    // two linefeeds.
    EXPECT_EQ(utf8OrNil(stringWithContentsOfFile(*path, true)), "a\n\nb\nc\n");
    EXPECT_EQ(utf8OrNil(stringWithContentsOfFile(*path, false)), "a\r\nb\rc\n");
}

TEST_F(StringFiles, WritesUTF8)
{
    Ref<String> path = directory_->stringByAppendingPathComponent(*"written.txt"_s);
    // Within this test the local variable hides the text() helper.
    Ref<String> text = String::withUTF8(greeting);
    EXPECT_TRUE(c_writeToFile(*text, *path));
    // Comparing raw bytes shows that no byte order mark is written, which reading the text back
    // might hide.
    EXPECT_EQ(Data::withContentsOfFile(*path)->vector(), Data::withString(greetingUTF8)->vector());
    EXPECT_TRUE(writeToFILE(*"x"_s, *path, false));
    EXPECT_EQ(utf8OrNil(c_stringWithContentsOfFile(*path)), "x");

    // The folders "no/such" do not exist in the fresh directory; both writers answer false and do
    // not create them.
    Ref<String> unreachable = directory_->stringByAppendingPathComponent(*"no/such/folder.txt"_s);
    EXPECT_FALSE(c_writeToFile(*text, *unreachable));
    EXPECT_FALSE(writeToFILE(*text, *unreachable, false));
}

TEST(StringData, DecodesDataByItsByteOrderMark)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
        const char* loggedMark;
    } cases[] = {
        {"utf16 mark", greetingUTF16LittleEndian, greeting, "2 Byte UTF16 BOM detected"},
        {"utf16 big-endian mark", greetingUTF16BigEndian, greeting, "2 Byte UTF16 BOM detected"},
        {"utf8 mark", greetingUTF8WithMark, greeting, "3 Byte UTF8 BOM detected"},
        {"no mark, utf8", greetingUTF8, greeting, nullptr},
        {"no mark, not utf8", greetingMacOSRoman, greeting, nullptr},
        // A mark followed by bytes that are no UTF-16: the whole data is read again.
        {"broken utf16", std::string("\xFF\xFE" "abc", 5), "\xCB\x87\xCB\x9B" "abc", "2 Byte UTF16 BOM detected"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the lines of earlier cases out of the checks.
        LogCapture log;
        Ref<String> decoded = stringWithData(*Data::withString(c.bytes));
        const std::vector<std::string>& logged = log.lines;

        EXPECT_EQ(utf8OrNil(decoded), c.expected) << c.name;
        // Stops here when nothing was logged, since front() and back() need at least one line.
        ASSERT_FALSE(logged.empty()) << c.name;
        EXPECT_TRUE(logged.front().starts_with("stringWithData: ")) << c.name;
        EXPECT_EQ(logged.back(), "Decoded substring: " + c.expected) << c.name;
        EXPECT_EQ(log.contains("2 Byte UTF16 BOM detected") || log.contains("3 Byte UTF8 BOM detected"), c.loggedMark != nullptr) << c.name;
        if (c.loggedMark) {
            EXPECT_TRUE(log.contains(c.loggedMark)) << c.name;
        }
    }
}

// Characters that are not hex digits are skipped between pairs. In "x1y2" the 1 is cut short by
// "y" and gives 01, while the 2 has no character after it and gives nothing, like the lone "a".
TEST(StringData, ReadsHexStrings)
{
    struct Case {
        const char* input;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"fe ff", {0xFE, 0xFF}},
        {"FEFF", {0xFE, 0xFF}},
        {"<0a1B 2c>", {0x0A, 0x1B, 0x2C}},
        {"3g", {0x03}}, // the pair ends at the first non-digit
        {"x1y2", {0x01}},
        {"a", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataFromHexString(*String::withUTF8(c.input))->vector(), c.expected) << c.input;
}

TEST(StringData, ConvertsCStrings)
{
    EXPECT_EQ(utf8OrNil(stringWithCSTRING(greeting.c_str())), greeting);
    // A null pointer gives a null text instead of being read.
    EXPECT_EQ(stringWithCSTRING(nullptr), nullptr);
    EXPECT_EQ(cSTRING(*String::withUTF8(greeting)), greetingUTF8);
    EXPECT_EQ(c_cString(*String::withUTF8(greeting)), greetingUTF8);
}

} // namespace
