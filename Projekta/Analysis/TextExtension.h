#pragma once

#include "Platform/Core/Values/Range.h"

#include <cstddef>
#include <string_view>

class String;

// -[NSString(TextExtension) ...]: lines, indentation and quoted text of source text. Positions are
// UTF-16 indexes, lines count from 1, a line break is "\n", "\r" or "\r\n" (one break).

// The line of the character at the index; an index beyond the text counts as the text's end.
size_t lineNumberAtIndex(const String& self, size_t index);
// The index of the line's first character (0 below line 2); beyond the text, length + 1, when the
// text has fewer lines.
size_t indexAtLineNumber(const String& self, size_t line);
// The line range (terminator included) at the line's first index; an empty range at the text's
// end for a line beyond it.
Range rangeAtLineNumber(const String& self, size_t line);
// lineNumberAtIndex of the length, minus 1.
size_t countOfLines(const String& self);
// The leading whitespace of the line that starts the range, up to its first other character;
// notFoundRange() for a line of whitespace only.
Range indentationRangeOfLineAtRange(const String& self, Range lineRange);
Range indentationRangeOfLineAtIndex(const String& self, size_t index);
// The quoted text ("..." or '...', quotes included) that holds the index, or notFoundRange(). A
// quote closes its literal unless an odd number of backslashes stands right before it; the
// opening quote itself is not inside.
Range rangeOfQuotedTextAtIndex(const String& self, size_t index);
// Whether the text begins with "+ (", "- (" or "@interface": a method header or interface line.
bool lineException(const String& self);
bool lineExceptionInRange(const String& self, Range range);

// The platform's line range: from the start of the line holding range.location to after the line
// break ending the line holding the range's end (the text's end for the last line).
Range lineRangeForRange(std::u16string_view text, Range range);
// Whether the character is a blank, tab or line break (the whitespace-and-newline set).
bool isSourceWhitespace(char16_t character);
// Whether the character is a letter of the platform's letter set (digits and "_" are none).
bool isSourceLetter(char16_t character);
// Whether the quote at the position closes its literal: an even number of backslashes (or none)
// stands right before it.
bool closesLiteral(std::u16string_view text, size_t position);
// The position of the closing quote of the literal opening at `open` (its quote character), by
// the backslash rule; NotFound when it never closes.
size_t closingQuoteOfLiteral(std::u16string_view text, size_t open);

// The scan of quoted text from the text's start: the literal open after the characters taken (a
// quote opens one while none is open; the open quote closes it by the backslash rule; the other
// quote inside is ignored).
struct QuoteScan {
    char16_t open = 0;
    size_t openedAt = 0;
    // Takes the character at the position, after those before it.
    void step(std::u16string_view text, size_t position);
};

// Line numbers of indexes asked in ascending order, each answered by scanning on from the last
// one: the line numbers of a whole file's methods in one pass.
class LineCounter {
public:
    explicit LineCounter(std::u16string_view text) : text_(text) {}
    size_t lineNumberAtIndex(size_t index);

private:
    std::u16string_view text_;
    size_t position_ = 0;
    size_t breaks_ = 0;
};
