/*
 * Offers LaTeX conversion on strings, lookup of the next replaceable character, and extraction of
 * bracketed groups. Whole-text conversions hand the characters to the conversion routines and wrap
 * the result in a new string. The switches are one object shared by the whole process, without a
 * lock. latexRepresentationMathMode takes math and table mode from its arguments and only the line
 * feed suppression from the switches, so setMathMode does not change its result.
 */
#include "Baserik/TextConversion/SRStringLatexExtension.h"

#include "Baserik/TextConversion/ConversionTables.h"
#include "Baserik/TextConversion/LatexConversion.h"
#include "Baserik/TextConversion/ReplacementSearch.h"
#include "Platform/Core/Collections/Dictionary.h"

namespace {


struct LatexSwitches {
    bool mathMode = false;
    bool tableMode = false;
    bool suppressLineFeedReplacement = false;
};

// Returned by reference, so the setters change the one shared object, which is created on the
// first call.
LatexSwitches& switches()
{
    static LatexSwitches current;
    return current;
}

// The brace that closes the one at `opening`; npos when the text ends first.
size_t matchingClose(std::u16string_view text, size_t opening, char16_t open, char16_t close)
{
    // The bracket at `opening` raises the depth to 1, and the search ends where it is back at 0:
    // in "{a{b}c}" the depth goes 1, 2, 1, 0 and the result is 6. `open` and `close` must differ,
    // since an equal pair would only ever raise the depth.
    int depth = 0;
    for (size_t position = opening; position < text.size(); ++position) {
        if (text[position] == open)
            ++depth;
        else if (text[position] == close && --depth == 0)
            return position;
    }
    return std::u16string_view::npos;
}

// A null result means no closed group; an empty group gives an empty string instead. Without a
// closed group `range` is not written, so callers must test the result before using it.
Ref<String> textBetween(const String& self, Range* range, size_t start, char16_t open, char16_t close, bool unwrapDoubled)
{
    Range inside = rangeInsideBrackets(self.characters(), start, open, close, unwrapDoubled, range);
    if (!inside.found())
        return nullptr;
    return String::withCharacters(std::u16string(self.characters().substr(inside.location, inside.length)));
}

} // namespace

Range rangeInsideBrackets(std::u16string_view text, size_t start, char16_t open, char16_t close, bool unwrapDoubled, Range* group)
{
    // Only the first opening bracket is tried: "{a{b}" is not found, although the inner group is
    // closed. A `start` beyond the text also gives not found.
    size_t opening = text.find(open, start);
    size_t closing = opening == std::u16string_view::npos ? std::u16string_view::npos : matchingClose(text, opening, open, close);
    if (closing == std::u16string_view::npos)
        return notFoundRange();
    // Set before unwrapping, so it covers the outermost brackets: for "{{a}}" it is location 0,
    // length 5.
    if (group)
        *group = {opening, closing - opening + 1};
    Range inside {opening + 1, closing - opening - 1};
    // A layer is removed only when its first bracket closes at the very end. "{{a}}" goes from
    // location 1, length 3 to location 2, length 1, while "{{a}{b}}" keeps "{a}{b}". The length
    // test ends the loop for "{{}}", which leaves an empty range.
    while (unwrapDoubled && inside.length >= 2 && text[inside.location] == open
        && matchingClose(text, inside.location, open, close) == inside.end() - 1)
        inside = {inside.location + 1, inside.length - 2};
    return inside;
}

void setMathMode(bool mathMode, bool tableMode)
{
    switches().mathMode = mathMode;
    switches().tableMode = tableMode;
}

bool isMathMode()
{
    return switches().mathMode;
}

bool isTableMode()
{
    return switches().tableMode;
}

void setSuppressLineFeedReplacement(bool suppress)
{
    switches().suppressLineFeedReplacement = suppress;
}

bool isLineFeedReplacementSuppressed()
{
    return switches().suppressLineFeedReplacement;
}

Ref<String> latexRepresentation(const String& self)
{
    return latexRepresentationMathMode(self, false, false);
}

Ref<String> latexRepresentationMathMode(const String& self, bool mathMode, bool tableMode)
{
    LatexConversionOptions options {mathMode, tableMode, switches().suppressLineFeedReplacement};
    return String::withCharacters(latexFromText(self.characters(), options));
}

Range rangeOfControlCharacterWithLaTeXReplacement(const String& self, Ref<String>* replacement, Range range)
{
    return rangeOfReplacement(latexSpecialCharacters(), self, replacement, range);
}

Ref<Dictionary> replacementDicForUnicodeTranslationForText(bool text)
{
    auto dictionary = make<MutableDictionary>();
    // Keys are unique within a table, so no entry overwrites another. The table's longest-first
    // order is lost in the dictionary.
    for (const ReplacementTable::Entry& entry : unicodeToLatex(text).entries())
        dictionary->setObjectForKey(String::withCharacters(entry.replacement).get(), *String::withCharacters(entry.key));
    return dictionary;
}

Range rangeOfUnicodeWithLaTeXReplacement(const String& self, Ref<String>* replacement, Range range, bool text)
{
    // Unlike the search for control characters, this one needs the output; without it the range is
    // not even checked.
    if (!replacement)
        return notFoundRange();
    return rangeOfReplacement(unicodeToLatex(text), self, replacement, range);
}

Ref<String> prefixedWithBackSlash(const String& self)
{
    // Adds one backslash whatever the text begins with, also when that is a backslash already.
    return String::withCharacters(u"\\" + self.characters());
}

Ref<String> stringFromLatexRepresentation(const String& self)
{
    return String::withCharacters(textFromLatex(self.characters()));
}

Ref<String> stringAfterEmbracingUppercaseCharacters(const String& self)
{
    return String::withCharacters(embracingUppercaseCharacters(self.characters()));
}

Ref<String> stringAfterRemovingEmbracesFromUppercaseCharacters(const String& self)
{
    return String::withCharacters(removingEmbracesFromUppercaseCharacters(self.characters()));
}

Ref<String> stringBetweenBraces(const String& self)
{
    return stringBetweenBracesInRange(self, nullptr, 0);
}

Ref<String> stringBetweenBracesInRange(const String& self, Range* range, size_t start)
{
    return textBetween(self, range, start, u'{', u'}', true);
}

Ref<String> stringBetweenBracketsInRange(const String& self, Range* range, size_t start)
{
    // With unwrapping off, "[[1]]" gives "[1]", so the inner array stays intact.
    return textBetween(self, range, start, u'[', u']', false);
}
