// The colouring of code text on attributed strings: which colour each character ends with after
// the range is recoloured, and where property keys survive.

#include "Projekta/Analysis/SyntaxColoring.h"
#include "Projekta/Analysis/TextExtension.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// The colouring as the rule reads, step by step on the text itself: colours removed from the
// range, then keywords, literals (keys removed outside them), line comments, block comments from
// 200 characters before the range to the text's end, property keys (all of them: a key in a
// comment after the range keeps its colour).
void colourByTheRule(MutableAttributedString& text, Range range)
{
    static const char16_t* const keywords[] = {u"return", u"while", u"for", u"if", u"#else", u"else", u"do", u"break", u"continue", u"switch",
        u"case", u"default", u"void", u"id", u"int", u"float", u"double", u"short", u"char", u"unsigned", u"static", u"extern", u"auto",
        u"struct", u"register", u"@implementation", u"@interface", u"@end", u"@class", u"@protocol", u"@selector", u"@public", u"sizeof",
        u"#import", u"#include", u"#define", u"#pragma", u"#ifdef", u"#elif", u"#elseif", u"#ifndef", u"defined", u"enum", u"typedef",
        u"#warning", u"#endif", u"not"};
    const std::u16string characters = text.string()->characters();
    const auto colorName = String::withUTF8(ForegroundColorAttributeName);
    const auto keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    auto colour = [&](size_t from, size_t to, Color& color) {
        if (from < to)
            text.addAttribute(*colorName, &color, Range {from, to - from});
    };
    auto removeKey = [&](size_t from, size_t to) {
        if (from < to)
            text.removeAttribute(*keyName, Range {from, to - from});
    };
    const size_t end = range.end();
    text.removeAttribute(*colorName, range);
    for (std::u16string_view keyword : keywords) {
        for (size_t at = range.location; at + keyword.size() <= end; ++at) {
            if (std::u16string_view(characters).substr(at, keyword.size()) == keyword && (at == 0 || !isSourceLetter(characters[at - 1]))
                && (at + keyword.size() >= characters.size() || !isSourceLetter(characters[at + keyword.size()])))
                colour(at, at + keyword.size(), codeKeywordColor());
        }
    }
    auto opens = [&](size_t index) { return characters[index] == u'"' && (index == 0 || characters[index - 1] != u'\\'); };
    size_t scan = range.location;
    for (size_t index = range.location; index < end; ++index) {
        if (!opens(index))
            continue;
        removeKey(scan, index + 1);
        size_t closing = index + 1;
        while (closing < end && !opens(closing))
            ++closing;
        if (closing < end)
            removeKey(closing, closing + 1);
        const size_t literalEnd = std::min(closing + 1, end);
        colour(index > 0 && characters[index - 1] == u'@' ? index - 1 : index, literalEnd, codeStringColor());
        scan = literalEnd;
        index = literalEnd - 1;
    }
    removeKey(scan, end);
    for (size_t at = range.location; at + 1 < end; ++at) {
        if (characters[at] == u'/' && characters[at + 1] == u'/') {
            size_t lineEnd = at;
            while (lineEnd < end && characters[lineEnd] != u'\n')
                ++lineEnd;
            colour(at, std::min(lineEnd + 1, end), codeCommentColor());
            at = std::min(lineEnd + 1, end) - 1;
        }
    }
    for (size_t at = range.location > 200 ? range.location - 200 : 0; at + 1 < characters.size(); ++at) {
        if (characters[at] != u'/' || characters[at + 1] != u'*')
            continue;
        size_t close = at + 2;
        while (close + 1 < characters.size() && !(characters[close] == u'*' && characters[close + 1] == u'/'))
            ++close;
        const size_t commentEnd = close + 1 < characters.size() ? close + 2 : characters.size();
        colour(at, commentEnd, codeCommentColor());
        at = commentEnd - 1;
    }
    // Keys keep their colour over comments, also past the range: as in a text coloured whole.
    for (size_t index = 0; index < characters.size(); ++index) {
        if (text.attributeAtIndex(*keyName, index, nullptr))
            colour(index, index + 1, codePropStringColor());
    }
}

// Each character's key, "-" for none.
std::string keyLetters(const MutableAttributedString& text)
{
    std::string letters;
    const auto keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    for (size_t index = 0; index < text.length(); ++index)
        letters += text.attributeAtIndex(*keyName, index, nullptr) ? 'K' : '-';
    return letters;
}

} // namespace

TEST(SyntaxColoring, EditedLinesOfRandomCodeEndColouredAsTheRuleColoursThem)
{
    const char* const pieces[] = {"int", "x", " ", "\n", "\"", "\\", "/*", "*/", "//", "@", "#else", "if", "_", "a", "*", "/", "return", "{", "}"};
    unsigned seed = 2718;
    auto next = [&seed](size_t below) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % below; };
    auto randomCode = [&](size_t count) {
        std::string code;
        for (size_t piece = 0; piece < count; ++piece)
            code += pieces[next(std::size(pieces))];
        return code;
    };
    const auto keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    for (int round = 0; round < 150; ++round) {
        auto byRule = make<MutableAttributedString>(*String::withUTF8(randomCode(40 + next(400))), nullptr);
        for (int key = 0; key < 3 && byRule->length() > 4; ++key) {
            const size_t at = next(byRule->length() - 3);
            byRule->addAttribute(*keyName, String::withUTF8("Person.name").get(), Range {at, 1 + next(3)});
        }
        auto coloured = make<MutableAttributedString>(*byRule);
        colourByTheRule(*byRule, Range {0, byRule->length()});
        updateColorAttributesInRange(*coloured, Range {0, coloured->length()});
        ASSERT_EQ(colourLetters(*coloured), colourLetters(*byRule)) << byRule->string()->utf8();
        // Edits as the code view colours them: the lines of what changed.
        for (int edit = 0; edit < 8; ++edit) {
            const size_t location = next(byRule->length() + 1);
            const Range replaced {location, next(std::min<size_t>(byRule->length() - location, 12) + 1)};
            const auto typed = String::withUTF8(randomCode(next(4)));
            byRule->replaceCharactersInRange(replaced, *typed);
            coloured->replaceCharactersInRange(replaced, *typed);
            if (byRule->length() == 0)
                break;
            const Range lines = lineRangeForRange(byRule->string()->characters(), Range {location, typed->length()});
            colourByTheRule(*byRule, lines);
            updateColorAttributesInRange(*coloured, lines);
            ASSERT_EQ(colourLetters(*coloured), colourLetters(*byRule)) << "round " << round << " edit " << edit << ":\n" << byRule->string()->utf8();
            ASSERT_EQ(keyLetters(*coloured), keyLetters(*byRule)) << "round " << round << " edit " << edit;
        }
    }
}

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
