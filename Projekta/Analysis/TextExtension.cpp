/*
 * Answers questions about lines, indentation and quoted text by scanning UTF-16 characters. Line
 * numbers come from counting breaks from the start, which LineCounter can continue between calls,
 * while line ranges are found by walking outwards from a position. Quote handling rests on one
 * backslash rule, closesLiteral(), shared by the forward scan that finds an open literal and the
 * search for its end. Positions beyond the text are mostly clamped to its end.
 */
#include "Projekta/Analysis/TextExtension.h"

#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>

namespace {

constexpr bool isQuote(char16_t character) { return character == u'"' || character == u'\''; }

// Bounds the lines of lineRangeForRange(). LineCounter and indexAtLineNumber() count only "\n" and
// "\r", so the other three split ranges without raising line numbers.
bool isLineBreak(char16_t character) { return character == u'\n' || character == u'\r' || character == 0x2028 || character == 0x2029 || character == 0x85; }

// Clamps both ends, because substr() throws when the start lies beyond the text.
std::u16string_view substring(const String& self, Range range)
{
    std::u16string_view text = self.characters();
    size_t start = std::min(range.location, text.size());
    return text.substr(start, std::min(range.length, text.size() - start));
}

} // namespace

bool isSourceWhitespace(char16_t character)
{
    static const Ref<CharacterSet> whitespace = CharacterSet::whitespaceAndNewlineCharacterSet();
    return whitespace->characterIsMember(character);
}

bool isSourceLetter(char16_t character)
{
    static const Ref<CharacterSet> letters = CharacterSet::letterCharacterSet();
    return letters->characterIsMember(character);
}

size_t LineCounter::lineNumberAtIndex(size_t index)
{
    index = std::min(index, text_.size());
    // An index before the last one restarts the count from the text's start: the answer stays
    // right, but the single pass is lost.
    if (index < position_) {
        position_ = 0;
        breaks_ = 0;
    }
    for (; position_ < index; ++position_) {
        char16_t character = text_[position_];
        // A line feed after a carriage return belongs to its pair, counted at the return.
        if (character == u'\r' || (character == u'\n' && (position_ == 0 || text_[position_ - 1] != u'\r')))
            ++breaks_;
    }
    return breaks_ + 1;
}

size_t lineNumberAtIndex(const String& self, size_t index) { return LineCounter(self.characters()).lineNumberAtIndex(index); }

size_t indexAtLineNumber(const String& self, size_t line)
{
    if (line < 2)
        return 0;
    std::u16string_view text = self.characters();
    size_t breaks = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != u'\n' && text[index] != u'\r')
            continue;
        if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            ++index;
        if (++breaks == line - 1)
            return index + 1;
    }
    return text.size() + 1;
}

Range lineRangeForRange(std::u16string_view text, Range range)
{
    size_t start = std::min(range.location, text.size());
    // Taken before start moves back, so it still marks the end of the requested range. The later
    // test last > start keeps a range at the very end of "a\n" from taking the break of the line
    // before; the result is {2, 0}.
    size_t last = std::min(start + range.length, text.size());
    while (start > 0 && !isLineBreak(text[start - 1]))
        --start;
    // A range ending right after a line break ends with that line.
    size_t end = range.length > 0 && last > start && isLineBreak(text[last - 1]) ? last - 1 : last;
    while (end < text.size() && !isLineBreak(text[end]))
        ++end;
    if (end < text.size())
        end += text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1;
    return Range {start, end - start};
}

Range rangeAtLineNumber(const String& self, size_t line)
{
    std::u16string_view text = self.characters();
    size_t index = indexAtLineNumber(self, line);
    if (index >= text.size())
        return Range {text.size(), 0};
    return lineRangeForRange(text, Range {index, 1});
}

// Amounts to the number of line breaks: "a\nb" gives 1, "a\nb\n" gives 2 and an empty text 0.
size_t countOfLines(const String& self) { return lineNumberAtIndex(self, self.length()) - 1; }

Range indentationRangeOfLineAtRange(const String& self, Range lineRange)
{
    std::u16string_view line = substring(self, lineRange);
    // Line breaks are whitespace too, so a blank line runs through the loop with its terminator
    // and ends as not found.
    for (size_t index = 0; index < line.size(); ++index)
        if (!isSourceWhitespace(line[index]))
            return Range {lineRange.location, index};
    return notFoundRange();
}

Range indentationRangeOfLineAtIndex(const String& self, size_t index)
{
    return indentationRangeOfLineAtRange(self, lineRangeForRange(self.characters(), Range {index, 0}));
}

bool closesLiteral(std::u16string_view text, size_t position)
{
    size_t backslashes = 0;
    // The bound stops the walk at the text's start. One backslash before the quote leaves a
    // remainder of 1 and the literal goes on; two are an escaped backslash, and the quote closes.
    while (position > backslashes && text[position - backslashes - 1] == u'\\')
        ++backslashes;
    return backslashes % 2 == 0;
}

size_t closingQuoteOfLiteral(std::u16string_view text, size_t open)
{
    for (size_t index = open + 1; index < text.size(); ++index)
        if (text[index] == text[open] && closesLiteral(text, index))
            return index;
    return NotFound;
}

// Needs the whole text, not just the character, since closesLiteral() looks back from the
// position. Backslashes matter only for closing; a quote met while none is open always opens.
void QuoteScan::step(std::u16string_view text, size_t position)
{
    char16_t character = text[position];
    if (!isQuote(character))
        return;
    if (!open) {
        open = character;
        openedAt = position;
    } else if (character == open && closesLiteral(text, position)) {
        open = 0;
    }
}

Range rangeOfQuotedTextAtIndex(const String& self, size_t index)
{
    std::u16string_view text = self.characters();
    QuoteScan scan;
    // Stops before the index, so an opening quote at the index is not yet taken while a closing
    // one still finds its literal open. In a "b" c, index 2 gives not found, and 3 and 4 give {2,
    // 3}.
    for (size_t position = 0; position < std::min(index, text.size()); ++position)
        scan.step(text, position);
    if (!scan.open)
        return notFoundRange();
    size_t closing = closingQuoteOfLiteral(text, scan.openedAt);
    return closing == NotFound ? notFoundRange() : Range {scan.openedAt, closing - scan.openedAt + 1};
}

bool lineExceptionInRange(const String& self, Range range)
{
    // Compares from the range's first character, so an indented header does not match.
    std::u16string_view line = substring(self, range);
    return line.starts_with(u"+ (") || line.starts_with(u"- (") || line.starts_with(u"@interface");
}

bool lineException(const String& self) { return lineExceptionInRange(self, Range {0, self.length()}); }
