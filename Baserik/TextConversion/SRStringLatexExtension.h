#pragma once

// Strings as LaTeX source and back. The in-place forms on mutable strings are in
// NSMutableStringLatexExtension.h.

#include "Platform/Core/Values/String.h"

class Dictionary;

// Process-wide switches, all initially off; set at start-up and used from the main thread.
// Math and table mode are read by the placeholder templates when they convert for LaTeX.
void setMathMode(bool mathMode, bool tableMode);
bool isMathMode();
bool isTableMode();
// While on, latexRepresentation leaves tabs alone (no tables from tab-separated lines).
void setSuppressLineFeedReplacement(bool suppress);
bool isLineFeedReplacementSuppressed();

// latexRepresentationMathMode with math and table mode off.
Ref<String> latexRepresentation(const String& self);
// The text as LaTeX source: special characters escaped, non-ASCII characters in LaTeX notation
// (math-mode forms with mathMode), the mini markup turned into LaTeX: "<CR>" a line break,
// "[**title**]" a subsection, "[*title*]" a paragraph heading, tab-separated lines a tabular.
// Empty lines become paragraph breaks, or with tableMode every line feed a line break.
Ref<String> latexRepresentationMathMode(const String& self, bool mathMode, bool tableMode);

// The next LaTeX special character inside the range and its replacement; not found when none.
Range rangeOfControlCharacterWithLaTeXReplacement(const String& self, Ref<String>* replacement, Range range);
// Characters to LaTeX: the form for running text (text) or for math mode, keyed by character.
Ref<Dictionary> replacementDicForUnicodeTranslationForText(bool text);
// The next character of that table inside the range; not found without a replacement output.
Range rangeOfUnicodeWithLaTeXReplacement(const String& self, Ref<String>* replacement, Range range, bool text);

// "\" followed by the text.
Ref<String> prefixedWithBackSlash(const String& self);
// LaTeX accent notation ("\'{e}", "\"o", "{\ae}", ...) back to characters, braces around single
// capitals removed.
Ref<String> stringFromLatexRepresentation(const String& self);
// Capitals outside "$" math in braces (for BibTeX), the first character never; and back.
Ref<String> stringAfterEmbracingUppercaseCharacters(const String& self);
Ref<String> stringAfterRemovingEmbracesFromUppercaseCharacters(const String& self);

// The text inside the first "{...}" group at or after `start` (nil when it is not closed);
// doubled braces around the whole ("{{a}}") give the innermost text. `range` receives the
// group's range, braces included.
Ref<String> stringBetweenBraces(const String& self);
Ref<String> stringBetweenBracesInRange(const String& self, Range* range, size_t start);
// The same for "[...]", without removing doubled brackets, which are nested arrays in JSON.
Ref<String> stringBetweenBracketsInRange(const String& self, Range* range, size_t start);
// The range inside the first group of `open` ... `close` at or after `start`, as the two
// operations above find it (every bracket counts, also inside quoted texts); not found when the
// group is not closed. `group` receives the group's range, brackets included.
Range rangeInsideBrackets(std::u16string_view text, size_t start, char16_t open, char16_t close, bool unwrapDoubled,
    Range* group = nullptr);
