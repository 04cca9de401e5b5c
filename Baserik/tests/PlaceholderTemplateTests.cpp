/*
 * Checks the filling of text templates: placeholders, conditional blocks and enumerator blocks are
 * replaced by what an object answers for their keys, converted for the document format. Many tests
 * pass a table of cases to expectFilled, which runs filled on one object row by row. The others
 * cover the folding of vCard lines, the limits that end a runaway filling with one logged line,
 * the state left behind afterwards, and a whole LaTeX invoice against a stored golden file.
 * Defaults, shared formatters and LaTeX switches outlive a call, so a test that changes them has
 * to leave them reset.
 */
#include "Baserik/Formatters/FBFormatter.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Baserik/TextConversion/SRStringExchangeExtension.h"
#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "FixtureFiles.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "StringTestSupport.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Answers boolForKey: itself, as enterprise objects do: YES only for the key "on".
class TPLSwitchboard : public Object {
    OBJECT_CLASS(TPLSwitchboard)
public:
    bool boolForKey(const String& key) const { return key.isEqualToString("on"_s.get()); }
};

} // namespace

// The filling gets a plain Object, so the method is registered under its selector name to be found
// at run time.
DEFINE_CLASS(TPLSwitchboard, Object, c.method("boolForKey:", &TPLSwitchboard::boolForKey););

namespace {

// Converts to std::string so that results compare and print by their characters.
std::string filled(const char* templateText, Object* object, int documentFormat = PlainTextDocumentFormat)
{
    return stringAfterFillingPlaceHoldersFromObject(*String::withUTF8(templateText), object, documentFormat)->utf8();
}

Ref<Object> sampleObject()
{
    // Several tests share this data, and their expected texts depend on its edges: zero is present
    // but counts as no, empty is a collection without elements, Ben has no vip, five has an odd
    // count, and single cannot make a pair. The two levels of groups serve the nested blocks.
    return dictionary({
        {"name"_s, text("a_b & c")},
        {"markup"_s, text("<b>")},
        {"lines"_s, text("a\nb")},
        {"count"_s, integer(3)},
        {"price"_s, number(1.5)},
        {"zero"_s, integer(0)},
        {"flag"_s, integer(1)},
        {"greeting"_s, text("Hallo")},
        {"date"_s, Date::dateWithYear(2026, 12, 10, 15, 30, 0, nullptr)},
        {"names"_s, array({dictionary({{"name"_s, text("Anna")}, {"vip"_s, integer(1)}}), dictionary({{"name"_s, text("Ben")}})})},
        {"five"_s, array({dictionary({{"n"_s, integer(1)}}), dictionary({{"n"_s, integer(2)}}), dictionary({{"n"_s, integer(3)}}),
                       dictionary({{"n"_s, integer(4)}}), dictionary({{"n"_s, integer(5)}})})},
        {"single"_s, array({dictionary({{"name"_s, text("Solo")}})})},
        {"empty"_s, array({})},
        {"groups"_s, array({dictionary({{"title"_s, text("A")}, {"items"_s, array({dictionary({{"n"_s, integer(1)}}), dictionary({{"n"_s, integer(2)}})})}}),
                         dictionary({{"title"_s, text("B")}, {"items"_s, array({dictionary({{"n"_s, integer(3)}})})}})})},
    });
}

struct Case {
    const char* name;
    const char* templateText;
    const char* expected;
    // The default lets rows for plain text leave the field out.
    int documentFormat = PlainTextDocumentFormat;
};

// Uses EXPECT, so a failing row does not hide the rows after it; the row's name tells them apart.
void expectFilled(const Case* cases, size_t count, Object* object)
{
    for (size_t index = 0; index < count; ++index)
        EXPECT_EQ(filled(cases[index].templateText, object, cases[index].documentFormat), cases[index].expected) << cases[index].name;
}

std::string templateFixturePath(const std::string& name) { return std::string(TEST_FIXTURES_DIR) + "/templates/" + name; }

// The German decimal separator in the shared formatters while it lives.
class GermanSeparators {
public:
    GermanSeparators()
    {
        // The default has to be set before the shared formatters are created again, as they are to
        // be built with the comma.
        UserDefaults::standardUserDefaults().setObjectForKey(","_s.get(), *"NSDecimalSeparator"_s);
        FBFormatter::createFormatters();
    }
    ~GermanSeparators()
    {
        // Removed first, then rebuilt. In the other order the shared formatters would keep the
        // comma for the tests that follow.
        UserDefaults::standardUserDefaults().removeObjectForKey(*"NSDecimalSeparator"_s);
        FBFormatter::createFormatters();
    }
};

} // namespace

TEST(PlaceholderTemplate, ValuesByTagAndDocumentFormat)
{
    // CKEY converts a text for the document format, and KEY inserts it as it is. Numbers pass
    // through unchanged under both, and a missing key or an array gives empty text. Tags for items
    // mean something just inside an enumerator, so outside they stay in the text. A marker that is
    // not closed loses only its "<KEY:" part.
    const Case cases[] = {
        {"LaTeX under CKEY only", "<CKEY:name>|<KEY:name>", R"(a\_b \& c|a_b & c)", LaTeXDocumentFormat},
        {"HTML", "<CKEY:markup>|<KEY:markup>", "&lt;b&gt;|<b>", HTMLDocumentFormat},
        {"XML", "<CKEY:markup>", "&lt;b&gt;", XMLDocumentFormat},
        {"plain text", "<CKEY:name>", "a_b & c", PlainTextDocumentFormat},
        {"unknown format as plain", "<CKEY:name>", "a_b & c", 7},
        {"numbers never converted", "<CKEY:count> <CKEY:price> <KEY:price>", "3 1.5 1.5", LaTeXDocumentFormat},
        {"date as day.month.year", "<CKEY:date>", "10.12.2026", LaTeXDocumentFormat},
        {"missing and other values empty", "[<KEY:missing>][<KEY:names>]", "[][]"},
        {"CKEYINTABLE in table mode", "<CKEYINTABLE:lines>|<CKEY:lines>", "a \\newline b|a\nb", LaTeXDocumentFormat},
        {"item tags outside blocks stay", "<ITEM:name><CITEM:name><IFHASITEM:name>x</IFHASITEM>", "<ITEM:name><CITEM:name><IFHASITEM:name>x</IFHASITEM>"},
        {"opening marker without > removed", "<KEY:name", "name"},
    };
    Ref<Object> object = sampleObject();
    expectFilled(cases, std::size(cases), object.get());
}

// Exchange files: a CSV cell is quoted only when it must be and never starts a formula; a vCard
// value escapes its separators and line breaks; numbers stay numbers in both.
TEST(PlaceholderTemplate, CSVCellsAndVCardValues)
{
    auto object = dictionary({
        {"plain"_s, text("Oberhausen GmbH")},
        {"separators"_s, text("Müller; Söhne, Köln")},
        {"quote"_s, text("Der \"Laden\"")},
        {"lines"_s, text("a\r\nb\nc")},
        {"formula"_s, text("=HYPERLINK(\"x\")")},
        {"plus"_s, text("+49 30")},
        {"at"_s, text("@home")},
        {"tab"_s, text("\tx")},
        {"negativeText"_s, text("-12,5")},
        {"negative"_s, integer(-3)},
        {"backslash"_s, text("C:\\dir")},
        {"place"_s, dictionary({{"city"_s, text("Köln")}})},
    });
    // The formula row shows the order of the steps: the apostrophe goes in front, the inner quotes
    // are doubled, and then the cell is quoted. "+49 30" needs the apostrophe but has nothing to
    // quote. "-12,5" starts with a minus but is a number, so it gets quotes for its comma and no
    // apostrophe. In a vCard, a carriage return with its line feed becomes a single \n.
    const Case cases[] = {
        {"plain cell", "<CKEY:plain>", "Oberhausen GmbH", CSVDocumentFormat},
        {"separators quoted", "<CKEY:separators>", "\"Müller; Söhne, Köln\"", CSVDocumentFormat},
        {"quotes doubled", "<CKEY:quote>", "\"Der \"\"Laden\"\"\"", CSVDocumentFormat},
        {"line breaks inside the quotes", "<CKEY:lines>", "\"a\r\nb\nc\"", CSVDocumentFormat},
        {"formula with an apostrophe", "<CKEY:formula>", "\"'=HYPERLINK(\"\"x\"\")\"", CSVDocumentFormat},
        {"plus", "<CKEY:plus>", "'+49 30", CSVDocumentFormat},
        {"at", "<CKEY:at>", "'@home", CSVDocumentFormat},
        {"tab", "<CKEY:tab>", "\"'\tx\"", CSVDocumentFormat},
        {"a number in a text stays", "<CKEY:negativeText>", "\"-12,5\"", CSVDocumentFormat},
        {"numbers stay", "<CKEY:negative>", "-3", CSVDocumentFormat},
        {"KEY unconverted", "<KEY:formula>", "=HYPERLINK(\"x\")", CSVDocumentFormat},
        {"key path", "<CKEY:place.city>", "Köln", CSVDocumentFormat},
        {"vCard separators", "<CKEY:separators>", "Müller\\; Söhne\\, Köln", VCardDocumentFormat},
        {"vCard line breaks", "<CKEY:lines>", "a\\nb\\nc", VCardDocumentFormat},
        {"vCard backslash", "<CKEY:backslash>", "C:\\\\dir", VCardDocumentFormat},
        {"vCard formula untouched", "<CKEY:plus>", "+49 30", VCardDocumentFormat},
    };
    expectFilled(cases, std::size(cases), object.get());
}

TEST(PlaceholderTemplate, VCardLinesAreFoldedAt75OctetsWithoutDividingACharacter)
{
    // The first 75 octets are ASCII, and each ä after them takes two. Counting characters would go
    // wrong on the second line: a space, four ä and 70 b are 75 characters but 79 octets.
    std::string longLine = "NOTE:" + std::string(70, 'a') + "ääää" + std::string(80, 'b');
    auto folded = foldedVCardText(*String::withUTF8("BEGIN:VCARD\n" + longLine + "\nEND:VCARD"))->utf8();
    std::string unfolded;
    size_t start = 0;
    // Walks the lines that end in CR LF. The last line has no such end, so start is left pointing
    // at it for the check after the loop.
    for (size_t end = folded.find("\r\n"); end != std::string::npos; start = end + 2, end = folded.find("\r\n", start)) {
        std::string line = folded.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        // Half a character is not valid UTF-8, so a line cut inside one is not expected to survive
        // this round trip.
        EXPECT_EQ(String::withUTF8(line)->utf8(), line) << "a character divided";
        // A leading space marks a continuation: exactly one space is dropped and the line is
        // joined to the one before. Other lines get their line feed back, except the first.
        unfolded += line.front() == ' ' ? line.substr(1) : (unfolded.empty() ? "" : "\n") + line;
    }
    EXPECT_EQ(folded.substr(start), "END:VCARD");
    EXPECT_EQ(unfolded, "BEGIN:VCARD\n" + longLine);
}

TEST(PlaceholderTemplate, EnumeratorBlocks)
{
    // A block that yields nothing also takes the line it stands on, up to and including the line
    // break after its closing tag: "x " and " y" vanish with the missing collection. LITEM and
    // RITEM walk the elements in pairs, so of five the last is left out and a single one counts as
    // nothing. KEY reads the outer object in a plain block, but the current element in a block
    // that contains another, which is why groups gives A[12]B[3].
    const Case cases[] = {
        {"leading line feeds of the body dropped", "<ENUMERATOR:names>\n<ITEM:name>,\n</ENUMERATOR>", "Anna,\nBen,\n"},
        {"empty collection takes the closing line", "a\n<ENUMERATOR:empty><ITEM:name>\n</ENUMERATOR> rest\nb", "a\nb"},
        {"missing collection takes the whole line", "x <ENUMERATOR:missing><ITEM:name></ENUMERATOR> y\r\nz", "z"},
        {"value that is no collection has no elements", "<ENUMERATOR:count><ITEM:n></ENUMERATOR>", ""},
        {"pairs leave an odd element out", "<ENUMERATOR:five>(<LITEM:n>,<RITEM:n>)</ENUMERATOR>", "(1,2)(3,4)"},
        {"one element makes no pair", "<ENUMERATOR:single>[<LITEM:name><RITEM:name>]</ENUMERATOR>\n.", "."},
        {"outer KEY inside a plain block", "<ENUMERATOR:names><ITEM:name>:<KEY:count> </ENUMERATOR>", "Anna:3 Ben:3 "},
        {"element KEY inside a nested block", "<ENUMERATOR:groups><KEY:title>[<ENUMERATOR:items><ITEM:n></ENUMERATOR>]</ENUMERATOR>",
            "A[12]B[3]"},
        {"item conditions", "<ENUMERATOR:names><IFHASITEM:vip>*</IFHASITEM><IFNOTHASITEM:vip>-</IFNOTHASITEM><ITEM:name> </ENUMERATOR>",
            "*Anna -Ben "},
        {"converted items", "<ENUMERATOR:names><CITEM:name>_</ENUMERATOR>", "Anna_Ben_", PlainTextDocumentFormat},
        {"unclosed block keeps its body", "<ENUMERATOR:names><ITEM:name>", "<ITEM:name>"},
        {"opening marker without >", "<ENUMERATOR:names", "names"},
        {"closing tag inside the key", "<ENUMERATOR:na</ENUMERATOR>mes>", "na</ENUMERATOR>mes>"},
    };
    Ref<Object> object = sampleObject();
    expectFilled(cases, std::size(cases), object.get());
}

TEST(PlaceholderTemplate, ConditionalBlocks)
{
    // A text counts by its integer value, so "Hallo" is 0 and means no, while a date counts just
    // by being there. In the nested row the inner block is settled first: zero removes b, and then
    // flag keeps "ac".
    const Case cases[] = {
        {"number", "<IFHASVALUE:flag>yes</IFHASVALUE><IFNOTHASVALUE:flag>no</IFNOTHASVALUE>", "yes"},
        {"zero", "<IFHASVALUE:zero>yes</IFHASVALUE><IFNOTHASVALUE:zero>no</IFNOTHASVALUE>", "no"},
        {"text by its integer value", "<IFHASVALUE:greeting>yes</IFHASVALUE><IFNOTHASVALUE:greeting>no</IFNOTHASVALUE>", "no"},
        {"missing", "<IFHASVALUE:missing>yes</IFHASVALUE><IFNOTHASVALUE:missing>no</IFNOTHASVALUE>", "no"},
        {"date counts as present", "<IFHASVALUE:date>yes</IFHASVALUE>", "yes"},
        {"collections by their elements", "<IFHASVALUE:names>yes</IFHASVALUE><IFHASVALUE:empty>no</IFHASVALUE>", "yes"},
        {"same name nested, innermost first", "<IFHASVALUE:flag>a<IFHASVALUE:zero>b</IFHASVALUE>c</IFHASVALUE>", "ac"},
        {"bodies are filled", "<IFHASVALUE:count>n=<KEY:count></IFHASVALUE>", "n=3"},
    };
    Ref<Object> object = sampleObject();
    expectFilled(cases, std::size(cases), object.get());

    auto switchboard = make<TPLSwitchboard>();
    // Here the object's own boolForKey: decides: "on" is yes and "off" is no, so the first and
    // third bodies remain.
    EXPECT_EQ(filled("<IFHASVALUE:on>1</IFHASVALUE><IFHASVALUE:off>2</IFHASVALUE><IFNOTHASVALUE:off>3</IFNOTHASVALUE>", switchboard.get()),
        "13");
}

TEST(PlaceholderTemplate, MalformedConditionalBlocksAreLoggedAndLeft)
{
    Ref<Object> object = sampleObject();
    {
        // Each filling has its own capture, so one report cannot stand in for the other.
        LogCapture log;
        // Blocks are matched from the inside: x is kept and y removed, and the outer opening tag
        // then has no closing tag left. It stays in the text and is reported.
        EXPECT_EQ(filled("<IFHASVALUE:flag>open <IFHASVALUE:flag>x</IFHASVALUE> <IFHASVALUE:zero>y</IFHASVALUE>!", object.get()),
            "<IFHASVALUE:flag>open x !");
        EXPECT_TRUE(log.contains("Something went ultimatively wrong B! replaceTags:withObject:invert:"));
    }
    {
        LogCapture log;
        // The first opening tag has no > before its closing tag. Replacing stops there, so the
        // well-formed block after it is left as well.
        EXPECT_EQ(filled("<IFHASVALUE:flag</IFHASVALUE> <IFHASVALUE:flag>x</IFHASVALUE>", object.get()),
            "<IFHASVALUE:flag</IFHASVALUE> <IFHASVALUE:flag>x</IFHASVALUE>");
        EXPECT_TRUE(log.contains("Something went ultimatively wrong A!"));
    }
}

TEST(PlaceholderTemplate, InsertedValuesAreNeverFilledAgain)
{
    // The values look like tags themselves. If a later step read inserted text again, a stored
    // value could pull in other fields such as secret, or repeat itself without end as "itself"
    // would.
    auto object = dictionary({
        {"secret"_s, text("s3cr3t")},
        {"keyName"_s, text("secret")},
        {"flag"_s, integer(1)},
        {"bait"_s, text("<KEY:secret>")},
        {"itself"_s, text("<KEY:itself>")},
        {"condition"_s, text("<IFHASVALUE:flag>x</IFHASVALUE>")},
        {"enumerator"_s, text("<ENUMERATOR:list><ITEM:secret></ENUMERATOR>")},
        {"list"_s, array({dictionary({{"name"_s, text("<KEY:secret>")}, {"secret"_s, text("inner")}})})},
    });
    // In the last row the inner CKEY gives "secret", but an inserted value may not serve as a key,
    // so the result is empty and not s3cr3t.
    const Case cases[] = {
        {"KEY value", "<KEY:bait>", "<KEY:secret>"},
        {"value reproducing its placeholder", "<KEY:itself>!", "<KEY:itself>!"},
        {"CKEY value read by the KEY step", "<CKEY:bait>", "<KEY:secret>"},
        {"conditional block in a value", "<KEY:condition>", "<IFHASVALUE:flag>x</IFHASVALUE>"},
        {"enumerator in a value", "<KEY:enumerator>", "<ENUMERATOR:list><ITEM:secret></ENUMERATOR>"},
        {"ITEM value", "<ENUMERATOR:list><ITEM:name></ENUMERATOR>", "<KEY:secret>"},
        {"value used as a key", "<KEY:<CKEY:keyName>>", ""},
    };
    expectFilled(cases, std::size(cases), object.get());

    // The single replacing step keeps the same rule when called directly, without the complete
    // filling around it.
    EXPECT_EQ(replacePlaceHolders(*"<KEY:itself>|<KEY:bait>"_s, *"KEY"_s, object.get(), 0)->utf8(), "<KEY:itself>|<KEY:secret>");
}

TEST(PlaceholderTemplate, FillingThatExpandsWithoutBoundStopsWithAReport)
{
    // Every level holds the next one twice: 2^40 repetitions at the innermost level.
    constexpr int Levels = 40;
    // Both children are the same object, so 40 small dictionaries are enough to describe 2^40
    // leaves.
    Ref<Object> level = dictionary({});
    for (int index = 0; index < Levels; ++index)
        level = dictionary({{"children"_s, array({level, level})}});
    std::string templateText;
    for (int index = 0; index < Levels; ++index)
        templateText += "<ENUMERATOR:children>";
    templateText += "x";
    for (int index = 0; index < Levels; ++index)
        templateText += "</ENUMERATOR>";

    // The step limit ends it (an endless fill would run into the test runner's time limit).
    LogCapture log;
    std::string result = filled(templateText.c_str(), level.get());
    // The text made before the stop is still returned, so its size is bounded and not compared
    // exactly.
    EXPECT_LT(result.size(), 2'000'000u);
    // One report, though the stop happens deep inside nested blocks. An assertion, because the
    // next check reads the first line.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Filling placeholders stopped after 1000000 steps: the template expands without bound; the text is incomplete");
}

TEST(PlaceholderTemplate, DeepNestingStopsWithAReport)
{
    constexpr int Levels = 200;
    // One child per level keeps the number of steps small, so 200 levels meet the depth limit of
    // 64 and not the step limit.
    Ref<Object> level = dictionary({{"name"_s, text("leaf")}});
    for (int index = 0; index < Levels; ++index)
        level = dictionary({{"children"_s, array({level})}});
    std::string templateText;
    for (int index = 0; index < Levels; ++index)
        templateText += "<ENUMERATOR:children>";
    templateText += "<KEY:name>";
    for (int index = 0; index < Levels; ++index)
        templateText += "</ENUMERATOR>";

    LogCapture log;
    // The text is ignored here; only the report matters.
    filled(templateText.c_str(), level.get());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Filling placeholders stopped: enumerators nested deeper than 64 levels; the text is incomplete");
}

TEST(PlaceholderTemplate, FillingLeavesTheLatexSwitchesOff)
{
    // Switched on beforehand, so the checks show that filling turns the switches off and does not
    // put back what it found.
    setMathMode(true, true);
    setSuppressLineFeedReplacement(true);
    filled("<ENUMERATOR:names><CITEM:name></ENUMERATOR><CKEY:name>", sampleObject().get(), LaTeXDocumentFormat);
    EXPECT_FALSE(isMathMode());
    EXPECT_FALSE(isTableMode());
    EXPECT_FALSE(isLineFeedReplacementSuppressed());
}

TEST(PlaceholderTemplate, ReplacingTagsOfOneName)
{
    Ref<Object> object = sampleObject();
    Ref<String> plain = "no tags <IFNOTHASVALUE:flag>here</IFNOTHASVALUE>"_s;
    // Without a tag of the asked name the text comes back as it was; an IFNOTHASVALUE tag does not
    // pass for IFHASVALUE.
    EXPECT_EQ(stringAfterReplacingTags(*plain, *"IFHASVALUE"_s, object.get()), plain);
    EXPECT_EQ(stringAfterReplacingTags(*"<IFHASVALUE:flag>a</IFHASVALUE><IFHASVALUE:zero>b</IFHASVALUE>"_s, *"IFHASVALUE"_s, object.get())->utf8(),
        "a");

    auto inverted = MutableString::withUTF8("<IFHASVALUE:flag>a</IFHASVALUE><IFHASVALUE:zero>b</IFHASVALUE>");
    // Works in place, hence the mutable string. The last argument turns the condition round: flag
    // is 1, so a goes, and zero is 0, so b stays.
    replaceTags(*inverted, *"IFHASVALUE"_s, object.get(), true);
    EXPECT_EQ(inverted->utf8(), "b");
}

// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/BaserikTests --gtest_filter='PlaceholderTemplateGolden.*'
TEST(PlaceholderTemplateGolden, LatexInvoiceMatchesGoldenFile)
{
    // Must live until the filling is done, as the golden file holds amounts written with the
    // decimal comma.
    GermanSeparators separators;
    LogCapture log;
    auto position = [](const char* description, int quantity, double amount, std::optional<int> discount) {
        auto entries = MutableDictionary::dictionary();
        entries->setObjectForKey(text(description).get(), "text");
        entries->setObjectForKey(integer(quantity).get(), "quantity");
        entries->setObjectForKey(number(amount).get(), "amount");
        // Without a discount the key is left out altogether, not stored as zero, so the template
        // meets a truly missing value.
        if (discount)
            entries->setObjectForKey(integer(*discount).get(), "discount");
        return Ref<Object>(entries);
    };
    // The texts carry characters that LaTeX treats specially (_, &, % and #) and an address of two
    // lines. The second group and the attachments are empty, so the invoice also exercises blocks
    // without elements.
    auto invoice = dictionary({
        {"number"_s, text("R-2026/17_a")},
        {"date"_s, Date::dateWithYear(2026, 12, 10, 9, 0, 0, nullptr)},
        {"customer"_s, dictionary({{"name"_s, text("Müller & Söhne_GmbH")}, {"address"_s, text("Hauptstraße 1\n10115 Berlin")}})},
        {"groups"_s, array({
                         dictionary({{"title"_s, text("Holz & Platten")},
                             {"positions"_s, array({position("Brett 20% länger", 3, 12.5, 10), position("Leiste #4 / Eiche", 12, 1234.567, std::nullopt)})}}),
                         dictionary({{"title"_s, text("Leere Gruppe")}, {"positions"_s, array({})}}),
                     })},
        {"discount"_s, integer(5)},
        {"total"_s, number(15852.29)},
        {"attachments"_s, array({})},
        {"closing"_s, text("Mit freundlichen Grüßen")},
    });

    std::optional<std::string> source = readFileContents(templateFixturePath("invoice.template.tex"));
    ASSERT_TRUE(source);
    std::string result = stringAfterFillingPlaceHoldersFromObject(*String::withUTF8(*source), invoice.get(), LaTeXDocumentFormat)->utf8();
    // Any value of the variable counts, even 0, since just its presence is tested. The file is
    // then written and read back below, so the comparison passes by itself and the new file has to
    // be looked over by hand. Binary mode keeps the line ends, and the unnamed stream is closed
    // before the file is read.
    if (std::getenv("TESSARINE_REGENERATE_GOLDEN"))
        std::ofstream(templateFixturePath("invoice.golden.tex"), std::ios::binary) << result;
    std::optional<std::string> golden = readFileContents(templateFixturePath("invoice.golden.tex"));
    ASSERT_TRUE(golden) << "missing golden file invoice.golden.tex";
    EXPECT_EQ(result, *golden);
    // A well-formed template must fill without a single report.
    EXPECT_TRUE(log.lines.empty());
}
