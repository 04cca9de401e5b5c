/*
 * Checks the RTF writer against a golden file and by reading its output back, and the RTF reader
 * against a letter fixture and a table of damaged inputs. Fonts, colours and alignment are
 * compared as attributes over ranges of the text. The reader hands back the text it managed to
 * read even when it also reports an error, so the tests look at both results.
 */
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"
#include "Platform/Graphics/Text/RTF.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads a file below the fixtures directory, whose path comes from the TEST_FIXTURES_DIR macro.
// EXPECT is used because gtest's ASSERT macros need a function returning void; a failed load is
// therefore recorded with the file name and the function still returns.
Ref<Data> fixture(const char* name)
{
    Ref<Data> data = Data::withContentsOfFile(*String::withUTF8(std::string(TEST_FIXTURES_DIR) + "/rtf/" + name));
    EXPECT_TRUE(data) << name;
    return data;
}

Ref<String> key(std::string_view name)
{
    return String::withUTF8(name);
}

// Bold 13 points, red, a centred paragraph: three runs of one text.
Ref<AttributedString> threeRuns()
{
    auto text = make<MutableAttributedString>(*"Summe: 12,50 EUR\nDanke"_s, nullptr);
    // The three ranges meet without overlapping: "Summe:" is 0 to 5, the red part is 6 to 16
    // including the line break, and "Danke" is 17 to 21.
    text->addAttribute(*key(FontAttributeName), Font::fontWithName(*"Helvetica-Bold"_s, 13).get(), Range {0, 6});
    text->addAttribute(*key(ForegroundColorAttributeName), Color::colorWithDeviceRed(1, 0, 0, 1).get(), Range {6, 11});
    text->addAttribute(*key(ParagraphStyleAttributeName), make<ParagraphStyle>(2).get(), Range {17, 5});
    return as<AttributedString>(text->copy());
}

} // namespace

// The byte comparison pins the writer's exact output, while reading back shows that the output
// also means the same text. A change to the writer can break the first and leave the second
// intact.
TEST(RTF, ThreeRunsComeBackEqualAndAreWrittenAsTheGoldenFile)
{
    Ref<AttributedString> original = threeRuns();
    Ref<Data> rtf = rtfFromAttributedString(*original);
    // To regenerate deliberately: write rtf's bytes over fixtures/rtf/three-runs.rtf.
    EXPECT_TRUE(rtf->isEqual(fixture("three-runs.rtf").get())) << std::string(reinterpret_cast<const char*>(rtf->bytes()), rtf->length());
    Ref<String> error;
    Ref<AttributedString> back = attributedStringFromRTF(*rtf, &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_TRUE(back->isEqual(original.get())) << back->description()->utf8();

    // Braces and the backslash are RTF syntax and must be escaped to survive as text. The emoji
    // lies beyond 16 bits, so it takes two UTF-16 units.
    auto special = make<AttributedString>(String::withUTF8("{a\\b} é😀\tx"), nullptr);
    Ref<AttributedString> specialBack = attributedStringFromRTF(*rtfFromAttributedString(*special), &error);
    EXPECT_EQ(specialBack->string()->utf8(), "{a\\b} é😀\tx");
}

// The text mixes title, body and coloured words, so the checks also cover where formatting ends,
// not just that it appears.
TEST(RTF, AWordProcessorsLetterReadsWithItsFontsColoursAndAlignment)
{
    Ref<String> error;
    Ref<AttributedString> text = attributedStringFromRTF(*fixture("letter.rtf"), &error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(text->string()->utf8(), "Rechnung\nBetrag: 12€ für Müller blau\tEnde\n");

    Range run;
    auto* titleFont = as<Font>(text->attributeAtIndex(*key(FontAttributeName), 0, &run));
    ASSERT_NE(titleFont, nullptr);
    EXPECT_EQ(titleFont->fontName()->utf8(), "Helvetica-Bold");
    EXPECT_EQ(titleFont->pointSize(), 14);
    // "Rechnung" has 8 characters and the line break after it makes 9, so the title's font run
    // ends exactly where the body starts.
    EXPECT_EQ(run, (Range {0, 9}));
    EXPECT_EQ(as<ParagraphStyle>(text->attributeAtIndex(*key(ParagraphStyleAttributeName), 0, nullptr))->alignment(), 2);

    auto* bodyFont = as<Font>(text->attributeAtIndex(*key(FontAttributeName), 9, nullptr));
    ASSERT_NE(bodyFont, nullptr);
    EXPECT_EQ(bodyFont->pointSize(), 12);
    EXPECT_EQ(as<ParagraphStyle>(text->attributeAtIndex(*key(ParagraphStyleAttributeName), 9, nullptr))->alignment(), 0);
    // Text without a colour of its own must carry no colour attribute at all, not an explicit
    // black.
    EXPECT_EQ(text->attributeAtIndex(*key(ForegroundColorAttributeName), 9, nullptr), nullptr);
    size_t blue = text->string()->rangeOfString(*"blau"_s).location;
    auto* color = as<Color>(text->attributeAtIndex(*key(ForegroundColorAttributeName), blue, &run));
    ASSERT_NE(color, nullptr);
    EXPECT_TRUE(color->isEqual(Color::colorWithDeviceRed(0, 0, 1, 1).get()));
    // The run must cover the four letters of "blau" and nothing of the neighbouring text.
    EXPECT_EQ(run, (Range {blue, 4}));
}

TEST(RTF, BrokenTextYieldsWhatWasReadAndAnError)
{
    struct Case {
        std::string rtf;
        const char* expectedText;
        const char* expectedError; // a part of it; nullptr: no error
    };
    const Case cases[] = {
        {"{\\rtf1 abc{\\b def", "abcdef", "ends with 2 groups open"},
        {"{\\rtf1 a\\bin999999999 xyz}", "a", "reaches past the end"},
        {"{\\rtf1 a\\bin3 xyzb}", "ab", nullptr},
        {"{\\rtf1 " + std::string(10000, '{') + "x" + std::string(10000, '}') + "}", "", "deeper than 64"},
        {"{\\rtf1 a}}", "a", nullptr},
        {"{\\rtf1 a\\", "a", "inside a control word"},
        {"{\\rtf1 a\\'e", "a", "inside a \\' escape"},
        {"{\\rtf1 \\fs99999999999999999999999 x\\" + std::string(100, 'q') + " y}", "xy", nullptr},
        {"{\\rtf1 \\u-4064?\\u8364\\'80 z}", "\xEF\x80\xA0\xE2\x82\xAC z", nullptr},
        {"plain text", "", "does not begin with {\\rtf"},
        {"", "", "does not begin with {\\rtf"},
    };
    for (const Case& c : cases) {
        Ref<String> error;
        Ref<AttributedString> text = attributedStringFromRTF(*Data::withString(c.rtf), &error);
        // The text is checked in the failing cases too, so it must not be null even for empty
        // input.
        EXPECT_EQ(text->string()->utf8(), c.expectedText) << c.rtf.substr(0, 40);
        if (c.expectedError) {
            ASSERT_NE(error, nullptr) << c.rtf.substr(0, 40);
            EXPECT_NE(error->utf8().find(c.expectedError), std::string::npos) << error->utf8();
        } else {
            EXPECT_EQ(error, nullptr) << error->utf8();
        }
    }
}
