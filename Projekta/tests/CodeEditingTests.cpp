// What the code view computes before it edits: the re-indentation of blocks against golden
// indentation, bracket matching, the double-click parts and the logging statement.

#include "Projekta/Analysis/CodeEditing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both helpers convert character by character, not from or to UTF-8, so they are right for ASCII
// texts only.
std::u16string u16(std::string_view text) { return std::u16string(text.begin(), text.end()); }
std::string u8(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The text with the re-indentation applied.
std::string reindented(std::string_view text, Range range, Range* selection = nullptr)
{
    std::u16string characters = u16(text);
    Reindentation change = reindentation(characters, range);
    // Handed out even when nothing changes. The tests read it as a range in the text after the
    // change.
    if (selection)
        *selection = change.selection;
    // Without a region there is nothing to replace and the text comes back as it was.
    if (change.region.found())
        characters.replace(change.region.location, change.region.length, change.text);
    return u8(characters);
}

// A method without any indentation and with one nested block. The text behind its last brace keeps
// a selection of the body from reaching the text's end, where no re-indentation takes place.
constexpr std::string_view flatMethod = "- (void)run\n{\nif (a)\n{\nb();\n}\nc();\n}\n// end\n";

} // namespace

// Statements go 3 columns in from their block, the braces of a nested block 2 columns in from the
// "if" before them: "if (a)" stands at 3, its braces at 5, "b();" at 6. The outer braces stay at
// 0.
TEST(CodeEditing, TabOverAMethodBodyIndentsItsNestedBlocksAsTheGoldenText)
{
    const size_t open = flatMethod.find('{');
    // The last brace closes the method, and the + 1 below takes it into the range: from 12 to 35
    // gives a length of 24.
    const size_t close = flatMethod.rfind('}');
    Range selection;
    const std::string result = reindented(flatMethod, Range {open, close + 1 - open}, &selection);
    EXPECT_EQ(result, "- (void)run\n"
                      "{\n"
                      "   if (a)\n"
                      "     {\n"
                      "      b();\n"
                      "     }\n"
                      "   c();\n"
                      "}\n"
                      "// end\n");
    // The selection still covers the same pair of braces, so its length grows with the 22 inserted
    // spaces, from 24 to 46.
    EXPECT_EQ(selection.location, open);
    EXPECT_EQ(result.substr(selection.location, selection.length), result.substr(open, result.rfind('}') + 1 - open));
    // Indented text stays as it is.
    EXPECT_EQ(reindented(result, Range {open, result.rfind('}') + 1 - open}), result);
}

TEST(CodeEditing, ACaretReindentsFromTheLastOpeningBraceAndLandsOnTheFirstCharacter)
{
    struct Case {
        const char* text;
        const char* caretBefore; // the caret stands before this text's first occurrence
        const char* expected;
        // The text in front of which the caret must stand afterwards, searched in the result
        // because the inserted spaces move it.
        const char* caretAt;
    };
    const Case cases[] = {
        // The region reaches back to the nested "{" and is indented after "if (a)".
        {"if (a)\n{\nb();\n}\n", "b();", "if (a)\n  {\n   b();\n}\n", "b();"},
        // After a method header the body moves 3 columns in.
        {"- (id)x\n{\nreturn nil;\n}\n", "return", "- (id)x\n{\n   return nil;\n}\n", "return"},
        // A blank line after Return becomes the running indentation, the caret at its end.
        {"- (id)x\n{\n   a();\n\n}\n", "\n}", "- (id)x\n{\n   a();\n   \n}\n", "\n}"},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        Range selection;
        // An empty range stands for a caret. Lines behind it are left alone, which is why the
        // closing brace in the first case stays at column 0.
        const std::string result = reindented(text, Range {text.find(c.caretBefore), 0}, &selection);
        EXPECT_EQ(result, c.expected) << c.text;
        EXPECT_EQ(selection.location, result.find(c.caretAt)) << c.text;
        EXPECT_EQ(selection.length, 0u) << c.text;
    }
}

TEST(CodeEditing, ARangeReachingTheTextsEndIsNotReindented)
{
    // The open brace would call for indenting "x;", so it is the range's end at 4, the text's
    // length, that prevents it.
    const std::u16string text = u"{\nx;";
    EXPECT_FALSE(reindentation(text, Range {text.size(), 0}).region.found()) << "Return at the very end";
    EXPECT_FALSE(reindentation(text, Range {0, text.size()}).region.found());
    EXPECT_FALSE(reindentation(u"", Range {0, 0}).region.found());
}

TEST(CodeEditing, BracketsMatchTheirPartnersCountingTheirOwnPairOnly)
{
    // The pair at 1 and 11 encloses another pair of parentheses, which must be counted, and a pair
    // of square brackets, which must not. From 1 the depth goes to 2 at index 3, to 1 at 5 and to
    // 0 at 11.
    const std::u16string text = u"f(g(x), [a]) { } )";
    struct Case {
        size_t index;
        size_t partner;
    };
    const Case cases[] = {
        {1, 11}, {3, 5}, {5, 3}, {8, 10}, {11, 1}, {13, 15}, {15, 13},
        {17, NotFound}, // a closing bracket without partner
        {0, NotFound},  // no bracket
        {40, NotFound}, // beyond the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(correspondingBracketIndex(text, c.index), c.partner) << c.index;
    EXPECT_EQ(correspondingBracketIndex(u"((", 0), NotFound) << "the text ends first";
}

TEST(CodeEditing, DoubleClicksSelectTheSelectorPartOrTheBracketedText)
{
    const std::u16string selector = u"[x setValue:y forKey:k]";
    const size_t word = selector.find(u"setValue:y");
    // Covers "setValue:y", 10 characters with the colon at offset 8, as the word that a double
    // click would give.
    const Range wordRange {word, 10};
    // The index is the end of the word, one behind "y", and still counts as the part after the
    // colon. The colon itself belongs to neither part.
    EXPECT_EQ(selectorPartOfWord(selector, wordRange, word + 9 + 1), (Range {word + 9, 1})) << "after the colon";
    EXPECT_EQ(selectorPartOfWord(selector, wordRange, word + 2), (Range {word, 8})) << "before the colon";
    // A word without a colon comes back whole.
    EXPECT_EQ(selectorPartOfWord(u"plain", Range {0, 5}, 2), (Range {0, 5}));

    const std::u16string call = u"a = f(g(1), 2);";
    // From the parenthesis at 5 to its partner at 13, both included, are 9 characters; the inner
    // pair at 7 and 9 does not end the range.
    EXPECT_EQ(bracketedRangeAtIndex(call, 5), (Range {5, 9})) << "from the first parenthesis through its own partner";
    EXPECT_EQ(bracketedRangeAtIndex(call, 13), (Range {5, 9}));
    EXPECT_FALSE(bracketedRangeAtIndex(u"f(", 1).found());
}

TEST(CodeEditing, TheLoggingStatementEscapesItsFormatAndSelectsTheArgumentsAt)
{
    size_t selectAt = 0;
    // In the format the quote and the backslash get a backslash and the percent sign is doubled,
    // while the argument behind it repeats the text unchanged.
    const std::u16string statement = quicklogStatement(u"a\"b\\c%", &selectAt);
    EXPECT_EQ(u8(statement), "NSLog(@\"a\\\"b\\\\c%%: %@\", a\"b\\c%);");
    EXPECT_EQ(statement[selectAt], u'@');
    // The literal itself also starts with an "@", so the percent sign before it proves that the
    // one in the format was found.
    EXPECT_EQ(statement[selectAt - 1], u'%');
}

TEST(CodeEditing, OnlyImportLinesLoseCharactersBeyondAscii)
{
    // The two angle quotes go from the import line, while the umlaut and the sharp s in the
    // comment line stay. The last line has no line break and must come through too.
    EXPECT_EQ(withoutStrayCharactersOnImportLines(u"#import \u00abA.h\u00bb\n// gr\u00fc\u00dfe\nx"), u"#import A.h\n// gr\u00fc\u00dfe\nx");
    EXPECT_EQ(withoutStrayCharactersOnImportLines(u"// \u00fc"), u"// \u00fc");
}
