/*
 * Paints source text through attributes and hangs the wrapped parts of lines right of their
 * indentation. For colours, a Colouring reads the property keys of a clamped range into an array;
 * then the passes for keywords, strings, line comments, block comments and property keys run in
 * that order, so the last one to touch a character decides its colour. Inside the range nothing
 * reaches the text until both arrays are set at the end, while comment parts outside it are
 * written directly. The indent pass likewise gathers its paragraph styles line by line and sets
 * them in one call.
 */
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
#include <vector>

namespace {

// The order does not matter, since all matches get the same colour and may overlap. "#if" is not
// listed, so there only the "if" is coloured; in "#ifdef" the "if" fails the letter test and the
// longer entry matches.
constexpr std::u16string_view keywordList[] = {u"return", u"while", u"for", u"if", u"#else", u"else", u"do", u"break", u"continue",
    u"switch", u"case", u"default", u"void", u"id", u"int", u"float", u"double", u"short", u"char", u"unsigned", u"static", u"extern",
    u"auto", u"struct", u"register", u"@implementation", u"@interface", u"@end", u"@class", u"@protocol", u"@selector", u"@public",
    u"sizeof", u"#import", u"#include", u"#define", u"#pragma", u"#ifdef", u"#elif", u"#elseif", u"#ifndef", u"defined", u"enum",
    u"typedef", u"#warning", u"#endif", u"not"};

// How many blank widths wrapped parts of a line start right of its indentation.
constexpr size_t hangingIndentBlankColumns = 5;

// How far before an edit a block comment that reaches into it may begin.
constexpr size_t blockCommentLookBehind = 200;

// The colours and keys of the characters of a range, worked out in arrays and then given to the
// text at once: a text of many runs is walked once, not changed keyword by keyword.
struct Colouring {
    MutableAttributedString& text;
    std::u16string_view characters;
    Range range;
    Ref<String> colorName = String::withUTF8(ForegroundColorAttributeName);
    Ref<String> keyName = String::withUTF8(SRCodeTextViewKeyAttributeName);
    // Per character of the range: the colour it ends with, and the key it keeps.
    std::vector<Object*> colours = std::vector<Object*>(range.length, nullptr);
    // Must stay declared after text, range and keyName: members are initialised in declaration
    // order, and keysOfRange() reads all three.
    std::vector<Object*> keys = keysOfRange();

    std::vector<Object*> keysOfRange() const
    {
        std::vector<Object*> found(range.length, nullptr);
        // Steps run by run, not character by character. A run may start before the range or end
        // after it, so both ends are clipped: with range {10, 6} and a run {8, 5}, slots 0 to 2
        // are filled and the loop goes on at 13.
        for (size_t index = range.location; index < range.end();) {
            Range run;
            Object* key = text.attributeAtIndex(*keyName, index, &run);
            const size_t runEnd = std::min(run.end(), range.end());
            std::fill(found.begin() + static_cast<std::ptrdiff_t>(index - range.location), found.begin() + static_cast<std::ptrdiff_t>(runEnd - range.location), key);
            index = runEnd;
        }
        return found;
    }

    // The part of the stretch inside the range.
    void colour(size_t from, size_t to, Object* color)
    {
        // Callers may pass stretches that reach past the range, or miss it altogether; clipping
        // then leaves from >= to and nothing is written.
        from = std::max(from, range.location);
        to = std::min(to, range.end());
        for (size_t index = from; index < to; ++index)
            colours[index - range.location] = color;
    }

    void removeKeys(size_t from, size_t to)
    {
        for (size_t index = std::max(from, range.location); index < std::min(to, range.end()); ++index)
            keys[index - range.location] = nullptr;
    }

    void keywords()
    {
        // The search stays inside the range, but the neighbour test below reads the whole text, so
        // a range starting at the "int" of "print" still sees the "r" before it and leaves the
        // word alone.
        std::u16string_view scope = characters.substr(range.location, range.length);
        for (std::u16string_view keyword : keywordList) {
            for (size_t at = scope.find(keyword); at != std::u16string_view::npos; at = scope.find(keyword, at + 1)) {
                size_t start = range.location + at;
                size_t end = start + keyword.size();
                // Digits and "_" are no letters here, so the "int" in "int32" or "my_int" is
                // coloured too.
                if ((start == 0 || !isSourceLetter(characters[start - 1])) && (end >= characters.size() || !isSourceLetter(characters[end])))
                    colour(start, end, &codeKeywordColor());
            }
        }
    }

    bool isOpeningQuote(size_t index) const { return characters[index] == u'"' && (index == 0 || characters[index - 1] != u'\\'); }

    // Starts with no literal open, so the range should begin outside one. Keys are removed up to
    // and including the opening quote, at the closing quote, and after the last literal. In a
    // range holding a = @"xy"; from index 0, the colour covers 4 to 8 and only the keys at 6 and 7
    // stay.
    void strings()
    {
        size_t scan = range.location;
        const size_t end = range.end();
        for (size_t index = scan; index < end; ++index) {
            if (!isOpeningQuote(index))
                continue;
            removeKeys(scan, index + 1);
            size_t closing = index + 1;
            while (closing < end && !isOpeningQuote(closing))
                ++closing;
            // Without a closing quote in the range, closing equals end; the minimum keeps the
            // literal from running one past it.
            size_t literalEnd = std::min(closing + 1, end);
            if (closing < end)
                removeKeys(closing, closing + 1);
            size_t start = index > 0 && characters[index - 1] == u'@' ? index - 1 : index;
            colour(start, literalEnd, &codeStringColor());
            scan = literalEnd;
            // The loop's increment then lands right after the literal, so its closing quote is not
            // taken as the next opening one.
            index = literalEnd - 1;
        }
        removeKeys(scan, end);
    }

    void lineComments()
    {
        // Cutting the text at the range's end, not its start, keeps the found positions valid as
        // indexes of the whole text.
        std::u16string_view scope = characters.substr(0, range.end());
        for (size_t at = scope.find(u"//", range.location); at != std::u16string_view::npos; at = scope.find(u"//", at + 1)) {
            size_t lineFeed = scope.find(u'\n', at);
            size_t end = lineFeed == std::u16string_view::npos ? scope.size() : lineFeed + 1;
            colour(at, end, &codeCommentColor());
            // The search resumes at end, so a second "//" in the same comment is not handled
            // again.
            at = end - 1;
        }
    }

    // Whether every character has the comment colour, or the colour a property key keeps in a
    // comment.
    bool isCommentColouredThroughout(size_t from, size_t to) const
    {
        // Colours are compared by address, which works because each colour function hands out one
        // shared object. An empty stretch counts as coloured.
        for (size_t index = from; index < to;) {
            Range run;
            Object* color = text.attributeAtIndex(*colorName, index, &run);
            if (color != &codeCommentColor() && color != &codePropStringColor())
                return false;
            index = run.end();
        }
        return true;
    }

    // Outside the range a comment is coloured in the text at once (when it is not already); the
    // property keys in it keep their colour, as in a text coloured whole.
    void colourOutsideRange(size_t from, size_t to)
    {
        if (from >= to || isCommentColouredThroughout(from, to))
            return;
        // The comment colour goes on the whole stretch first and the key colour over it; the other
        // way round the keys would lose theirs.
        text.addAttribute(*colorName, &codeCommentColor(), Range {from, to - from});
        for (size_t index = from; index < to;) {
            Range run;
            Object* key = text.attributeAtIndex(*keyName, index, &run);
            const size_t runEnd = std::min(run.end(), to);
            if (key)
                text.addAttribute(*colorName, &codePropStringColor(), Range {index, runEnd - index});
            index = runEnd;
        }
    }

    // Past the range the scan ends at the first comment that has its colour already: the text
    // beyond was coloured by the same scan when it was loaded or edited, and the scan's state after
    // that comment's end is what it was then.
    void blockComments()
    {
        // The comparison comes before the subtraction because size_t would wrap below zero:
        // location 1000 starts the search at 800, location 150 at 0.
        const size_t from = range.location > blockCommentLookBehind ? range.location - blockCommentLookBehind : 0;
        for (size_t at = characters.find(u"/*", from); at != std::u16string_view::npos; at = characters.find(u"/*", at)) {
            size_t close = characters.find(u"*/", at + 2);
            size_t end = close == std::u16string_view::npos ? characters.size() : close + 2;
            if (at >= range.end() && isCommentColouredThroughout(at, end))
                return;
            // A comment is split in up to three parts. For range {300, 50} and a comment from 250
            // to 400, 250 to 300 and 350 to 400 go straight to the text, and 300 to 350 goes to
            // the array.
            colourOutsideRange(at, std::min(end, range.location));
            colour(at, end, &codeCommentColor());
            colourOutsideRange(std::max(at, range.end()), end);
            at = end;
        }
    }

    // Runs after strings(), which has already dropped the keys outside literals, and after the
    // comment passes, so a key keeps its colour inside a comment.
    void propertyKeys()
    {
        for (size_t index = 0; index < range.length; ++index) {
            if (keys[index])
                colours[index] = &codePropStringColor();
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

// isCommentColouredThroughout() compares against this object's address, so making a new colour per
// call would stop the scan from recognising comments it has coloured.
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
    // The location is clamped first so that the subtraction for the length cannot wrap: location 8
    // and length 10 in 12 characters give length 4.
    range.location = std::min(range.location, characters.size());
    range.length = std::min(range.length, characters.size() - range.location);
    Colouring colouring {self, characters, range};
    colouring.keywords();
    colouring.strings();
    colouring.lineComments();
    // Opened before blockComments(), the first pass that can write to the text itself.
    self.beginEditing();
    colouring.blockComments();
    colouring.propertyKeys();
    self.setAttributeValues(*colouring.keyName, range, colouring.keys);
    self.setAttributeValues(*colouring.colorName, range, colouring.colours);
    self.endEditing();
}

double hangingIndentBlankWidth(const MutableAttributedString& self, size_t index)
{
    // Worked out by the first call only; later calls get the same width whatever text or index
    // they pass.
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
    const size_t from = std::min(range.location, characters.size());
    if (from >= end)
        return;
    // The styles of all the lines, given to the text at once.
    const Range firstLine = lineRangeForRange(characters, Range {from, 1});
    // Owns the new styles while values holds plain pointers to them, so it must live until
    // setAttributeValues() has been called. Growing the vector moves the references, not the
    // styles.
    std::vector<Ref<ParagraphStyle>> styles;
    std::vector<Object*> values;
    for (size_t position = from; position < end;) {
        const Range line = lineRangeForRange(characters, Range {position, 1});
        const Range indentation = indentationRangeOfLineAtRange(*string, line);
        // A line of whitespace only has no indentation range and counts as 0, giving 5 blank
        // widths; four leading blanks give 9. A tab counts as one character.
        const size_t indent = indentation.found() ? indentation.length : 0;
        auto* style = as<ParagraphStyle>(self.attributeAtIndex(*styleName, line.location, nullptr));
        const Ref<ParagraphStyle> base = style ? Ref<ParagraphStyle>(style) : ParagraphStyle::defaultParagraphStyle();
        const double headIndent = static_cast<double>(indent + hangingIndentBlankColumns) * hangingIndentBlankWidth(self, line.location);
        styles.push_back(base->withHeadIndent(headIndent));
        // One entry per character of the full line, even when the range starts or ends inside it,
        // so the values line up from firstLine.location on.
        values.insert(values.end(), line.length, styles.back().get());
        // The second operand makes the loop advance even if a line range came back empty.
        position = std::max(line.end(), position + 1);
    }
    self.setAttributeValues(*styleName, Range {firstLine.location, values.size()}, values);
}
