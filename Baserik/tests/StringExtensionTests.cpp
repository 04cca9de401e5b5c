/*
 * Checks the string helpers for removing, replacing, counting, capitalizing, building and parsing
 * text, mostly through tables whose rows name an operation or an input with its expected result.
 * Functions with the same signature share one table, which puts their differences side by side, as
 * with the leading and tailing forms. The last test reaches operations by name through valueForKey
 * instead of calling them, so it depends on their registration as well as on their results.
 */
#include "Baserik/Strings/SRStringExtension.h"

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Number.h"

#include "StringTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(StringExtension, RemovesCharactersBySet)
{
    using Operation = std::function<Ref<String>(const String&, const String&)>;
    // std::function lets plain functions and the lambda below stand in one table. The lambda
    // adapts the one operation that takes a CharacterSet by building the set from the members'
    // text.
    const Operation leading = stringAfterRemovingLeadingCharactersInString;
    const Operation tailing = stringAfterRemovingTailingCharactersInString;
    const Operation all = stringAfterRemovingAllCharactersInString;
    const Operation allNotInSet = [](const String& self, const String& members) {
        return stringAfterRemovingAllOccurancesNotInSet(self, *CharacterSet::characterSetWithCharactersInString(members));
    };
    // The members are a set of characters, not a sequence: "+-" strips "-+-" from the front of
    // "-+-x-". The last row works the other way round and keeps only the members, so "a1b22c"
    // gives "122".
    struct Case {
        const char* name;
        Operation operation;
        const char* input;
        const char* members;
        const char* expected;
    } cases[] = {
        {"leading", leading, "  ab c ", " ", "ab c "},
        {"tailing", tailing, "  ab c ", " ", "  ab c"},
        {"leading, several members", leading, "-+-x-", "+-", "x-"},
        {"tailing, several members", tailing, "-x+-+", "+-", "-x"},
        // A text made only of members: the leading form empties it, the tailing form keeps it.
        {"leading, only members", leading, "   ", " ", ""},
        {"tailing, only members", tailing, "   ", " ", "   "},
        {"leading, empty", leading, "", " ", ""},
        {"tailing, empty", tailing, "", " ", ""},
        {"all", all, "a-b+c-", "+-", "abc"},
        {"all not in set", allNotInSet, "a1b22c", "12", "122"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8OrNil(c.operation(*text(c.input), *text(c.members))), c.expected) << c.name;
}

TEST(StringExtension, ReplacesSetMembersWithoutRescanningTheReplacement)
{
    auto vowels = CharacterSet::characterSetWithCharactersInString(*"ae"_s);
    // The replacement itself consists of members of the set. Each of the three vowels is replaced
    // once, giving b-ae-n-ae-n-ae; scanning the inserted text again would never end.
    EXPECT_EQ(utf8OrNil(stringAfterReplacingAllOccurancesFromSet(*"banane"_s, *vowels, *"ae"_s)), "baenaenae");
    EXPECT_EQ(utf8OrNil(stringAfterReplacingAllOccurancesFromSet(*"xyz"_s, *vowels, *"-"_s)), "xyz");
}

TEST(StringExtension, ContainsOnlyCharactersFromSet)
{
    auto digits = CharacterSet::decimalDigitCharacterSet();
    EXPECT_TRUE(stringContainsOnlyCharatersFromSet(*"0123"_s, *digits));
    EXPECT_FALSE(stringContainsOnlyCharatersFromSet(*"01a3"_s, *digits));
    // A text without characters has none outside the set, so the answer is true.
    EXPECT_TRUE(stringContainsOnlyCharatersFromSet(*""_s, *digits));
}

// Two spellings of the copying function and the mutable form must agree on every row, so a change
// to one of them has to be made to all three.
TEST(StringExtension, ReplacesAllOccurrencesContinuingAfterTheReplacement)
{
    struct Case {
        const char* input;
        const char* target;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"banana", "a", "aa", "baanaanaa"}, // would never end if the inserted "aa" were searched again
        {"aaa", "aa", "b", "ba"},
        {"a.b.c", ".", "", "abc"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + c.target);
        EXPECT_EQ(utf8OrNil(stringAfterReplacingAllOccurencesOfString(*text(c.input), *text(c.target), *text(c.replacement))), c.expected);
        EXPECT_EQ(utf8OrNil(stringAfterReplacingAllOccurancesOfString(*text(c.input), *text(c.target), *text(c.replacement))), c.expected);
        auto mutableText = MutableString::withUTF8(c.input);
        // The mutable form edits in place and returns its own argument, which allows calls to be
        // chained; hence the comparison of addresses.
        EXPECT_EQ(&replaceAllOccurancesOfString(*mutableText, *text(c.target), *text(c.replacement)), mutableText.get());
        EXPECT_EQ(mutableText->utf8(), c.expected);
    }
    EXPECT_EQ(utf8OrNil(stringAfterRemovingAllOccurancesOfString(*"a--b--"_s, *"--"_s)), "ab");
    EXPECT_EQ(utf8OrNil(stringAfterRemovingAllOccurencesOfString(*"a--b--"_s, *"-"_s)), "ab");
}

TEST(StringExtension, UnchangedTextIsNotTheMutableReceiver)
{
    // Nothing matches here, which invites returning the receiver itself. The result must still be
    // independent, or the appended "d" would turn it into "abcd".
    auto mutableText = MutableString::withUTF8("abc");
    Ref<String> result = stringAfterReplacingAllOccurencesOfString(*mutableText, *"x"_s, *"y"_s);
    mutableText->appendUTF8("d");
    EXPECT_EQ(utf8OrNil(result), "abc");
}

TEST(StringExtension, CountsOccurrencesWithoutOverlap)
{
    // The search continues behind each match, so "aaaa" holds "aa" twice; counting overlaps would
    // give 3.
    EXPECT_EQ(numberOfOccurancesOfString(*"aaaa"_s, *"aa"_s), 2);
    EXPECT_EQ(numberOfOccurancesOfString(*"aaa"_s, *"aa"_s), 1);
    EXPECT_EQ(numberOfOccurancesOfString(*"abc"_s, *"d"_s), 0);
    EXPECT_EQ(numberOfOccurancesOfString(*"abc"_s, *""_s), 0);
}

// All these operations take just one text, so a plain function pointer is enough for the table.
TEST(StringExtension, EditsSingleCharacters)
{
    using Operation = Ref<String> (*)(const String&);
    struct Case {
        const char* name;
        Operation operation;
        const char* input;
        const char* expected;
    } cases[] = {
        {"remove first", stringAfterRemovingFirstCharacter, "abc", "bc"},
        {"remove first of empty", stringAfterRemovingFirstCharacter, "", ""},
        {"remove last", stringAfterRemovingLastCharacter, "abc", "ab"},
        {"remove last of empty", stringAfterRemovingLastCharacter, "", ""},
        {"remove one tailing linefeed", stringAfterRemovingTailingLinefeed, "a\n\n", "a\n"},
        {"no tailing linefeed", stringAfterRemovingTailingLinefeed, "a\r", "a\r"},
        {"add tailing linefeed", stringAfterAddingTailingLinefeed, "a\n", "a\n\n"},
        {"quoted", stringAfterRemovingLeadingAndTailingQuotationMark, "\"a b\"", "a b"},
        {"lone quote", stringAfterRemovingLeadingAndTailingQuotationMark, "\"", ""},
        {"two quotes", stringAfterRemovingLeadingAndTailingQuotationMark, "\"\"", ""},
        {"quote only at start", stringAfterRemovingLeadingAndTailingQuotationMark, "\"ab", "\"ab"},
        {"quote only at end", stringAfterRemovingLeadingAndTailingQuotationMark, "ab\"", "ab\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8OrNil(c.operation(*text(c.input))), c.expected) << c.name;
}

// Only the first character changes and the rest keeps its case, so "mIXED" becomes "MIXED" and not
// "Mixed". The two functions differ for a text of a single character; with a second one, as in
// "ǆa", both use upper case.
TEST(StringExtension, CapitalizesTheFirstCharacter)
{
    struct Case {
        const char* input;
        const char* firstLetterCapitalized;
        const char* capitalizingFirstCharacter;
    } cases[] = {
        {"", "", ""},
        {"élan vital", "Élan vital", "Élan vital"},
        {"mIXED", "MIXED", "MIXED"},
        // One character: upper case in one, title case in the other.
        {"ǆ", "Ǆ", "ǅ"},
        {"ǆa", "Ǆa", "Ǆa"},
        {"𐐨x", "𐐀x", "𐐀x"}, // a letter outside the basic plane stays whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8OrNil(firstLetterCapitalizedString(*text(c.input))), c.firstLetterCapitalized) << c.input;
        EXPECT_EQ(utf8OrNil(stringAfterCapitalizingFirstCharatcer(*text(c.input))), c.capitalizingFirstCharacter) << c.input;
    }
}

TEST(StringExtension, RemovesControlCharacters)
{
    // Tab, \x01, the zero width space and both line end characters vanish without a substitute,
    // but the ordinary space stays. In the literal that space also ends the hex escape, as "\x01c"
    // would be read as one escape.
    EXPECT_EQ(utf8OrNil(alphanumericCharacterString(*text("a\tb\x01 c\u200B\r\nd"))), "ab cd");
}

TEST(StringExtension, BuildsStrings)
{
    EXPECT_EQ(utf8OrNil(stringWithCharacter(u'€')), "€");
    EXPECT_EQ(utf8OrNil(stringByChaining("ab"_s.get(), 3)), "ababab");
    EXPECT_EQ(utf8OrNil(stringByChaining("ab"_s.get(), 0)), "");
    EXPECT_EQ(utf8OrNil(stringByChaining("ab"_s.get(), -2)), "");
    // A null text gives null back, whatever the count.
    EXPECT_EQ(stringByChaining(nullptr, 3), nullptr);
}

TEST(StringExtension, ReadsDictionaryFromConcatenatedString)
{
    // The part "b" has no equals sign and is skipped, which leaves two entries. Only the first
    // equals sign splits a part, so the value of "c" is "2=3".
    Ref<Dictionary> entries = dictionaryFromConcatenatedStringWithSeparator(*"a=1;b;c=2=3"_s, *";"_s);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->count(), 2u);
    EXPECT_EQ(utf8OrNil(Ref<String>(as<String>(entries->objectForKey("a")))), "1");
    EXPECT_EQ(utf8OrNil(Ref<String>(as<String>(entries->objectForKey("c")))), "2=3");

    // When a key occurs twice, the later value wins.
    Ref<Dictionary> replaced = dictionaryFromConcatenatedStringWithSeparator(*"k=1&k=2&e="_s, *"&"_s);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(utf8OrNil(Ref<String>(as<String>(replaced->objectForKey("k")))), "2");
    EXPECT_EQ(utf8OrNil(Ref<String>(as<String>(replaced->objectForKey("e")))), "");

    // Without a single key and value pair the result is null, not an empty dictionary, so callers
    // have to check it.
    EXPECT_EQ(dictionaryFromConcatenatedStringWithSeparator(*"a;b"_s, *";"_s), nullptr);
    EXPECT_EQ(dictionaryFromConcatenatedStringWithSeparator(*""_s, *";"_s), nullptr);
}

// The first pair of angle brackets decides. A ">" that stands before the "<" does not close it, so
// the third text comes back whole, as does one without brackets.
TEST(StringExtension, ExtractsEmailAddress)
{
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"Anna Berg <anna@example.org>", "anna@example.org"},
        {"<a@b.c> and <d@e.f>", "a@b.c"},
        {"x> <y@z", "x> <y@z"},
        {"plain@example.org", "plain@example.org"},
        {"<>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8OrNil(emailAddressFromHumanReadableString(*text(c.input))), c.expected) << c.input;
}

// The compiler cannot check these names: a renamed or unregistered operation shows up only when
// the lookup runs.
TEST(StringExtension, KeyLookupsReachTheRegisteredOperations)
{
    struct Case {
        const char* key;
        const char* input;
        const char* expected;
    } cases[] = {
        {"firstLetterCapitalizedString", "abc", "Abc"},
        {"stringAfterRemovingTailingLinefeed", "abc\n", "abc"},
        {"alphanumericCharacterString", "a\x01", "a"},
        {"emailAddressFromHumanReadableString", "A <a@b.c>", "a@b.c"},
        {"urlEncodedString", "a b", "a+b"},
        {"stringAfterQuotingSpacesInPath", "a b", "a\\ b"},
    };
    for (const Case& c : cases) {
        Ref<Object> value = text(c.input)->valueForKey(*text(c.key));
        EXPECT_EQ(utf8OrNil(as<String>(value)), c.expected) << c.key;
    }
    // This operation answers a Number, not a String: 1 hour and 30 of 60 minutes make 1.5.
    Ref<Object> hours = "1:30"_s->valueForKey(*"hoursFromTimeString"_s);
    ASSERT_TRUE(as<Number>(hours));
    EXPECT_FLOAT_EQ(as<Number>(hours)->floatValue(), 1.5f);
}

} // namespace
