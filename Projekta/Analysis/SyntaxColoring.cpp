#include "Projekta/Analysis/SyntaxColoring.h"

#include "Platform/Core/Colors/Color.h"
#include "Projekta/Analysis/TextExtension.h"
#include "Platform/Core/Values/MutableAttributedString.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Graphics/Fonts/StringDrawing.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::u16string_view keywords[] = {u"return", u"while", u"for", u"if", u"#else", u"else", u"do", u"break", u"continue",
    u"switch", u"case", u"default", u"void", u"id", u"int", u"float", u"double", u"short", u"char", u"unsigned", u"static", u"extern",
    u"auto", u"struct", u"register", u"@implementation", u"@interface", u"@end", u"@class", u"@protocol", u"@selector", u"@public",
    u"sizeof", u"#import", u"#include", u"#define", u"#pragma", u"#ifdef", u"#elif", u"#elseif", u"#ifndef", u"defined", u"enum",
    u"typedef", u"#warning", u"#endif", u"not"};

// How many blank widths wrapped parts of a line start right of its indentation.
constexpr size_t hangingIndentBlankColumns = 5;

// How far before an edit a block comment that reaches into it may begin.
constexpr size_t blockCommentLookBehind = 200;

struct Colouring {
    MutableAttributedString& text;
    std::u16string_view characters;
    Ref<String> colorName = String::withUTF8(ForegroundColorAttributeName);
    Ref<String> keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);

    void colour(Range range, Color& color) { text.addAttribute(*colorName, &color, range); }

    void keywordsIn(Range range)
    {
        std::u16string_view scope = characters.substr(range.location, range.length);
        for (std::u16string_view keyword : keywords) {
            for (size_t at = scope.find(keyword); at != std::u16string_view::npos; at = scope.find(keyword, at + 1)) {
                size_t start = range.location + at;
                size_t end = start + keyword.size();
                if ((start == 0 || !isSourceLetter(characters[start - 1])) && (end >= characters.size() || !isSourceLetter(characters[end])))
                    colour(Range {start, keyword.size()}, codeKeywordColor());
            }
        }
    }

    bool isOpeningQuote(size_t index) const { return characters[index] == u'"' && (index == 0 || characters[index - 1] != u'\\'); }

    void stringsIn(Range range)
    {
        size_t scan = range.location;
        const size_t end = range.end();
        for (size_t index = scan; index < end; ++index) {
            if (!isOpeningQuote(index))
                continue;
            text.removeAttribute(*keyName, Range {scan, index + 1 - scan});
            size_t closing = index + 1;
            while (closing < end && !isOpeningQuote(closing))
                ++closing;
            size_t literalEnd = std::min(closing + 1, end);
            if (closing < end)
                text.removeAttribute(*keyName, Range {closing, 1});
            size_t start = index > 0 && characters[index - 1] == u'@' ? index - 1 : index;
            colour(Range {start, literalEnd - start}, codeStringColor());
            scan = literalEnd;
            index = literalEnd - 1;
        }
        if (scan < end)
            text.removeAttribute(*keyName, Range {scan, end - scan});
    }

    void lineCommentsIn(Range range)
    {
        std::u16string_view scope = characters.substr(0, range.end());
        for (size_t at = scope.find(u"//", range.location); at != std::u16string_view::npos; at = scope.find(u"//", at + 1)) {
            size_t lineFeed = scope.find(u'\n', at);
            size_t end = lineFeed == std::u16string_view::npos ? scope.size() : lineFeed + 1;
            colour(Range {at, end - at}, codeCommentColor());
            at = end - 1;
        }
    }

    void blockCommentsFrom(size_t from)
    {
        for (size_t at = characters.find(u"/*", from); at != std::u16string_view::npos; at = characters.find(u"/*", at)) {
            size_t close = characters.find(u"*/", at + 2);
            size_t end = close == std::u16string_view::npos ? characters.size() : close + 2;
            colour(Range {at, end - at}, codeCommentColor());
            at = end;
        }
    }

    void propertyKeysIn(Range range)
    {
        for (size_t index = range.location; index < range.end();) {
            Range run;
            Object* key = text.attributeAtIndex(*keyName, index, &run);
            size_t runEnd = std::min(run.end(), range.end());
            if (key)
                colour(Range {index, runEnd - index}, codePropStringColor());
            index = std::max(runEnd, index + 1);
        }
    }
};

} // namespace

Color& codeKeywordColor()
{
    static const Ref<Color> color = Color::colorWithCalibratedRed(0.394, 0, 0.461, 1);
    return *color;
}

Color& codeStringColor()
{
    static const Ref<Color> color = Color::colorWithCalibratedRed(0.496, 0, 0, 1);
    return *color;
}

Color& codeCommentColor()
{
    static const Ref<Color> color = Color::colorWithCalibratedRed(0, 0.496, 0.043, 1);
    return *color;
}

Color& codePropStringColor()
{
    static const Ref<Color> color = Color::colorWithCalibratedRed(0.896, 0, 0, 1);
    return *color;
}

void updateColorAttributesInRange(MutableAttributedString& self, Range range)
{
    Ref<String> string = self.string();
    const std::u16string_view characters = string->characters();
    range.location = std::min(range.location, characters.size());
    range.length = std::min(range.length, characters.size() - range.location);
    Colouring colouring {self, characters};
    self.beginEditing();
    self.removeAttribute(*colouring.colorName, range);
    colouring.keywordsIn(range);
    colouring.stringsIn(range);
    colouring.lineCommentsIn(range);
    colouring.blockCommentsFrom(range.location > blockCommentLookBehind ? range.location - blockCommentLookBehind : 0);
    colouring.propertyKeysIn(range);
    self.endEditing();
}

double hangingIndentBlankWidth(const MutableAttributedString& self, size_t index)
{
    static const double width = [&] {
        Ref<Object> font = index < self.length() ? Ref<Object>(self.attributeAtIndex(*String::withUTF8(FontAttributeName), index, nullptr)) : nullptr;
        if (!as<Font>(font.get()))
            font = Font::fontWithName(*String::withUTF8("Helvetica"), 12);
        return sizeWithAttributes(*String::withUTF8(" "), Dictionary::withEntries({{String::withUTF8(FontAttributeName), font}}).get()).width;
    }();
    return width;
}

void updateFontAttributesInRange(MutableAttributedString& self, Range range)
{
    const Ref<String> string = self.string();
    const std::u16string_view characters = string->characters();
    const Ref<String> styleName = String::withUTF8(ParagraphStyleAttributeName);
    const size_t end = std::min(range.end(), characters.size());
    self.beginEditing();
    for (size_t position = std::min(range.location, characters.size()); position < end;) {
        const Range line = lineRangeForRange(characters, Range {position, 1});
        const Range indentation = indentationRangeOfLineAtRange(*string, line);
        const size_t indent = indentation.found() ? indentation.length : 0;
        auto* style = as<ParagraphStyle>(self.attributeAtIndex(*styleName, line.location, nullptr));
        const Ref<ParagraphStyle> base = style ? Ref<ParagraphStyle>(style) : ParagraphStyle::defaultParagraphStyle();
        const double headIndent = static_cast<double>(indent + hangingIndentBlankColumns) * hangingIndentBlankWidth(self, line.location);
        self.addAttribute(*styleName, base->withHeadIndent(headIndent).get(), line);
        position = std::max(line.end(), position + 1);
    }
    self.endEditing();
}
