// The colouring of code text on attributed strings: which colour each character ends with after
// the range is recoloured, and where property keys survive.

#include "Projekta/Analysis/SyntaxColoring.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One letter per character: k keyword, s string, c comment, p property key, . none.
std::string colourLetters(const MutableAttributedString& text)
{
    std::string letters;
    auto colorName = String::withUTF8(ForegroundColorAttributeName);
    for (size_t index = 0; index < text.length(); ++index) {
        Object* color = text.attributeAtIndex(*colorName, index, nullptr);
        letters += color == &codeKeywordColor() ? 'k'
            : color == &codeStringColor()       ? 's'
            : color == &codeCommentColor()      ? 'c'
            : color == &codePropStringColor()   ? 'p'
            : color                             ? '?'
                                                : '.';
    }
    return letters;
}

Ref<MutableAttributedString> codeWithKey(const char* code, Range keyRange)
{
    auto text = make<MutableAttributedString>(*String::withUTF8(code), nullptr);
    if (keyRange.length > 0)
        text->addAttribute(*String::withUTF8(SRCodeTextViewKeyAttributeName), String::withUTF8("Person.name").get(), keyRange);
    return text;
}

} // namespace

TEST(SyntaxColoring, EachCharacterEndsWithTheColourOfWhatItIsIn)
{
    struct Case {
        const char* code;
        Range keyRange;
        Range recoloured; // length 0: the whole text
        const char* colours;
    };
    const Case cases[] = {
        // A keyword inside a longer word of letters is not one; digits and "_" are no letters.
        {"int_x print", {}, {}, "kkk........"},
        {"#else if(x)", {}, {}, "kkkkk.kk..."},
        // An "@" before a literal is the literal's; a quote after a backslash opens none, so the
        // next one opens a literal that runs to the range's end.
        {"x = @\"a\";", {}, {}, "....ssss."},
        {"a = \\\"b\";", {}, {}, ".......ss"},
        // "//" inside a literal comments the rest of the line.
        {"s = \"a // b\"; c\nd", {}, {}, "....sssccccccccc."},
        // A key keeps its colour only inside a literal, there also inside a comment.
        {"// see \"key\"", {8, 3}, {}, "cccccccc" "ppp" "c"},
        {"// see key", {7, 3}, {}, "cccccccccc"},
        {"x = key;", {4, 3}, {}, "........"},
        // An unterminated block comment reaches the text's end, beyond the recoloured line; one
        // that began before the range is coloured whole.
        {"a /* b\nc d", {}, {0, 7}, "..cccccccc"},
        {"/* x\ny */ z", {}, {5, 6}, "ccccccccc.."},
    };
    for (const Case& c : cases) {
        auto text = codeWithKey(c.code, c.keyRange);
        Range range = c.recoloured.length > 0 ? c.recoloured : Range {0, text->length()};
        updateColorAttributesInRange(*text, range);
        EXPECT_EQ(colourLetters(*text), c.colours) << c.code;
    }
}

TEST(SyntaxColoring, TheKeyAttributeSurvivesOnlyInsideLiteralsAndTheColoursAreTheCodeColours)
{
    auto text = codeWithKey("k = \"key\" key", {5, 3});
    auto keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    text->addAttribute(*keyName, String::withUTF8("Person.town").get(), Range {10, 3});
    updateColorAttributesInRange(*text, Range {0, text->length()});
    EXPECT_TRUE(text->attributeAtIndex(*keyName, 6, nullptr));
    EXPECT_FALSE(text->attributeAtIndex(*keyName, 11, nullptr));

    EXPECT_DOUBLE_EQ(codeKeywordColor().redComponent(), 0.394);
    EXPECT_DOUBLE_EQ(codeStringColor().redComponent(), 0.496);
    EXPECT_DOUBLE_EQ(codeCommentColor().redComponent(), 0);
    EXPECT_DOUBLE_EQ(codePropStringColor().redComponent(), 0.896);
    EXPECT_EQ(&codeKeywordColor(), &codeKeywordColor()) << "made once";
}

TEST(SyntaxColoring, EachLineHangsFiveBlanksRightOfItsOwnIndentation)
{
    auto text = make<MutableAttributedString>(*String::withUTF8("a\n   b\n\t  c\n\n      \nz"), nullptr);
    const Ref<String> styleName = String::withUTF8(ParagraphStyleAttributeName);
    text->addAttribute(*styleName, make<ParagraphStyle>(2).get(), Range {2, 5});
    // The last line is outside the range and stays as it is.
    updateFontAttributesInRange(*text, Range {0, text->length() - 1});
    const double blank = hangingIndentBlankWidth(*text, 0);
    ASSERT_GT(blank, 0);
    struct Case {
        size_t index;
        size_t indentation;
        int alignment;
    };
    const Case cases[] = {{0, 0, 4}, {2, 3, 2}, {8, 3, 4}, {13, 0, 4}, {14, 0, 4} /* blanks only: no indentation */};
    for (const Case& c : cases) {
        auto* style = as<ParagraphStyle>(text->attributeAtIndex(*styleName, c.index, nullptr));
        ASSERT_TRUE(style) << c.index;
        EXPECT_DOUBLE_EQ(style->headIndent(), static_cast<double>(c.indentation + 5) * blank) << c.index;
        EXPECT_EQ(style->alignment(), c.alignment) << "the line's own style is kept " << c.index;
    }
    EXPECT_FALSE(text->attributeAtIndex(*styleName, text->length() - 1, nullptr));

    // The blank is measured once: a larger font later changes nothing.
    text->addAttribute(*String::withUTF8(FontAttributeName), Font::fontWithName(*String::withUTF8("Helvetica"), 40).get(), Range {0, text->length()});
    updateFontAttributesInRange(*text, Range {0, 1});
    EXPECT_DOUBLE_EQ(as<ParagraphStyle>(text->attributeAtIndex(*styleName, 0, nullptr))->headIndent(), 5 * blank);
}
