/*
 * Checks the scanner that cuts elements out of marked-up text, over plain strings and over slices,
 * which are ranges within a shared string. One table runs through both forms, so contents, name,
 * attributes, surrounding text and stop position must agree; a separate test holds a case where
 * the two differ. The stop position of one scan serves as the start of the next, which is how
 * siblings are walked. The remaining tests cover the slice's own ranges and searches, the string
 * operations it passes on to its text, the search for single markers, and the quoting and
 * splitting helpers.
 */
#include "Baserik/Markup/SRString.h"
#include "Baserik/Markup/TagOccurance.h"
#include "Baserik/Markup/TagScanner.h"
#include "Baserik/Markup/XMLExtension.h"
#include "LogCapture.h"
#include "ObjectAssertions.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/Value.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Attributes = std::map<std::string, std::string>;

// Copies the entries into a sorted map of texts, so that comparisons do not depend on the
// dictionary's order. The pointer is dereferenced without a check, so an element that has no
// attributes must still deliver an empty dictionary.
Attributes attributesOf(const Dictionary* dictionary)
{
    Attributes attributes;
    for (const auto& [key, value] : *dictionary)
        attributes[describe(key.get())] = describe(value.get());
    return attributes;
}

// One scan and its expected outcome. In a row without contents the attributes, right and stop
// members are not looked at, and left is checked only if it is not empty.
struct ElementCase {
    const char* input;
    size_t start;
    // nullopt: no element is found.
    std::optional<std::string> contents;
    std::string name;
    // An attribute with an empty value is left out, and a repeated one keeps its last value: m="1"
    // m="2" gives 2. Blanks around the equals sign are not trimmed, so k = "v" is stored under "k
    // " with its quotes kept.
    Attributes attributes;
    // Begins at start, not at the beginning of the input: the scan from 8 in "<x>1</x><y>2</y>"
    // has an empty left.
    std::string left;
    std::string right;
    // Index just past the element, counted from the beginning of the input even when start is not
    // 0: the scan from 8 stops at 16. In the row with an XML declaration it is 8, the length of
    // "<r>v</r>" alone.
    size_t stop;
};

// Cases where strings and slices give the same answer.
const ElementCase elementCases[] = {
    {"<a x='1' y='2'>t</a>", 0, "t", "a", {{"x", "1"}, {"y", "2"}}, "", "", 20},
    {"<a><a>i</a></a>tail", 0, "<a>i</a>", "a", {}, "", "tail", 15},
    {"<a x='1'><a y='2'/>t</a>", 0, "<a y='2'/>t", "a", {{"x", "1"}}, "", "", 24},
    {"<a x=\"1\"><a y=\"2\">i</a></a>!", 0, "<a y=\"2\">i</a>", "a", {{"x", "1"}}, "", "!", 27},
    {"<a><a x='1'><ab/></a></a>", 0, "<a x='1'><ab/></a>", "a", {}, "", "", 25},
    {"<a><ab>x</ab></a>", 0, "<ab>x</ab>", "a", {}, "", "", 17},
    {"lead <e/>rest", 0, "", "e", {}, "lead ", "rest", 9},
    {"<e k=\"v\" />rest", 0, "", "e", {{"k", "v"}}, "", "rest", 11},
    {"<a x=''>t</a>", 0, "t", "a", {}, "", "", 13},
    {"<a k = \"v\" l=u m=\"1\" m=\"2\">t</a>", 0, "t", "a", {{"k ", "\"v\""}, {"l", "u"}, {"m", "2"}}, "", "", 32},
    {"<a>t</a >", 0, "t", "a", {}, "", "", 9},
    {"< a>t</a>", 0, "t", "a", {}, "", "", 9},
    {"<x>1</x><y>2</y>", 8, "2", "y", {}, "", "", 16},
    {"<?xml version=\"1.0\"?><r>v</r>", 0, "v", "r", {}, "", "", 8},
    {"<a\tx='1'>t</a>", 0, std::nullopt, "", {}, "", "", 0},
    {"<a\n>t</a>", 0, std::nullopt, "", {}, "", "", 0},
    {"<a>no stop", 0, std::nullopt, "", {}, "", "", 0},
    {"a < b", 0, std::nullopt, "", {}, "a ", "", 0},
    {"text <", 0, std::nullopt, "", {}, "", "", 0},
    {"<a/", 0, std::nullopt, "", {}, "", "", 0},
};

TEST(TagScanner, StringsAndSlicesScanElementsAlike)
{
    LogCapture log;
    for (const ElementCase& element : elementCases) {
        SCOPED_TRACE(element.input);
        Ref<String> input = String::withUTF8(element.input);
        // Seeded with a text, so that nil after a failed scan proves the scanner cleared the name
        // instead of leaving it untouched.
        Ref<String> name = "unset"_s;
        Ref<Dictionary> attributes;
        Ref<String> left, right;
        size_t stop = 0;
        Ref<String> contents = contentsForTag(*input, &name, &attributes, element.start, &stop, nullptr, &left, &right);

        // The slice covers the whole input, so its positions can be compared directly with those
        // of the string.
        Ref<SRString> slice = SRString::stringWithString(input);
        Ref<String> sliceName = "unset"_s;
        Ref<Dictionary> sliceAttributes;
        Ref<SRString> sliceLeft, sliceRight;
        size_t sliceStop = 0;
        Ref<SRString> sliceContents = slice->contentsForTag(&sliceName, &sliceAttributes, element.start, &sliceStop,
            nullptr, &sliceLeft, &sliceRight);

        if (!element.contents) {
            EXPECT_EQ(contents, nullptr);
            EXPECT_EQ(sliceContents, nullptr);
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(sliceName, nullptr);
            // An empty left in a failing row means "not checked", not "must be empty". "a < b" is
            // the row that names one: the text before the bracket is handed out although no
            // element follows.
            if (!element.left.empty()) {
                EXPECT_EQ(describe(left.get()), element.left);
                EXPECT_EQ(describe(sliceLeft.get()), element.left);
            }
            continue;
        }
        EXPECT_EQ(describe(contents.get()), *element.contents);
        EXPECT_EQ(describe(name.get()), element.name);
        EXPECT_EQ(attributesOf(attributes.get()), element.attributes);
        EXPECT_EQ(describe(left.get()), element.left);
        EXPECT_EQ(describe(right.get()), element.right);
        EXPECT_EQ(stop, element.stop);

        EXPECT_EQ(describe(sliceContents.get()), *element.contents);
        EXPECT_EQ(describe(sliceName.get()), element.name);
        EXPECT_EQ(attributesOf(sliceAttributes.get()), element.attributes);
        EXPECT_EQ(describe(sliceLeft.get()), element.left);
        EXPECT_EQ(describe(sliceRight.get()), element.right);
        EXPECT_EQ(sliceStop, element.stop);
    }
}

TEST(TagScanner, StartOutsideTextLeavesOutputsAlone)
{
    Ref<String> name = "unset"_s;
    Ref<String> left = "untouched"_s;
    // The text has 8 characters, so 8 is the first start outside it. The name is cleared even
    // then, while left keeps what the caller put there.
    EXPECT_EQ(contentsForTag(*"<a>t</a>"_s, &name, nullptr, 8, nullptr, nullptr, &left), nullptr);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(describe(left.get()), "untouched");
}

TEST(TagScanner, WithoutIgnoringLinefeedsTheNameMustFollowDirectly)
{
    Ref<String> name;
    // The last argument is the switch. With its default the same "< a>" is found as element a, as
    // the table above shows; with false a blank after the bracket ends the scan.
    EXPECT_EQ(contentsForTag(*"< a>t</a>"_s, &name, nullptr, 0, nullptr, nullptr, nullptr, nullptr, false), nullptr);
    EXPECT_EQ(contentsForTag(*"<a>t</a>"_s, &name, nullptr, 0, nullptr, nullptr, nullptr, nullptr, false)->utf8(), "t");
}

TEST(TagScanner, StringsPassOverAClosingTagAtTheStartButSlicesStop)
{
    Ref<String> input = "</b><c>x</c>"_s;
    Ref<String> name;
    Ref<String> left;
    size_t startContents = 0;
    // The string scan treats "</b>" as text before the element and hands it out as left. It takes
    // 4 characters and "<c>" another 3, so the contents start at 7.
    EXPECT_EQ(describe(contentsForTag(*input, &name, nullptr, 0, nullptr, &startContents, &left).get()), "x");
    EXPECT_EQ(describe(name.get()), "c");
    EXPECT_EQ(describe(left.get()), "</b>");
    EXPECT_EQ(startContents, 7u);

    // The name still holds "c" from the scan above, so the nil checked next shows that the slice
    // scan clears it on failure.
    EXPECT_EQ(SRString::stringWithString(input)->contentsForTag(&name, nullptr), nullptr);
    EXPECT_EQ(name, nullptr);
}

TEST(TagScanner, FailuresAreLoggedOncePerKind)
{
    LogCapture log;
    EXPECT_EQ(contentsForTag(*"<a x='1'"_s, nullptr, nullptr), nullptr);
    EXPECT_EQ(contentsForTag(*"<a>no stop"_s, nullptr, nullptr), nullptr);
    EXPECT_EQ(SRString::stringWithString("<item>a long text without a stop tag anywhere"_s)->contentsForTag(nullptr, nullptr), nullptr);
    // Three failed scans leave two lines, so one of the first two is silent. The warning quotes
    // only the first 30 characters of the text near the tag, here up to "without a st", and then
    // dots.
    EXPECT_EQ(log.lines, (std::vector<std::string> {
        "Returning D nil",
        "Warning: missing stop tag (item) near '<item>a long text without a st ...'",
    }));
}

TEST(TagScanner, WalksSiblingsBySlicesWithoutCopyingText)
{
    Ref<String> document = "<list><item id='1'>one</item>\n<item id='2'><item>nested</item></item>\n<empty/></list>"_s;
    Ref<SRString> whole = SRString::stringWithString(document);
    Ref<String> name;
    Ref<SRString> list = whole->contentsForTag(&name, nullptr);
    ASSERT_TRUE(list);

    std::vector<std::string> children;
    size_t position = 0;
    const char16_t* base = document->characters().data();
    // The position is both start and stop output, so each scan resumes just past the previous
    // sibling; without handing it back the loop would find the first item forever. The line feeds
    // between siblings are passed over, and the nested item stays part of its parent's contents
    // instead of becoming a child of its own.
    while (Ref<SRString> child = list->contentsForTag(&name, nullptr, position, &position)) {
        EXPECT_EQ(child->completeString(), document);
        // The child's range counts from the beginning of the document, not of the list it was
        // found in. Equal pointers prove that the characters are shared and not copied.
        EXPECT_EQ(child->characters().data(), base + child->range().location);
        children.push_back(name->utf8() + "=" + child->description()->utf8());
    }
    EXPECT_EQ(children, (std::vector<std::string> {"item=one", "item=<item>nested</item>", "empty="}));
}

TEST(SRString, SlicesOfSlicesStayInsideTheirParent)
{
    Ref<String> digits = "0123456789"_s;
    Ref<SRString> slice = SRString::stringWithString(digits, Range {2, 5});
    // The range is relative to the slice "23456" and clipped at its end: location 3 is 2 + 3 = 5
    // in the digits, and of the 10 characters asked for only 2 are left. Without the clipping the
    // inner slice would reach "789" outside its parent.
    Ref<SRString> inner = SRString::stringWithString(*slice, Range {3, 10});
    EXPECT_EQ(inner->range(), (Range {5, 2}));
    EXPECT_EQ(inner->description()->utf8(), "56");
    EXPECT_EQ(inner->completeString(), digits);
    EXPECT_EQ(inner->characters().data(), digits->characters().data() + 5);

    EXPECT_EQ(slice->substringToIndex(99)->description()->utf8(), "23456");
    EXPECT_EQ(slice->substringFromIndex(3)->description()->utf8(), "56");
    // An index equal to the length is allowed and gives an empty slice.
    EXPECT_EQ(slice->substringFromIndex(5)->length(), 0u);
    EXPECT_EQ(slice->substringWithRange(Range {1, 2})->description()->utf8(), "34");
    // Clipping also applies at the end of a whole string: from 8 only two of the five characters
    // exist.
    EXPECT_EQ(SRString::stringWithString(digits, Range {8, 5})->description()->utf8(), "89");
}

TEST(SRString, MutableStringsAreCopiedOnceSoSlicesCannotDangle)
{
    Ref<MutableString> mutableText = MutableString::withUTF8("<a>t</a>");
    Ref<SRString> slice = SRString::stringWithString(Ref<String>(mutableText));
    // Changing the source after slicing is the point of the test: a slice sharing the mutable
    // buffer would now show the new text or read released memory.
    mutableText->setString(*"changed and grown beyond the original buffer"_s);
    EXPECT_EQ(slice->description()->utf8(), "<a>t</a>");
    EXPECT_NE(slice->completeString(), Ref<String>(mutableText));
}

TEST(SRString, ComparesAndSearchesRelativeToTheSlice)
{
    // The slice is "abcabc". The x on both sides are there to catch a comparison or search that
    // reads beyond the slice.
    Ref<SRString> slice = SRString::stringWithString("xxabcabcxx"_s, Range {2, 6});
    EXPECT_EQ(slice->characterAtIndex(1), u'b');
    // Index 6 exists in the underlying string but equals the slice's length, so it has to throw.
    EXPECT_THROW(slice->characterAtIndex(6), RangeException);
    EXPECT_TRUE(slice->hasPrefix(*""_s));
    EXPECT_TRUE(slice->hasPrefix(*"abc"_s));
    EXPECT_FALSE(slice->hasPrefix(*"xa"_s));
    EXPECT_TRUE(slice->hasSuffix(*"cabc"_s));
    EXPECT_FALSE(slice->hasSuffix(*"abcabcx"_s));

    EXPECT_EQ(slice->rangeOfString(*"bc"_s), (Range {1, 2}));
    // Results count from the slice: the last "bc" is at 4, although it is at 6 in the whole
    // string.
    EXPECT_EQ(slice->rangeOfString(*"bc"_s, BackwardsSearch, Range {0, 6}), (Range {4, 2}));
    // The search range covers "cab". The "bc" that starts inside it at 4 ends outside, so it does
    // not count as a match.
    EXPECT_EQ(slice->rangeOfString(*"bc"_s, 0, Range {2, 3}), notFoundRange());
    EXPECT_EQ(slice->rangeOfString(*"x"_s), notFoundRange());

    LogCapture log;
    // An unsupported option makes the search fail outright: "abc" stands at the very start, yet
    // the answer is not found, and the log line is the only sign of the reason.
    EXPECT_EQ(slice->rangeOfString(*"abc"_s, CaseInsensitiveSearch, Range {0, 6}), notFoundRange());
    EXPECT_EQ(log.lines, (std::vector<std::string> {"mask 1 not supported!"}));
}

TEST(SRString, KeysItDoesNotAnswerGoToItsText)
{
    Ref<SRString> slice = SRString::stringWithString("id=42;"_s, Range {3, 2});
    // The slice is "42" and leaves intValue to its text. The length is its own, 2, not the 6 of
    // the whole string.
    EXPECT_EQ(as<Number>(slice->valueForKey(*"intValue"_s))->intValue(), 42);
    EXPECT_EQ(as<Number>(slice->valueForKey(*"length"_s))->intValue(), 2);
}

TEST(SRString, AnswersStringOperationsByName)
{
    // Cuts out the text between the tags: it starts after the 3 characters of "<a>" and is 16
    // long, with each umlaut counting as one.
    Ref<SRString> slice = SRString::stringWithString("<a>Müller und Söhne</a>"_s, Range {3, 16});
    auto text = [](const Ref<Object>& object) { return object ? descriptionOf(object.get())->utf8() : "nil"; };

    // Operations the slice has itself answer relative to the slice, slices where they cut.
    EXPECT_TRUE(slice->respondsToSelector(Selector("hasPrefix:")));
    EXPECT_EQ(as<Number>(slice->perform(Selector("hasPrefix:"), {"Müller"_s}))->boolValue(), true);
    EXPECT_EQ(as<Number>(slice->perform(Selector("hasPrefix:"), {"<a>"_s}))->boolValue(), false);
    EXPECT_EQ(as<Number>(slice->perform(Selector("hasSuffix:"), {"Söhne"_s}))->boolValue(), true);
    // 11 skips "Müller und " (6 + 1 + 3 + 1). The result has to be a slice again, not a plain
    // string.
    Ref<Object> tail = slice->perform(Selector("substringFromIndex:"), {Number::numberWithInt(11)});
    EXPECT_TRUE(as<SRString>(tail));
    EXPECT_EQ(text(tail), "Söhne");
    EXPECT_EQ(as<Value>(slice->perform(Selector("rangeOfString:"), {"und"_s}))->rangeValue(), (Range {7, 3}));

    // Every other string operation goes to a plain string with the slice's text.
    EXPECT_TRUE(slice->respondsToSelector(Selector("uppercaseString")));
    EXPECT_EQ(text(slice->perform(Selector("uppercaseString"))), "MÜLLER UND SÖHNE");
    EXPECT_EQ(text(slice->perform(Selector("stringByAppendingString:"), {" KG"_s})), "Müller und Söhne KG");
    EXPECT_EQ(as<Number>(slice->perform(Selector("isEqualToString:"), {"Müller und Söhne"_s}))->boolValue(), true);

    // What strings do not answer, slices do not either.
    EXPECT_FALSE(slice->respondsToSelector(Selector("objectAtIndex:")));
    EXPECT_THROW(slice->perform(Selector("objectAtIndex:"), {Number::numberWithInt(0)}), UnrecognizedSelectorException);
}

TEST(TagScanner, MarkerSearchReportsTheEarliestMarkerAndItsKind)
{
    struct Case {
        const char* text;
        size_t start;
        bool allowDirectStop;
        // The scanner reports a missing marker by returning false; -1 exists only in this table.
        int kind; // -1: none
        Range range;
    };
    // The ranges cover the whole marker: "<a " with its blank is 3 long, "</a >" is 5. "<ab>" is
    // not taken for an a. The two rows with k="1" differ only in allowDirectStop: with it the
    // closing quote and bracket at 5 are reported, without it the scan goes on to "</a>" at 7.
    const Case cases[] = {
        {"x<a k='v'>", 0, false, TagOpenStart, {1, 3}},
        {"x<ab><a>", 0, false, TagClosedStart, {5, 3}},
        {"<a></a>", 1, false, TagFullStop, {3, 4}},
        {"<a></a >", 1, false, TagFullStop, {3, 5}},
        {" k='1'/></a>", 0, true, TagDirectStop, {6, 2}},
        {" k=\"1\"></a>", 0, true, TagQuoteStop, {5, 2}},
        {" k=\"1\"></a>", 0, false, TagFullStop, {7, 4}},
        {"<b>text</b>", 0, true, -1, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        Ref<String> input = String::withUTF8(each.text);
        Range range;
        int kind = -1;
        bool found = scanTag(*input, *"a"_s, each.start, &range, &kind, each.allowDirectStop);
        EXPECT_EQ(found, each.kind >= 0);
        if (!found)
            continue;
        EXPECT_EQ(kind, each.kind);
        EXPECT_EQ(range, each.range);

        Range explicitRange;
        int explicitKind = -1;
        // Here the markers are spelled out instead of being left to the scanner, and the slice
        // must still report the same kind and range as the string.
        EXPECT_TRUE(SRString::stringWithString(input)->scanTag(*"a"_s, each.start, &explicitRange, &explicitKind,
            each.allowDirectStop, *"<a>"_s, *"<a "_s, *"</a>"_s));
        EXPECT_EQ(explicitKind, each.kind);
        EXPECT_EQ(explicitRange, each.range);
    }
}

TEST(TagScanner, ExplicitMarkersTakeTheBlankStopOnlyWhereThePlainOneIsMissing)
{
    Range range;
    int kind = -1;
    // "</a >" comes first, at 0, but the plain "</a>" at 5 wins. The blank form counts only if the
    // plain one does not occur, as in the "<a></a >" row above.
    ASSERT_TRUE(scanTag(*"</a ></a>"_s, *"a"_s, 0, &range, &kind, false, *"<a>"_s, *"<a "_s, *"</a>"_s));
    EXPECT_EQ(range, (Range {5, 4}));
    EXPECT_EQ(kind, TagFullStop);
}

TEST(TagOccurance, OrdersByLocation)
{
    TagOccurance first(TagClosedStart, {3, 3});
    TagOccurance second(TagFullStop, {9, 4});
    EXPECT_EQ(first.compare(second), ComparisonResult::Ascending);
    EXPECT_EQ(second.compare(first), ComparisonResult::Descending);
    // Kind and length differ here; only the location decides, so the two rank the same.
    EXPECT_EQ(first.compare(TagOccurance(TagDirectStop, {3, 2})), ComparisonResult::Same);
}

TEST(XMLExtension, QuotingRoundTripsEveryText)
{
    struct Case {
        const char* plain;
        const char* quoted;
    };
    // The third row guards the order of replacements: if unquoting resolved &amp; before &apos;,
    // "&amp;apos;" would end up as an apostrophe instead of the original "&apos;".
    const Case cases[] = {
        {"a'b&c", "a&apos;b&amp;c"},
        {"<tag attr=\"v\">", "&lt;tag attr=&quot;v&quot;&gt;"},
        {"&apos; stays text", "&amp;apos; stays text"},
        {"plain", "plain"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.plain);
        Ref<String> quoted = quotedXMLString(*String::withUTF8(each.plain));
        EXPECT_EQ(quoted->utf8(), each.quoted);
        EXPECT_EQ(unquotedXMLString(*quoted)->utf8(), each.plain);
    }
    // Numeric references and names other than those in the table pass through unchanged.
    EXPECT_EQ(unquotedXMLString(*"&#65; &nbsp;"_s)->utf8(), "&#65; &nbsp;");
    EXPECT_EQ(xmlRepresentation(*"<"_s)->utf8(), "&lt;");
    EXPECT_TRUE("x"_s->respondsToSelector(Selector("xmlRepresentation")));
}

TEST(XMLExtension, SplitsAtBlanksOutsideQuotes)
{
    struct Case {
        const char* text;
        std::optional<std::vector<std::string>> parts;
    };
    // Two blanks in a row produce an empty part. An unclosed quote is kept when no blank follows
    // it, as in a "b, but with a blank inside the last part is dropped, as in a "b c. If that
    // leaves no part at all, as in "a b, the answer is nil and not an empty array.
    const Case cases[] = {
        {"single", std::vector<std::string> {"single"}},
        {"a \"b c\" d", std::vector<std::string> {"a", "\"b c\"", "d"}},
        {"a  b", std::vector<std::string> {"a", "", "b"}},
        {"a \"b", std::vector<std::string> {"a", "\"b"}},
        {"a \"b c", std::vector<std::string> {"a"}},
        {"\"a b", std::nullopt},
        {"\"x\"y z", std::vector<std::string> {"\"x\"y", "z"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        Ref<Array> parts = componentsSeparatedBySpace(*String::withUTF8(each.text));
        if (!each.parts) {
            EXPECT_EQ(parts, nullptr);
            continue;
        }
        ASSERT_TRUE(parts);
        std::vector<std::string> found;
        for (const Ref<Object>& part : *parts)
            found.push_back(describe(part.get()));
        EXPECT_EQ(found, *each.parts);
    }
}

} // namespace
