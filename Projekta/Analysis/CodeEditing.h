#pragma once

#include "Platform/Core/Values/Range.h"

#include <string>
#include <string_view>

// What the code text view computes on its text before it edits it: re-indentation of a block,
// bracket matching, the double-click ranges and the logging statement. Positions are UTF-16
// indexes.

// A re-indentation: the region of the text to replace, its new text, and what to select after.
struct Reindentation {
    Range region = notFoundRange();
    std::u16string text;
    Range selection = notFoundRange();
};

// -[SRCodeTextView prettyPrint:]: the block around the range re-indented. The region runs from
// the start of the range's line (back to the line of the last "{" before it, unless the region
// opens with "{") to the end of the line holding the range's end, line break excluded. Each line
// is moved by the running indentation: a line that opens a block puts its statements 3 columns in
// after a method header, else its brace 2 and its statements 1 column further; a closing brace
// returns to its opening brace's column. With a range the new text is selected from its first
// non-blank character; with a caret the caret goes to the first non-blank character of the last
// line (its end when blank). No region (not found) when the range reaches the text's end.
Reindentation reindentation(std::u16string_view text, Range range);

// The index of the bracket ("()", "[]" or "{}") that matches the one at the index, counting
// nesting of that pair only (strings and comments are not skipped); NotFound when the index holds
// no bracket or the text ends first.
size_t correspondingBracketIndex(std::u16string_view text, size_t index);

// The double-clicked part of a word: when the word holds a ":", only the text after the first
// colon when it lies before the clicked index, else the text before it; the word otherwise.
Range selectorPartOfWord(std::u16string_view text, Range word, size_t clicked);

// The range from a double-clicked bracket through its partner, both included; notFoundRange()
// when the index holds no bracket or the partner is missing.
Range bracketedRangeAtIndex(std::u16string_view text, size_t index);

// -[SRCodeTextView pasteQuicklog:]: `NSLog(@"<escaped>: %@", <text>);` where the escaped copy
// has every backslash doubled, every double quote escaped and every "%" doubled; *selectAt is
// the offset of the "@" of its "%@" (the escaped copy's length plus 11).
std::u16string quicklogStatement(std::u16string_view text, size_t* selectAt);

// The line range holds "#import ": its characters beyond ASCII are dropped. Other lines keep theirs.
std::u16string withoutStrayCharactersOnImportLines(std::u16string_view text);
