/*
 * Checks text repairs with tables of input and expected output: control characters, spaces in
 * paths, property lists, quoted table cells, line splitting, the search for an opening brace, and
 * URL encoding. TextCase serves the functions that map one text to one text, while the others have
 * cases of their own. Many rows pin down what must stay unchanged, such as spaces that are already
 * escaped or a quote that is never closed.
 */
#include "Baserik/Strings/SpecialExtension.h"
#include "Baserik/Strings/URLExtension.h"

#include "LogCapture.h"

#include "Platform/Core/Collections/Array.h"

#include "StringTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the lines into plain strings that gtest can compare and print. The elements must be
// Strings, as the cast is unchecked.
std::vector<std::string> utf8Lines(const Array& lines)
{
    std::vector<std::string> result;
    for (const Ref<Object>& line : lines)
        result.push_back(static_cast<String&>(*line).utf8());
    return result;
}

struct TextCase {
    const char* input;
    const char* expected;
};

TEST(SpecialExtension, ReplacesKnownNonPrintables)
{
    // The first two inputs hold a backslash and a letter, not a real control character. Each
    // carriage return becomes a linefeed by itself, so "\r\n" yields two. Other control characters
    // turn into spaces, except the tab.
    TextCase cases[] = {
        {"a\\nb", "a\nb"},
        {"a\\rb", "a\nb"},
        {"a\r\nb", "a\n\nb"},
        {"a\u2028b", "a\nb"},
        {"a\x01\tb\x1F", "a \tb "},
        {"\\t stays", "\\t stays"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(stringAfterReplacingKnownNonPrintables(*text(c.input))->utf8(), c.expected) << c.input;
}

TEST(SpecialExtension, QuotesSpacesInPaths)
{
    // A leading space stays bare, and a space after a backslash is not escaped again. In the fifth
    // case the first of two spaces is already escaped, so only the second gains a backslash.
    TextCase cases[] = {
        {"/Users/a b/My Files", "/Users/a\\ b/My\\ Files"},
        {" lead", " lead"},
        {"a\\ b", "a\\ b"},
        {"a  b", "a\\ \\ b"},
        {"a\\  b", "a\\ \\ b"},
        {"", ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(stringAfterQuotingSpacesInPath(*text(c.input))->utf8(), c.expected) << c.input;
}

TEST(SpecialExtension, FixesPropertyListTexts)
{
    // The first case gains the semicolon missing before the closing brace. In the second, the C++
    // literal stands for four backslashes in the text, which shrink to one.
    TextCase cases[] = {
        {"{a = \"x\"}", "{a = \"x\";}"},
        {"{a = \"C:\\\\\\\\dir\";}", "{a = \"C:\\dir\";}"},
        {"{a = b;}", "{a = b;}"},
        {"no braces", "no braces"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(fixPropertyListString(*text(c.input))->utf8(), c.expected) << c.input;

    // The capture must exist before the call to receive the warning. The removed part starts right
    // after the brace, so the logged text includes the linefeed.
    LogCapture log;
    Ref<String> cut = fixPropertyListString(*"{a = b;}\n%%junk"_s);
    EXPECT_EQ(cut->utf8(), "{a = b;}");
    EXPECT_EQ(log.lines, std::vector<std::string> {"Warning: Removing tailing garbage chars: \n%%junk"});
}

TEST(SpecialExtension, RemovesLinefeedsInQuotedCells)
{
    // A closed cell loses its quotes along with its linefeeds, while an unclosed quote leaves the
    // text as it is.
    TextCase cases[] = {
        {"\"a\nb\";c\n\"d\ne\"\n", "ab;c\nde\n"},
        {"x;\"open\ncell", "x;\"open\ncell"},
        {"\"\"\n", "\n"},
        {"no quotes\n", "no quotes\n"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(stringAfterRemovingLinesfeedsInQuotedCells(*text(c.input))->utf8(), c.expected) << c.input;
}

TEST(SpecialExtension, SplitsLinesOutsideQuotes)
{
    struct Case {
        const char* input;
        // A linefeed at the very end adds no empty line, but one in the middle does. Three quotes
        // leave a cell open, so "\"q\"\"\nr" stays one line.
        std::vector<std::string> expected;
    } cases[] = {
        {"a\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\"x\ny\";1\nz", {"\"x\ny\";1", "z"}},
        {"a\n\"open\nrest", {"a", "\"open\nrest"}},
        {"\"q\"\"\nr", {"\"q\"\"\nr"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8Lines(*lineFeedSeparatedLines(*text(c.input))), c.expected) << c.input;

    // Splitting starts at index 4, the "d" of "cd", and appends to the lines already in the array.
    auto lines = MutableArray::withArray(*Array::withObjects({"kept"_s}));
    lineFeedSeparatedLines(*"ab\ncd\nef"_s, *lines, 4);
    EXPECT_EQ(utf8Lines(*lines), (std::vector<std::string> {"kept", "d", "ef"}));
}

TEST(SpecialExtension, FindsTheLineOfTheOpeningCurlyBrace)
{
    Ref<String> source = "int f() {\n  if (x) {\n    y();"_s;
    // The range runs from the start of the line with the nearest brace before the index up to that
    // index. The braces stand at 8 and 19 and the second line starts at 10. The index itself is
    // excluded, so 19 finds the first brace and 8 finds none; 1000 is cut to the length.
    EXPECT_EQ(rangeFromOpeningCurlyLineToIndex(*source, source->length()), (Range {10, source->length() - 10}));
    EXPECT_EQ(rangeFromOpeningCurlyLineToIndex(*source, 19), (Range {0, 19}));
    EXPECT_EQ(rangeFromOpeningCurlyLineToIndex(*source, 8), notFoundRange());
    EXPECT_EQ(rangeFromOpeningCurlyLineToIndex(*source, 0), notFoundRange());
    EXPECT_EQ(rangeFromOpeningCurlyLineToIndex(*source, 1000), (Range {10, source->length() - 10}));
}

TEST(URLExtension, EncodesForURLs)
{
    // Bytes of the UTF-8 form are escaped, so ü becomes %C3%BC. Reserved characters and "%" pass
    // through, which lets whole URLs keep their structure; a space and a plus sign thus both end
    // up as "+".
    TextCase cases[] = {
        {"a b", "a+b"},
        {"Grüße", "Gr%C3%BC%C3%9Fe"},
        {"€", "%E2%82%AC"},
        {"http://h/p?q=1&r=a+b#f", "http://h/p?q=1&r=a+b#f"},
        {"-._~:/?#[]@!$&'()*+,;=", "-._~:/?#[]@!$&'()*+,;="},
        {"100%", "100%"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"tab\tnl\n", "tab%09nl%0A"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(urlEncodedString(*text(c.input))->utf8(), c.expected) << c.input;
}

} // namespace
