// The analysis of source text: lines, indentation, quoted text, blanked comments and literals,
// brace balance and the method index of a fixture file; the one-pass quote blanking against a
// direct coding of its per-quote rule on random texts.

#include "Projekta/Analysis/CodeExtension.h"
#include "Projekta/Analysis/TextExtension.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

Ref<String> codeText(const char* utf8) { return String::withUTF8(utf8); }

// A null reference prints as "<nil>", so a missing result fails the comparison with readable text
// and is not dereferenced.
std::string utf8Of(const Ref<String>& string) { return string ? string->utf8() : "<nil>"; }

// The casts are unchecked: the entry must be a Dictionary that holds a String under the key, or
// the test crashes where it should fail.
std::string entryText(Object* dictionary, const char* key) { return static_cast<String*>(static_cast<Dictionary*>(dictionary)->objectForKey(key))->utf8(); }

// Like entryText, this relies on the key being present, here with a Number behind it.
unsigned long long entryNumber(Object* dictionary, const char* key)
{
    return static_cast<Number*>(static_cast<Dictionary*>(dictionary)->objectForKey(key))->unsignedLongLongValue();
}

// The rule as stated, quote by quote: a quote without a backslash before it that opens a closed
// literal (asked of the index after it) has that literal replaced, and the scan goes on at the
// literal's start.
std::u16string quotesBlankedOneByOne(std::u16string characters, char16_t replacement)
{
    // The size is read again on each round because erasing a literal shortens the text during the
    // scan.
    for (size_t index = 0; index < characters.size(); ++index) {
        if (characters[index] != u'"' && characters[index] != u'\'')
            continue;
        // One preceding backslash is enough to pass over a quote as an opener, even when that
        // backslash is itself escaped.
        if (index > 0 && characters[index - 1] == u'\\')
            continue;
        // The question is put one index further on because an opening quote does not count as
        // inside its own literal. The String is built anew each time, so it reflects the literals
        // already replaced.
        Range literal = rangeOfQuotedTextAtIndex(*String::withCharacters(characters), index + 1);
        if (!literal.found())
            continue;
        // A replacement of zero means deletion. Any other character fills the literal, quotes
        // included, at equal length, so later positions stay valid.
        if (replacement)
            characters.replace(literal.location, literal.length, literal.length, replacement);
        else
            characters.erase(literal.location, literal.length);
        // The loop's increment brings the index back to the literal's start, where after an
        // erasure the next unread character now stands. For a literal at 0 the unsigned value
        // wraps around and the increment returns it to 0.
        index = literal.location - 1;
    }
    return characters;
}

} // namespace

TEST(TextExtension, LinesCountEachBreakOnceAndIndexesBeyondTheTextStayBeyondIt)
{
    struct Case {
        const char* text;
        size_t index;
        size_t line;
    };
    const Case lineCases[] = {
        {"a\r\nb", 3, 2}, {"a\r\nb", 2, 2}, {"a\r\nb", 1, 1}, {"a\nb\rc\r\nd\n\ne", 7, 4}, {"a\nb\rc\r\nd\n\ne", 10, 6},
        {"a\n", 2, 2}, {"a", 99, 1}, {"", 0, 1},
    };
    for (const Case& c : lineCases)
        EXPECT_EQ(lineNumberAtIndex(*codeText(c.text), c.index), c.line) << c.text << " at " << c.index;

    auto lines = codeText("a\nb\rc\r\nd\n\ne");
    const size_t starts[] = {0, 0, 2, 4, 7, 9, 10};
    for (size_t line = 0; line < std::size(starts); ++line)
        EXPECT_EQ(indexAtLineNumber(*lines, line), starts[line]) << line;
    EXPECT_EQ(indexAtLineNumber(*codeText("a\r\nb"), 2), 3u);
    EXPECT_GT(indexAtLineNumber(*lines, 7), lines->length()) << "a line the text does not have lies past its end";
    EXPECT_EQ(rangeAtLineNumber(*lines, 4), (Range {7, 2}));
    EXPECT_EQ(rangeAtLineNumber(*lines, 3), (Range {4, 3})) << "the pair ends the line";
    // For a missing line the range is clamped to an empty one at the end of the text, whereas
    // indexAtLineNumber answers a position past the end.
    EXPECT_EQ(rangeAtLineNumber(*lines, 9), (Range {lines->length(), 0}));

    // The count is of line breaks, so text without one gives 0 and an unfinished last line adds
    // nothing.
    EXPECT_EQ(countOfLines(*codeText("one\ntwo")), 1u);
    EXPECT_EQ(countOfLines(*codeText("one")), 0u);
    EXPECT_EQ(countOfLines(*codeText("one\r\ntwo\r\n")), 2u);
}

TEST(TextExtension, IndentationQuotedTextAndMethodHeaderLines)
{
    auto code = codeText("\t  foo\n   \nbar");
    // The lines of this text start at 0, 7 and 11. Index 4 lies in "foo", and the answer covers
    // the tab and two blanks before it.
    EXPECT_EQ(indentationRangeOfLineAtIndex(*code, 4), (Range {0, 3}));
    EXPECT_EQ(indentationRangeOfLineAtIndex(*code, 8), notFoundRange()) << "a line of blanks has none";
    // A line that starts with text has an empty range at its start, which is a found range and
    // differs from the blank line's answer.
    EXPECT_EQ(indentationRangeOfLineAtIndex(*code, 12), (Range {11, 0}));
    // From "bar" the search passes over the line of blanks at 7 and answers the first line
    // together with its break, 7 characters.
    EXPECT_EQ(previousNonEmtpyLineAtIndex(*code, 12), (Range {0, 7}));
    EXPECT_EQ(previousNonEmtpyLineAtIndex(*code, 2), (Range {0, 7})) << "the first line answers itself";
    EXPECT_EQ(previousNonEmtpyLineAtIndex(*codeText("\n  \nx"), 4), (Range {0, 1})) << "the first line when all before are empty";

    struct Case {
        const char* text;
        size_t index;
        Range expected;
    };
    // Expected ranges hold both quotes. In the first text the literal opens at 4 and closes at 9,
    // so {4, 6}; index 9, the closing quote itself, still counts as inside. With two backslashes
    // it closes at 8, so {4, 5}, and the quote at 10 opens nothing that is closed.
    const Case quoteCases[] = {
        // One backslash escapes the inner quote: the literal runs to the last quote.
        {R"(x = "a\"b"; y)", 6, {4, 6}},
        {R"(x = "a\"b"; y)", 9, {4, 6}},
        // Two backslashes do not: the literal ends at the inner quote.
        {R"(x = "a\\"b"; y)", 6, {4, 5}},
        {R"(x = "a\\"b"; y)", 10, notFoundRange()},
        // The opening quote is not inside; after the closing one nothing is.
        {R"(s = 'it"s';)", 4, notFoundRange()},
        {R"(s = 'it"s';)", 7, {4, 6}},
        {R"(s = 'it"s';)", 10, notFoundRange()},
        {R"(open "never closed)", 9, notFoundRange()},
    };
    for (const Case& c : quoteCases)
        EXPECT_EQ(rangeOfQuotedTextAtIndex(*codeText(c.text), c.index), c.expected) << c.text << " at " << c.index;

    // A sign counts only in the first column and followed by a blank, so "-(id)init" and an
    // indented header are both refused below.
    for (const char* header : {"+ (void)initialize", "- (id)init", "@interface A : B"})
        EXPECT_TRUE(lineException(*codeText(header))) << header;
    for (const char* other : {"-(id)init", "  - (id)init", "@implementation A", "x - (y)"})
        EXPECT_FALSE(lineException(*codeText(other))) << other;
    // The range covers exactly "- (id)init", so the check looks at the start of the range and not
    // at the start of the string.
    EXPECT_TRUE(lineExceptionInRange(*codeText("{\n- (id)init\n"), Range {2, 10}));
}

TEST(CodeExtension, CommentsAndLiteralsAreBlankedAndBracesCountOutsideLiterals)
{
    struct Case {
        const char* text;
        const char* comments;
    };
    const Case commentCases[] = {
        {"a /* b", "a     "},
        {"a /* b */ c", "a      */ c"},
        // Line comments first: a "/*" behind "//" opens nothing.
        {"a // b /* c\nd */ e", "a          \nd */ e"},
        {"x = \"// in a string\";", "x = \"                "},
    };
    for (const Case& c : commentCases) {
        auto blanked = stringByDeletingCComments(*codeText(c.text));
        EXPECT_EQ(utf8Of(blanked), c.comments) << c.text;
        // Equal length lets a position found in the blanked text be used unchanged in the source.
        EXPECT_EQ(blanked->length(), codeText(c.text)->length());
    }

    // The escaped quote does not end the first literal, so its 6 characters and the 3 of 'd' are
    // replaced, quotes included.
    EXPECT_EQ(utf8Of(stringByReplacingQuotesWithCharacter(*codeText(R"(a "b\"c" 'd' e)"), u'x')), R"(a xxxxxx xxx e)");
    EXPECT_EQ(utf8Of(stringByDeletingQuotes(*codeText(R"(a "b\"c" 'd' e)"))), "a   e");
    // A literal that is never closed is left as it stands.
    EXPECT_EQ(utf8Of(stringByDeletingQuotes(*codeText(R"(open "never)"))), R"(open "never)");

    struct Offset {
        const char* text;
        long offset;
    };
    const Offset offsets[] = {
        {"{ x = \"}\"; }", 0}, {"{ c = '{';", 1}, {"{ /* { */", 2}, {"{ // }", 0}, {"{ s = \"never { closed", 1}, {"}}", -2},
    };
    for (const Offset& c : offsets)
        EXPECT_EQ(blockOffset(*codeText(c.text)), c.offset) << c.text;
    // The range cuts out "{}", which balances although the whole text does not.
    EXPECT_EQ(countBlockOffsetInRange(*codeText("{{}"), Range {1, 2}), 0);
}

TEST(CodeExtension, MethodNamesComeFromTheirHeaders)
{
    struct Case {
        const char* block;
        std::vector<std::string> names;
    };
    // A name is the sign followed by the selector with its colons; types and argument names fall
    // away. Unlike lineException, the index also takes a header with no blank after the sign, as
    // in "-(BOOL) isEmpty".
    const Case cases[] = {
        {"@implementation A\n- (id)initWithFrame:(NSRect)frame textContainer:(NSTextContainer *)container {\n}\n@end",
            {"-initWithFrame:textContainer:"}},
        {"@interface A\n+ (void)initialize;\n@end", {"+initialize"}},
        {"@interface A\n- (void)setX:(int)x;\n-(BOOL) isEmpty;\n- (void)a:(int)x b:(int)y c:(id)z;\n@end", {"-setX:", "-isEmpty", "-a:b:c:"}},
        // A header without "{" or ";" in its region is dropped.
        {"@interface A\n- (void)unfinished\n@end", {}},
    };
    for (const Case& c : cases) {
        auto block = codeText(c.block);
        auto methods = indexObjectiveCInRange(*block, Range {0, block->length()});
        std::vector<std::string> names;
        for (const auto& method : *methods)
            names.push_back(entryText(method.get(), "name"));
        EXPECT_EQ(names, c.names) << c.block;
    }
}

TEST(CodeExtension, TheIndexOfAFileListsEachClassBlockWithItsMethodsAndLines)
{
    std::ifstream file(TEST_FIXTURES_DIR "/analysis/Counter.m");
    std::stringstream contents;
    contents << file.rdbuf();
    auto source = String::withUTF8(contents.str());
    // An unopened fixture leaves the stream empty, so this stops the test before the checks that
    // need its text.
    ASSERT_GT(source->length(), 0u);

    auto blocks = rangesOfObjectiveCBlocks(*source);
    ASSERT_EQ(blocks->count(), 2u);
    for (const auto& block : *blocks) {
        auto location = entryNumber(block.get(), "location");
        auto length = entryNumber(block.get(), "length");
        // The location and length refer to the whole file. The view borrows the characters of
        // source, which must outlive it.
        std::u16string_view blockText = std::u16string_view(source->characters()).substr(location, length);
        // The two letters fit both "@interface" and "@implementation".
        EXPECT_TRUE(blockText.starts_with(u"@i")) << location;
        EXPECT_TRUE(blockText.ends_with(u"@end")) << location;
    }

    struct Method {
        std::string name;
        unsigned long long line;
    };
    // Line numbers count from 1 in the whole file, not within the class block, so adding or
    // removing a line in Counter.m shifts the ones after it. The interface's entry comes first, as
    // in the file, and both blocks list their methods separately.
    const std::vector<std::pair<std::string, std::vector<Method>>> expected = {
        // The interface line names its superclass after a blank: the name keeps the blank.
        {"Counter ", {{"+initialize", 9}, {"-initWithFrame:textContainer:", 10}, {"-setLabel:", 11}}},
        {"Counter", {{"+initialize", 15}, {"-initWithFrame:textContainer:", 21}, {"-setLabel:", 30}}},
    };
    auto classes = index(*source);
    ASSERT_EQ(classes->count(), expected.size());
    for (size_t number = 0; number < expected.size(); ++number) {
        Object* entry = classes->objectAtIndex(number);
        EXPECT_EQ(entryText(entry, "name"), expected[number].first);
        auto* methods = static_cast<Array*>(static_cast<Dictionary*>(entry)->objectForKey("methods"));
        // The counts must agree before the loop, which uses the same item number in both lists.
        ASSERT_EQ(methods->count(), expected[number].second.size()) << number;
        for (size_t item = 0; item < methods->count(); ++item) {
            Object* method = methods->objectAtIndex(item);
            EXPECT_EQ(entryText(method, "name"), expected[number].second[item].name);
            EXPECT_EQ(entryNumber(method, "line"), expected[number].second[item].line) << expected[number].second[item].name;
            auto location = entryNumber(method, "location");
            EXPECT_EQ(lineNumberAtIndex(*source, location), expected[number].second[item].line);
            // A method's location is that of its "+" or "-" sign, which is also the first
            // character of its name.
            EXPECT_EQ(source->characters()[location], expected[number].second[item].name[0]);
        }
    }
}

TEST(CodeExtension, TheOnePassQuoteBlankingAnswersAsTheRuleQuoteByQuote)
{
    // Texts of quotes, backslashes, letters and line breaks, where literals nest, stay open and
    // are escaped in every way.
    const char16_t alphabet[] = {u'"', u'\'', u'\\', u'a', u'b', u'\n', u' '};
    // The fixed seed repeats the same texts on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<size_t> lengths(0, 40);
    // The distribution includes its upper bound, hence the last valid index.
    std::uniform_int_distribution<size_t> letters(0, std::size(alphabet) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::u16string characters;
        // The length is drawn once, in the loop's initialiser. A length of 0 gives the empty text,
        // which is tested too.
        for (size_t length = lengths(random); characters.size() < length;)
            characters += alphabet[letters(random)];
        auto source = String::withCharacters(characters);
        // Zero takes the deleting path, where the text shrinks; the other two keep its length.
        for (char16_t replacement : {u' ', u'x', char16_t(0)}) {
            std::u16string expected = quotesBlankedOneByOne(characters, replacement);
            ASSERT_EQ(stringByReplacingQuotesWithCharacter(*source, replacement)->characters(), expected)
                << source->utf8() << " with " << int(replacement);
        }
    }
}
