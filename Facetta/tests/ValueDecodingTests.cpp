/*
 * Checks how attribute text in markup is decoded into flags, alignments, numbers, colours and
 * fonts. Each test turns an attribute string into a one-element document, takes the tag object
 * made for that element and asks it for typed values, so parsing and decoding run together. Text
 * that cannot be read and attributes that are absent must end in a neutral answer: Unset, 0 or no
 * object.
 */
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Markup/GSMarkupDocument.h"
#include "Facetta/Markup/GSMarkupTagObject.h"
#include "Facetta/tests/MarkupSpyTestSupport.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"

#include <gtest/gtest.h>

namespace {

// The tag object of one "instance" element with the attributes.
Ref<GSMarkupTagObject> tagWithAttributes(const GSMarkupCarrier& carrier, const std::string& attributes)
{
    // The text goes into the markup unescaped, so a value with spaces in it has to bring its own
    // quotes, while a bare word such as other=yes needs none.
    GSMarkupDocument document(String::withUTF8("<instance " + attributes + "/>"));
    // The document is destroyed on return, so callers read their values from a tag object that has
    // outlived it.
    return GSMarkupTagObject::objectForTag(document.elements().at(0), const_cast<GSMarkupCarrier&>(carrier));
}

} // namespace

TEST(MarkupValues, Booleans)
{
    auto carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    struct Case {
        const char* text;
        GSMarkupFlag expected;
    };
    // The whole word must match, in whatever case: "yess" and "10" begin like valid values and
    // still give Unset, and "true" is not among the words.
    for (const auto& test : {Case {"YES", GSMarkupFlag::Yes}, Case {"Yes", GSMarkupFlag::Yes}, Case {"yEs", GSMarkupFlag::Yes},
             Case {"y", GSMarkupFlag::Yes}, Case {"Y", GSMarkupFlag::Yes}, Case {"1", GSMarkupFlag::Yes}, Case {"NO", GSMarkupFlag::No},
             Case {"nO", GSMarkupFlag::No}, Case {"n", GSMarkupFlag::No}, Case {"0", GSMarkupFlag::No},
             Case {"true", GSMarkupFlag::Unset}, Case {"yess", GSMarkupFlag::Unset}, Case {"10", GSMarkupFlag::Unset}}) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(tagWithAttributes(*carrier, std::string("flag=\"") + test.text + "\"")->boolValueForAttribute("flag"), test.expected);
    }
    EXPECT_EQ(tagWithAttributes(*carrier, "other=yes")->boolValueForAttribute("flag"), GSMarkupFlag::Unset);
}

TEST(MarkupValues, AlignmentsAndNumbers)
{
    auto carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    struct Case {
        const char* attributes;
        int horizontal;
        int vertical;
    };
    // The words stand for min 0, max 1, center 2 and expand 3. An unknown word or a missing
    // attribute gives 0, the same as min, and case matters here: "EXPAND" is unknown.
    for (const auto& test : {Case {"halign=min valign=max", 0, 1}, Case {"halign=center valign=expand", 2, 3},
             Case {"halign=sideways", 0, 0}, Case {"valign=EXPAND", 0, 0}}) {
        SCOPED_TRACE(test.attributes);
        auto tag = tagWithAttributes(*carrier, test.attributes);
        EXPECT_EQ(tag->horizontalAlignment(), test.horizontal);
        EXPECT_EQ(tag->verticalAlignment(), test.vertical);
    }
    // Reading skips leading blanks and stops at the first character that does not fit: "12.5pt"
    // gives 12.5, " -3" gives -3, and "tall" has no digits and gives 0.
    auto tag = tagWithAttributes(*carrier, "width=\"12.5pt\" height=tall depth=\" -3\"");
    EXPECT_EQ(tag->doubleValueForAttribute("width"), 12.5);
    EXPECT_EQ(tag->doubleValueForAttribute("height"), 0);
    EXPECT_EQ(tag->intValueForAttribute("depth"), -3);
    EXPECT_EQ(tag->intValueForAttribute("missing"), 0);
}

TEST(MarkupValues, Colors)
{
    auto carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    // Six hex digits are red, green and blue, eight add alpha, and words name a colour. The G in c
    // and the nine digits of f make the whole value fail; nothing is read in part.
    auto tag = tagWithAttributes(*carrier, "a=FF000080 b=00ff00 c=FF00G0 d=light e=red f=FF0000800 g=nonsense");
    auto translucentRed = tag->colorValueForAttribute("a");
    ASSERT_TRUE(translucentRed);
    EXPECT_EQ(translucentRed->redComponent(), 1.0);
    EXPECT_EQ(translucentRed->greenComponent(), 0.0);
    // Hex 80 is 128, so alpha is 128 of 255; six digits, as in b, mean an alpha of 1.
    EXPECT_EQ(translucentRed->alphaComponent(), 128 / 255.0);
    auto green = tag->colorValueForAttribute("b");
    ASSERT_TRUE(green);
    EXPECT_EQ(green->greenComponent(), 1.0);
    EXPECT_EQ(green->alphaComponent(), 1.0);
    EXPECT_FALSE(tag->colorValueForAttribute("c"));
    auto light = tag->colorValueForAttribute("d");
    ASSERT_TRUE(light);
    EXPECT_EQ(light->whiteComponent(), 0.9);
    EXPECT_EQ(light->alphaComponent(), 1.0);
    EXPECT_TRUE(tag->colorValueForAttribute("e")->isEqual(Color::redColor().get()));
    EXPECT_FALSE(tag->colorValueForAttribute("f"));
    EXPECT_FALSE(tag->colorValueForAttribute("g"));
    EXPECT_FALSE(tag->colorValueForAttribute("missing"));
}

// Sizes are factors of the font's default size (the label font has 10 points, the system fonts 13).
TEST(MarkupValues, Fonts)
{
    ensureApplication();
    auto carrier = GSMarkupCarrier::carrierWithDictionary(nullptr);
    struct Case {
        const char* text;
        Ref<Font> (*kind)(double);
        double pointSize;
    };
    // Without a kind word the label font is taken, and unknown words are skipped: "label 1.5
    // unknown" is 1.5 * 10 = 15. "boldSystem big" is 1.25 * 13 = 16.25, and "Huge tiny message"
    // ends at 0.5 * 13 = 6.5.
    for (const auto& test : {Case {"boldSystem big", &Font::boldSystemFontOfSize, 16.25}, Case {"small", &Font::labelFontOfSize, 8},
             Case {"2", &Font::labelFontOfSize, 20}, Case {"system", &Font::systemFontOfSize, 13},
             Case {"Huge tiny message", &Font::messageFontOfSize, 6.5}, Case {"label 1.5 unknown", &Font::labelFontOfSize, 15}}) {
        SCOPED_TRACE(test.text);
        auto font = tagWithAttributes(*carrier, std::string("font=\"") + test.text + "\"")->fontValueForAttribute("font");
        ASSERT_TRUE(font);
        EXPECT_EQ(font->pointSize(), test.pointSize);
        // The size alone cannot tell the system font from the message font, as both start from 13
        // points, so the name is compared with a font made by the expected factory.
        EXPECT_TRUE(font->fontName()->isEqual(test.kind(test.pointSize)->fontName().get()));
    }
    EXPECT_FALSE(tagWithAttributes(*carrier, "other=big")->fontValueForAttribute("font"));
}
