/*
 * Checks the string classes: storage as UTF-16 code units, comparison, searching, case mapping,
 * number reading, path handling, access by name and in-place editing. Inputs and expected values
 * are mostly UTF-8 tables, while positions and lengths count UTF-16 units. Immutable strings
 * return new results from their operations, and the mutable subclass changes itself. Out-of-range
 * positions raise RangeException, whereas a search without a match returns a not-found range.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/CharacterSet.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <unordered_set>

namespace {

// Turns an array into comparable texts. The elements must all be strings, since the cast result is
// dereferenced unchecked.
std::vector<std::string> utf8Elements(const Array& array)
{
    std::vector<std::string> texts;
    for (const Ref<Object>& element : array)
        texts.push_back(as<String>(element)->utf8());
    return texts;
}

TEST(String, LengthCountsUTF16CodeUnitsAndUTF8RoundTrips)
{
    struct Case {
        const char* utf8;
        size_t length;
    };
    // Umlauts and Japanese characters take one unit each, an emoji takes two: "Grüße 😀!" is 5 + 1
    // + 2 + 1 = 9.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"Müller", 6},
        {"日本語", 3},
        {"😀", 2},
        {"a😀b", 4},
        {"Grüße 😀!", 9},
    };
    for (const Case& c : cases) {
        Ref<String> string = String::withUTF8(c.utf8);
        EXPECT_EQ(string->length(), c.length) << c.utf8;
        EXPECT_EQ(string->utf8(), c.utf8);
    }
    // Indexing does not respect character borders: index 1 is the first half of the emoji's
    // surrogate pair.
    EXPECT_EQ("a😀b"_s->characterAtIndex(1), 0xD83D);
    // An index equal to the length is already outside.
    EXPECT_THROW("abc"_s->characterAtIndex(3), RangeException);
}

TEST(String, WithUTF8ReplacesEachInvalidSequence)
{
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    // A sequence that starts correctly and breaks off counts as one error, so E2 82 gives one
    // replacement. Bytes that can't form a valid start are replaced singly, hence two for C0 AF
    // and four for F4 90 80 80. The literals are split because a hex escape would otherwise
    // swallow a following "b".
    const Case cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},                           // truncated two-byte sequence
        {"\xE2\x82" "x", u"\uFFFDx"},                   // truncated three-byte sequence is one error
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                  // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"ok \xE2\x82\xAC", u"ok €"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String::withUTF8(c.bytes)->characters(), c.expected) << c.bytes;
}

TEST(String, EqualityHashAndCopies)
{
    Ref<String> immutable = "Schlüssel"_s;
    Ref<MutableString> mutableText = MutableString::withUTF8("Schlüssel");
    EXPECT_TRUE(immutable->isEqual(mutableText.get()));
    // Equal strings need equal hashes whether mutable or not, or the lookup in the hash set below
    // would miss.
    EXPECT_EQ(immutable->hash(), mutableText->hash());
    EXPECT_FALSE(immutable->isEqual("schlüssel"_s.get()));
    EXPECT_FALSE(immutable->isEqual(Number::numberWithInt(1).get()));
    EXPECT_FALSE(immutable->isEqualToString(nullptr));

    // The ASCII comparison covers the full length and the case, and it does not fold accents: "u"
    // does not match "ü".
    EXPECT_TRUE("status"_s->isEqualToASCII("status"));
    EXPECT_TRUE(""_s->isEqualToASCII(""));
    EXPECT_FALSE("status"_s->isEqualToASCII("statu"));
    EXPECT_FALSE("status"_s->isEqualToASCII("Status"));
    EXPECT_FALSE(immutable->isEqualToASCII("Schlussel"));

    std::unordered_set<Ref<Object>, ObjectHash, ObjectEqual> keys {immutable};
    EXPECT_TRUE(keys.contains(mutableText));

    // An immutable string can't change, so copy and description may hand out the same object.
    EXPECT_EQ(immutable->copy().get(), immutable.get());
    EXPECT_EQ(immutable->description().get(), immutable.get());
    // A mutable string has to be copied into an immutable snapshot, which the later append must
    // not reach. The failed cast shows that the snapshot is not itself mutable.
    Ref<Object> snapshot = mutableText->copy();
    EXPECT_EQ(as<MutableString>(snapshot), nullptr);
    mutableText->appendUTF8("!");
    EXPECT_EQ(as<String>(snapshot)->utf8(), "Schlüssel");
    EXPECT_EQ(mutableText->description()->utf8(), "Schlüssel!");

    // The opposite direction: editing the mutable copy leaves the immutable source as it was.
    Ref<MutableString> editable = as<MutableString>(immutable->mutableCopy());
    ASSERT_TRUE(editable);
    editable->appendUTF8("x");
    EXPECT_EQ(immutable->utf8(), "Schlüssel");
}

TEST(String, CompareWithOptions)
{
    struct Case {
        const char* left;
        const char* right;
        unsigned options;
        ComparisonResult expected;
    };
    using enum ComparisonResult;
    // Without options code units decide, so "file10" comes before "file9" because "1" is below
    // "9". NumericSearch compares runs of digits by value: 10 is above 9, and leading zeros don't
    // count, so "v007" equals "v7". When one text is the beginning of the other, the shorter sorts
    // first.
    const Case cases[] = {
        {"a", "b", 0, Ascending},
        {"abc", "abc", LiteralSearch, Same},
        {"", "a", 0, Ascending},
        {"ab", "a", 0, Descending},
        {"B", "a", 0, Ascending}, // code units: upper case sorts first
        {"B", "a", CaseInsensitiveSearch, Descending},
        {"Straße", "STRAßE", CaseInsensitiveSearch, Same},
        {"Ärger", "ärger", CaseInsensitiveSearch, Same},
        {"é", "z", 0, Descending},
        {"file10", "file9", 0, Ascending},
        {"file10", "file9", NumericSearch, Descending},
        {"a2b", "a10b", NumericSearch, Ascending},
        {"v007", "v7", NumericSearch, Same},
        {"File10", "file9", NumericSearch | CaseInsensitiveSearch, Descending},
        {"10", "10a", NumericSearch, Ascending},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String::withUTF8(c.left)->compare(*String::withUTF8(c.right), c.options), c.expected)
            << c.left << " vs " << c.right << " options " << c.options;
    }
    EXPECT_EQ("HELLO"_s->caseInsensitiveCompare(*"hello"_s), ComparisonResult::Same);
    EXPECT_TRUE("Rechnung.pdf"_s->hasPrefix(*"Rech"_s));
    EXPECT_FALSE("Rechnung.pdf"_s->hasPrefix(*"rech"_s));
    EXPECT_TRUE("Rechnung.pdf"_s->hasSuffix(*".pdf"_s));
    EXPECT_TRUE("x"_s->hasSuffix(*""_s));
}

TEST(String, RangeOfStringWithOptionsAndRange)
{
    // An empty searchRange selects the overload without a range, which searches the whole text.
    struct Case {
        const char* text;
        const char* searched;
        unsigned options;
        std::optional<Range> searchRange;
        Range expected;
    };
    // An anchored search accepts a match just at the start of the range, or at its end when
    // combined with BackwardsSearch. Matches must lie wholly inside the range: {0, 10} cuts off
    // the last "o", so the "hello" at 6 is not found. Results count from the start of the text,
    // not of the range, as {6, 5} for the range {1, 10} shows. An empty searched text is not
    // found.
    const Case cases[] = {
        {"Hello hello", "hello", 0, {}, {6, 5}},
        {"Hello hello", "hello", CaseInsensitiveSearch, {}, {0, 5}},
        {"Hello hello", "HELLO", CaseInsensitiveSearch | BackwardsSearch, {}, {6, 5}},
        {"Hello hello", "hello", AnchoredSearch, {}, notFoundRange()},
        {"Hello hello", "hello", AnchoredSearch | CaseInsensitiveSearch, {}, {0, 5}},
        {"Hello hello", "llo", AnchoredSearch | BackwardsSearch, {}, {8, 3}},
        {"Hello hello", "Hel", AnchoredSearch | BackwardsSearch, {}, notFoundRange()},
        {"Hello hello", "hello", CaseInsensitiveSearch, Range {1, 10}, {6, 5}},
        {"Hello hello", "hello", 0, Range {0, 10}, notFoundRange()},
        {"Hello hello", "lo", AnchoredSearch, Range {3, 5}, {3, 2}},
        {"aaa", "aa", BackwardsSearch, {}, {1, 2}},
        {"Grüße", "SSE", CaseInsensitiveSearch, {}, notFoundRange()}, // folding keeps lengths
        {"Grüße", "ÜSS", CaseInsensitiveSearch, {}, notFoundRange()},
        {"Grüße", "ÜßE", CaseInsensitiveSearch, {}, {2, 3}},
        {"a😀b", "b", 0, {}, {3, 1}},
        {"abc", "", 0, {}, notFoundRange()},
        {"ab", "abc", 0, {}, notFoundRange()},
    };
    for (const Case& c : cases) {
        Ref<String> text = String::withUTF8(c.text);
        Ref<String> searched = String::withUTF8(c.searched);
        const Range found = c.searchRange ? text->rangeOfString(*searched, c.options, *c.searchRange)
                                          : text->rangeOfString(*searched, c.options);
        EXPECT_EQ(found.location, c.expected.location) << c.text << " / " << c.searched << " options " << c.options;
        EXPECT_EQ(found.length, c.expected.length) << c.text << " / " << c.searched << " options " << c.options;
    }
    // The range would end at 4 in a text of 3, which is an error by the caller and not a failed
    // search.
    EXPECT_THROW("abc"_s->rangeOfString(*"a"_s, 0, Range {2, 2}), RangeException);
}

TEST(String, RangeOfCharacterFromSet)
{
    Ref<CharacterSet> digits = CharacterSet::decimalDigitCharacterSet();
    Ref<String> text = "ab12c"_s;
    // The digits stand at 2 and 3, so the direction decides which is reported; the result covers a
    // single character.
    EXPECT_EQ(text->rangeOfCharacterFromSet(*digits), (Range {2, 1}));
    EXPECT_EQ(text->rangeOfCharacterFromSet(*digits, BackwardsSearch), (Range {3, 1}));
    // Anchored, the search looks at the "a" at index 0 and gives up; in the next check the range
    // starts on the digit "2" and succeeds.
    EXPECT_FALSE(text->rangeOfCharacterFromSet(*digits, AnchoredSearch).found());
    EXPECT_EQ(text->rangeOfCharacterFromSet(*digits, AnchoredSearch, Range {3, 2}), (Range {3, 1}));
    EXPECT_FALSE(text->rangeOfCharacterFromSet(*digits, 0, Range {4, 1}).found());
    EXPECT_THROW(text->rangeOfCharacterFromSet(*digits, 0, Range {4, 2}), RangeException);
}

TEST(String, SubstringsRaiseRangeExceptionOutsideTheText)
{
    Ref<String> text = "abcd"_s;
    EXPECT_EQ(text->substringWithRange({1, 2})->utf8(), "bc");
    // The position just behind the last character is valid for an empty range; one further, as in
    // {5, 0}, raises even though nothing would be read.
    EXPECT_EQ(text->substringWithRange({4, 0})->utf8(), "");
    EXPECT_EQ(text->substringFromIndex(4)->utf8(), "");
    EXPECT_EQ(text->substringToIndex(4)->utf8(), "abcd");
    // NotFound as location or length must raise as well, so the result of a failed search can't
    // pass as a real range.
    const Range outside[] = {{2, 3}, {5, 0}, {NotFound, 1}, {1, NotFound}};
    for (Range range : outside)
        EXPECT_THROW(text->substringWithRange(range), RangeException) << range.location << "," << range.length;
    EXPECT_THROW(text->substringFromIndex(5), RangeException);
    EXPECT_THROW(text->substringToIndex(5), RangeException);
}

TEST(String, CaseMapping)
{
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
        const char* capitalized;
    };
    // Upper case may lengthen a text: "straße" has 6 characters, "STRASSE" 7. Capitalizing also
    // lowers the rest of a word, and words begin after whitespace, so the "b" behind the hyphen
    // stays small.
    const Case cases[] = {
        {"straße", "STRASSE", "straße", "Straße"},
        {"ÄRGER über", "ÄRGER ÜBER", "ärger über", "Ärger Über"},
        {"hello wORLD\tfoo-bar", "HELLO WORLD\tFOO-BAR", "hello world\tfoo-bar", "Hello World\tFoo-bar"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        Ref<String> text = String::withUTF8(c.text);
        EXPECT_EQ(text->uppercaseString()->utf8(), c.upper);
        EXPECT_EQ(text->lowercaseString()->utf8(), c.lower);
        EXPECT_EQ(text->capitalizedString()->utf8(), c.capitalized);
    }
}

TEST(String, SplittingTrimmingAndReplacing)
{
    using Texts = std::vector<std::string>;
    // Neighbouring separators enclose an empty part, so three commas give four parts. An empty
    // text yields one empty part, and an empty separator leaves the text whole.
    EXPECT_EQ(utf8Elements(*"a,b,,c"_s->componentsSeparatedByString(*","_s)), (Texts {"a", "b", "", "c"}));
    EXPECT_EQ(utf8Elements(*"a::b"_s->componentsSeparatedByString(*"::"_s)), (Texts {"a", "b"}));
    EXPECT_EQ(utf8Elements(*""_s->componentsSeparatedByString(*","_s)), (Texts {""}));
    EXPECT_EQ(utf8Elements(*"abc"_s->componentsSeparatedByString(*""_s)), (Texts {"abc"}));
    EXPECT_EQ(utf8Elements(*"a b\tc"_s->componentsSeparatedByCharactersInSet(*CharacterSet::whitespaceCharacterSet())),
        (Texts {"a", "b", "c"}));

    EXPECT_EQ(" \t x y \n"_s->stringByTrimmingCharactersInSet(*CharacterSet::whitespaceAndNewlineCharacterSet())->utf8(), "x y");
    // The whitespace set lacks the newline, so trimming stops there at the end and the space
    // before it stays too.
    EXPECT_EQ(" x \n"_s->stringByTrimmingCharactersInSet(*CharacterSet::whitespaceCharacterSet())->utf8(), "x \n");
    EXPECT_EQ("   "_s->stringByTrimmingCharactersInSet(*CharacterSet::whitespaceCharacterSet())->utf8(), "");

    // Replacement runs from left to right without overlaps, so "aaaa" holds two matches of "aa".
    // An empty target matches nothing.
    EXPECT_EQ("a.b.c"_s->stringByReplacingOccurrencesOfString(*"."_s, *"::"_s)->utf8(), "a::b::c");
    EXPECT_EQ("aaaa"_s->stringByReplacingOccurrencesOfString(*"aa"_s, *"b"_s)->utf8(), "bb");
    EXPECT_EQ("abc"_s->stringByReplacingOccurrencesOfString(*""_s, *"x"_s)->utf8(), "abc");
    EXPECT_EQ("ab"_s->stringByAppendingString(*"cd"_s)->utf8(), "abcd");
}

TEST(String, NumericReadersTakeTheLeadingNumber)
{
    struct Case {
        const char* text;
        int intValue;
        long long longLongValue;
        double doubleValue;
        bool boolValue;
    };
    // Readers skip leading blanks, take the longest number their type understands and ignore the
    // rest. For "-42.5e1x" the integer readers stop at the point with -42, while the double reader
    // includes the exponent and gets -425. Values too large for the type stop at its limit, so
    // 3000000000 reads as INT_MAX. As a truth value "0.75" is false, "0001" is true, and the words
    // "YES" and "true" count as well.
    const Case cases[] = {
        {"12abc", 12, 12, 12.0, true},
        {"abc", 0, 0, 0.0, false},
        {"", 0, 0, 0.0, false},
        {"  \t-42.5e1x", -42, -42, -425.0, true},
        {" +7", 7, 7, 7.0, true},
        {"0.75", 0, 0, 0.75, false},
        {"3000000000", INT_MAX, 3000000000LL, 3e9, true},
        {"-99999999999999999999", INT_MIN, LLONG_MIN, -1e20, true},
        {"1,5", 1, 1, 1.0, true},
        {"- 3", 0, 0, 0.0, false},
        {"YES", 0, 0, 0.0, true},
        {"no", 0, 0, 0.0, false},
        {"true", 0, 0, 0.0, true},
        {"  0001", 1, 1, 1.0, true},
        {"000", 0, 0, 0.0, false},
        {"1€", 1, 1, 1.0, true},
    };
    for (const Case& c : cases) {
        Ref<String> text = String::withUTF8(c.text);
        EXPECT_EQ(text->intValue(), c.intValue) << c.text;
        EXPECT_EQ(text->longLongValue(), c.longLongValue) << c.text;
        EXPECT_EQ(text->doubleValue(), c.doubleValue) << c.text;
        EXPECT_EQ(text->boolValue(), c.boolValue) << c.text;
    }
}

TEST(String, FloatValueRoundsOnceToSinglePrecision)
{
    // Just above the midpoint between 1 and the next float: reading through a double would land
    // on the midpoint and round to even (1.0f).
    EXPECT_EQ("1.0000000596046447753906251"_s->floatValue(), 1.00000011920928955078125f);
    EXPECT_EQ("0.1"_s->floatValue(), 0.1f);
    EXPECT_EQ(" 2.5kg"_s->floatValue(), 2.5f);
}

TEST(String, PathComponentsAndExtensions)
{
    struct Case {
        const char* path;
        const char* lastComponent;
        const char* extension;
        const char* withoutLastComponent;
        const char* withoutExtension;
    };
    // A trailing slash doesn't count as an empty last component, and it disappears even when there
    // is no extension to delete. The root is its own last component and survives deletion, so "/a"
    // shortens to "/" but "a" to an empty text. A leading dot marks a hidden name, not an
    // extension, and a dot in a folder name such as "x.d" is ignored.
    const Case cases[] = {
        {"/a/b/", "b", "", "/a", "/a/b"},
        {"/a/b.txt", "b.txt", "txt", "/a", "/a/b"},
        {"/", "/", "", "/", "/"},
        {"", "", "", "", ""},
        {"a", "a", "", "", "a"},
        {"/a", "a", "", "/", "/a"},
        {"archive.tar.gz", "archive.tar.gz", "gz", "", "archive.tar"},
        {"/x.d/.hidden", ".hidden", "", "/x.d", "/x.d/.hidden"},
        {"/x.d/file", "file", "", "/x.d", "/x.d/file"},
        {"a//b", "b", "", "a", "a//b"},
    };
    for (const Case& c : cases) {
        Ref<String> path = String::withUTF8(c.path);
        EXPECT_EQ(path->lastPathComponent()->utf8(), c.lastComponent) << c.path;
        EXPECT_EQ(path->pathExtension()->utf8(), c.extension) << c.path;
        EXPECT_EQ(path->stringByDeletingLastPathComponent()->utf8(), c.withoutLastComponent) << c.path;
        EXPECT_EQ(path->stringByDeletingPathExtension()->utf8(), c.withoutExtension) << c.path;
    }
}

TEST(String, AppendingPathComponentsAndExtensions)
{
    struct Case {
        const char* path;
        const char* component;
        const char* expected;
    };
    // Exactly one slash joins the two parts, whichever of them brings its own. An empty base adds
    // no slash, since that would turn a relative path into an absolute one, and an empty component
    // adds nothing.
    const Case cases[] = {
        {"/a", "b", "/a/b"},
        {"/a/", "b", "/a/b"},
        {"/a", "/b/", "/a/b"},
        {"/", "b", "/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"/", "", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String::withUTF8(c.path)->stringByAppendingPathComponent(*String::withUTF8(c.component))->utf8(), c.expected)
            << c.path << " + " << c.component;
    }
    // The trailing slash goes first; otherwise the extension would form a component of its own,
    // "/tmp/report/.pdf".
    EXPECT_EQ("/tmp/report/"_s->stringByAppendingPathExtension(*"pdf"_s)->utf8(), "/tmp/report.pdf");

    using Texts = std::vector<std::string>;
    // The root appears as a component "/", which keeps absolute and relative paths apart; doubled
    // and trailing slashes yield no empty parts.
    EXPECT_EQ(utf8Elements(*"/a//b/"_s->pathComponents()), (Texts {"/", "a", "b"}));
    EXPECT_EQ(utf8Elements(*"a/b"_s->pathComponents()), (Texts {"a", "b"}));
    EXPECT_TRUE("/a"_s->isAbsolutePath());
    // A leading tilde counts as absolute although it has not been expanded.
    EXPECT_TRUE("~/a"_s->isAbsolutePath());
    EXPECT_FALSE("a/b"_s->isAbsolutePath());
}

TEST(String, ExpandingTildeUsesHome)
{
    const char* previous = std::getenv("HOME");
    // The value is copied before setenv can invalidate the pointer. The pointer itself is later
    // tested for null, which tells an unset HOME from an empty one.
    const std::string savedHome = previous ? previous : "";
    // The trailing slash is deliberate input: it must not show up in the result for "~" or double
    // the slash before "Library".
    setenv("HOME", "/home/tester/", 1);
    struct Case {
        const char* path;
        const char* expected;
    };
    // A tilde expands just at the start of the path, and one naming an unknown user stays
    // unchanged.
    const Case cases[] = {
        {"~", "/home/tester"},
        {"~/Library/x", "/home/tester/Library/x"},
        {"/~x", "/~x"},
        {"~no_such_user_here/x", "~no_such_user_here/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String::withUTF8(c.path)->stringByExpandingTildeInPath()->utf8(), c.expected) << c.path;
    // Puts the environment back for later tests in the same process.
    if (previous)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(String, KeyAccessorsAndOperationsAreReachableByName)
{
    Ref<String> text = "Müller.txt"_s;
    // Plain numbers come back boxed as Number, while results that are objects already come back as
    // they are.
    Ref<Number> length = as<Number>(text->valueForKey(*"length"_s));
    ASSERT_TRUE(length);
    EXPECT_EQ(length->intValue(), 10);
    EXPECT_EQ(as<String>(text->valueForKey(*"uppercaseString"_s))->utf8(), "MÜLLER.TXT");
    EXPECT_EQ(as<String>(text->valueForKey(*"pathExtension"_s))->utf8(), "txt");
    EXPECT_EQ(as<Number>("2.5"_s->valueForKey(*"doubleValue"_s))->doubleValue(), 2.5);

    // Invokes the method by its selector, with the arguments in a list; truth values are boxed as
    // Number too.
    Ref<Object> appended = text->perform(Selector("stringByAppendingString:"), {"!"_s});
    EXPECT_EQ(as<String>(appended)->utf8(), "Müller.txt!");
    EXPECT_TRUE(as<Number>(text->perform(Selector("hasPrefix:"), {"Mü"_s}))->boolValue());
    EXPECT_TRUE(as<Number>(text->perform(Selector("isEqualToString:"), {"Müller.txt"_s}))->boolValue());
    // Being a method without arguments does not make a name a key.
    EXPECT_THROW(text->valueForKey(*"mutableCopy"_s), UndefinedKeyException);
}

TEST(MutableString, EditsInPlaceAndChecksRanges)
{
    Ref<MutableString> text = MutableString::withUTF8("Kunde");
    text->appendString(*" Nr."_s);
    text->appendFormat(" %d", 42);
    EXPECT_EQ(text->utf8(), "Kunde Nr. 42");
    // Step by step: the insertion gives "Kunden Nr. 42", replacing the first six characters gives
    // "Alle Nr. 42", and deleting the four from index 4 takes out " Nr.".
    text->insertString(*"n"_s, 5);
    text->replaceCharactersInRange({0, 6}, *"Alle"_s);
    text->deleteCharactersInRange({4, 4});
    EXPECT_EQ(text->utf8(), "Alle 42");
    // Source and destination are the same object, so the text must not be read from storage that
    // the append has already changed or moved.
    text->appendString(*text);
    EXPECT_EQ(text->utf8(), "Alle 42Alle 42");
    // The text now has 14 characters, so index 15 is outside, and {10, 5} ends one too far.
    EXPECT_THROW(text->insertString(*"x"_s, 15), RangeException);
    EXPECT_THROW(text->deleteCharactersInRange({10, 5}), RangeException);
    EXPECT_THROW(text->replaceCharactersInRange({15, 0}, *"x"_s), RangeException);
    // The range is checked before anything is edited: a raised exception leaves the text as it
    // was.
    EXPECT_EQ(text->utf8(), "Alle 42Alle 42");
    text->setString(*"neu"_s);
    EXPECT_EQ(text->utf8(), "neu");
}

TEST(MutableString, ReplaceOccurrencesHonoursOptionsAndRange)
{
    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        unsigned options;
        std::optional<Range> range;
        size_t count;
        const char* expected;
    };
    // The direction decides which overlapping match wins: "aaa" becomes "ba" forwards and "ab"
    // backwards. The range {2, 3} covers "b-c", so the hyphen at 1 stays. An anchored replacement
    // ends at the first position that does not match, which leaves the last "x" of "xax" alone.
    const Case cases[] = {
        {"a-b-c", "-", "+", 0, {}, 2, "a+b+c"},
        {"Aa aA", "a", "x", CaseInsensitiveSearch, {}, 4, "xx xx"},
        {"aaa", "aa", "b", 0, {}, 1, "ba"},
        {"aaa", "aa", "b", BackwardsSearch, {}, 1, "ab"},
        {"a-b-c", "-", "", 0, Range {2, 3}, 1, "a-bc"},
        {"xax", "x", "yy", AnchoredSearch, {}, 1, "yyax"},
        {"abc", "", "x", 0, {}, 0, "abc"},
    };
    for (const Case& c : cases) {
        Ref<MutableString> text = MutableString::withUTF8(c.text);
        // The method has no overload without a range here, so a missing one is filled in as the
        // whole text.
        const Range range = c.range.value_or(Range {0, text->length()});
        EXPECT_EQ(text->replaceOccurrencesOfString(*String::withUTF8(c.target), *String::withUTF8(c.replacement), c.options, range), c.count)
            << c.text;
        EXPECT_EQ(text->utf8(), c.expected) << c.text;
    }
    // The replacement is the text being edited. Its contents "ab" from before the change must be
    // inserted for "b", giving "aab".
    Ref<MutableString> self = MutableString::withUTF8("ab");
    EXPECT_EQ(self->replaceOccurrencesOfString(*"b"_s, *self, 0, {0, 2}), 1u);
    EXPECT_EQ(self->utf8(), "aab");
    EXPECT_THROW(self->replaceOccurrencesOfString(*"a"_s, *"b"_s, 0, {2, 5}), RangeException);
}

} // namespace
