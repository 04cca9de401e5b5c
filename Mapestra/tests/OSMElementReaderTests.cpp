/*
 * Checks how VIZOSMElementReader turns OSM text into elements, whether the text comes whole or in
 * pieces. Short texts written by hand fix single rules: ranges, decoding, references and the
 * length limit. Longer documents come from a seeded generator and are read twice, either by the
 * reader and by a Python script, or in one piece and in several. Both results are reduced to the
 * same canonical lines and compared as text, so canonicalElements and the script have to change
 * together.
 */
#include "Mapestra/Import/VIZOSMElementReader.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Processes/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The reader works on UTF-16 while the texts here are UTF-8, so they pass through String on the
// way in and back.
std::u16string u16(const std::string& utf8) { return String::withUTF8(utf8)->characters(); }
std::string utf8(const std::u16string& text) { return String::withCharacters(text)->utf8(); }

std::vector<VIZOSMElement> elementsOf(const std::string& text)
{
    // Held in a local because the reader is given a view of these characters, which must stay
    // valid until the last call of next.
    auto characters = u16(text);
    VIZOSMElementReader reader(characters, true);
    std::vector<VIZOSMElement> elements;
    // One object is filled again and again and copied into the result, so a value left over from
    // the element before would show up in the comparisons.
    VIZOSMElement element;
    while (reader.next(element))
        elements.push_back(element);
    return elements;
}

// Hexadecimal keeps spaces, line breaks and non-ASCII text out of the canonical lines: "ä" is the
// bytes C3 A4 and becomes "c3a4".
std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The bytes are taken as unsigned, because a negative char would give a negative index into
    // digits.
    for (unsigned char byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 15]);
    }
    return hex;
}

std::string exactNumber(double value)
{
    // 17 significant digits identify a double exactly, and the general format matches the %.17g of
    // the Python script. Sign, digits, point and exponent take at most 24 characters.
    char text[40];
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17).ptr;
    // to_chars writes no terminating zero, so the end pointer gives the length.
    return std::string(text, end);
}

// One line per element the import takes, in the form the python3 oracle prints.
std::string canonicalElements(const std::vector<VIZOSMElement>& elements)
{
    // Tags come first, then node references, then members, whatever their order in the document. A
    // node 7 at lon 8.5 and lat 50.5 with the tag a=b gives "node 7 8.5 50.5 t61=62".
    std::string lines;
    for (const auto& element : elements) {
        // The script knows nothing of skip reasons, so a generated element that the reader skips
        // by mistake is missing here and makes the texts differ.
        if (!element.skipReason.empty() || (element.name != u"node" && element.name != u"way" && element.name != u"relation"))
            continue;
        lines += utf8(element.name) + " " + std::to_string(element.id);
        if (element.name == u"node")
            lines += " " + exactNumber(element.lon) + " " + exactNumber(element.lat);
        for (const auto& tag : element.tags)
            lines += " t" + hexOf(utf8(tag.key)) + "=" + hexOf(utf8(tag.value));
        for (int64_t ref : element.nodeRefs)
            lines += " n" + std::to_string(ref);
        for (const auto& member : element.members)
            lines += " m" + hexOf(utf8(member.type)) + "," + std::to_string(member.ref) + "," + hexOf(utf8(member.role));
        lines += "\n";
    }
    return lines;
}

// Three passes over the children put tags, references and members in the order canonicalElements
// uses. The script is passed with -c, which makes the document's path sys.argv[1].
const char* const pythonCanonicalElements = R"(
import sys, xml.etree.ElementTree as ET
def h(s): return s.encode('utf-8').hex()
out = []
for e in ET.parse(sys.argv[1]).getroot():
    if e.tag not in ('node', 'way', 'relation'): continue
    line = e.tag + ' ' + str(int(e.get('id')))
    if e.tag == 'node': line += ' %.17g %.17g' % (float(e.get('lon')), float(e.get('lat')))
    for c in e:
        if c.tag == 'tag': line += ' t' + h(c.get('k')) + '=' + h(c.get('v'))
    for c in e:
        if c.tag == 'nd': line += ' n' + str(int(c.get('ref')))
    for c in e:
        if c.tag == 'member': line += ' m' + h(c.get('type')) + ',' + str(int(c.get('ref'))) + ',' + h(c.get('role'))
    out.append(line + '\n')
sys.stdout.write(''.join(out))
)";

std::optional<std::string> python3CanonicalElements(const std::string& path)
{
    auto arguments = MutableArray::array();
    arguments->addObject(String::withUTF8("-c").get());
    arguments->addObject(String::withUTF8(pythonCanonicalElements).get());
    arguments->addObject(String::withUTF8(path).get());
    Ref<Data> output;
    Ref<Data> error;
    // A nonzero result becomes nullopt, which the caller turns into a skipped test. Success
    // without output gives an empty string instead, and that fails the comparison.
    if (Task::run(*String::withUTF8("/usr/bin/python3"), arguments.get(), nullptr, &output, &error) != 0)
        return std::nullopt;
    return output ? std::string(output->view()) : std::string();
}

// Attribute text escaped in the ways writers do: entities, decimal and hexadecimal references.
std::string escapedAttribute(const std::u16string& value, std::mt19937& random)
{
    std::string text;
    // Goes by UTF-16 units, which works for the values of randomValue because each of their
    // characters is a single unit. Half of a surrogate pair would not be a valid character
    // reference.
    for (char16_t character : value) {
        // About half of the characters become numeric references: "ä" is 228 or hexadecimal E4, so
        // "&#228;" or "&#xe4;". The continue statements go on to the next character and so pass
        // over the switch below.
        switch (random() % 4) {
        case 0:
            text += "&#" + std::to_string(int(character)) + ";";
            continue;
        case 1: {
            char hex[8];
            auto end = std::to_chars(hex, hex + sizeof hex, int(character), 16).ptr;
            text += "&#x" + std::string(hex, end) + ";";
            continue;
        }
        default:
            break;
        }
        switch (character) {
        case u'&': text += "&amp;"; break;
        case u'<': text += "&lt;"; break;
        case u'>': text += "&gt;"; break;
        case u'"': text += "&quot;"; break;
        case u'\'': text += "&apos;"; break;
        default: text += utf8(std::u16string(1, character));
        }
    }
    return text;
}

std::u16string randomValue(std::mt19937& random)
{
    // Holds the characters that need escaping, and also "#", ";" and digits, so that a plain value
    // can look like a reference. Tabs and line breaks are left out, because an XML parser turns
    // them into spaces when they stand unescaped in an attribute.
    static const std::u16string pool = u"ab Z09&<>\"'äöüßé€;#";
    std::u16string value;
    // Lengths run from 0 to 11, so empty keys and values occur too.
    for (unsigned length = random() % 12; length > 0; --length)
        value.push_back(pool[random() % pool.size()]);
    return value;
}

std::string randomTags(std::mt19937& random)
{
    std::string tags;
    for (unsigned count = random() % 4; count > 0; --count)
        tags += "  <tag k=\"" + escapedAttribute(randomValue(random), random) + "\" v=\""
            + escapedAttribute(randomValue(random), random) + "\"/>\n";
    return tags;
}

std::string generatedOSMDocument(unsigned seed, int nodes)
{
    // A seed gives the same text within one build. The distributions, and the order of draws
    // inside one expression, may differ between standard libraries and compilers, so tests should
    // not rely on particular values.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> longitude(-180, 180);
    std::uniform_real_distribution<double> latitude(-90, 90);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"test\">\n"
                       " <bounds minlat=\"49.0\" minlon=\"8.0\" maxlat=\"50.0\" maxlon=\"9.0\"/>\n";
    for (int index = 1; index <= nodes; ++index) {
        // Drawn first because the tags decide the form of the node: an empty element without them,
        // an opening and a closing tag with them.
        std::string tags = randomTags(random);
        text += " <node id=\"" + std::to_string(index * 1000003LL) + "\" lat=\"" + exactNumber(latitude(random))
            + "\" lon=\"" + exactNumber(longitude(random)) + (tags.empty() ? "\"/>\n" : "\">\n" + tags + " </node>\n");
        // Every fifth node is followed by a way over the last five nodes, for index 10 the nodes 6
        // to 10. Its id is negative, here -10, so signs are tested as well.
        if (index % 5 == 0) {
            text += " <way id=\"" + std::to_string(-index) + "\">\n";
            for (int ref = index - 4; ref <= index; ++ref)
                text += "  <nd ref=\"" + std::to_string(ref * 1000003LL) + "\"/>\n";
            text += randomTags(random) + " </way>\n";
        }
        // Relations use single quotes, the other form XML allows. Their member, way -5, is already
        // written when the first relation comes at index 7.
        if (index % 7 == 0)
            text += " <relation id='" + std::to_string(index) + "'>\n  <member type='way' ref='-5' role='outer'/>\n"
                + randomTags(random) + " </relation>\n";
    }
    return text + "</osm>\n";
}

// Reads as the import does: chunks appended to a text that loses what was read once per call.
std::vector<VIZOSMElement> elementsReadInChunks(const std::u16string& whole, const std::vector<size_t>& cuts)
{
    std::vector<VIZOSMElement> elements;
    std::u16string text;
    // Carried from one reader to the next, so that a header cut in two is still passed over once
    // its rest arrives.
    bool atDocumentStart = true;
    size_t previous = 0;
    auto readAll = [&] {
        VIZOSMElementReader reader(text, atDocumentStart);
        VIZOSMElement element;
        while (reader.next(element))
            elements.push_back(element);
        // Only what the reader has consumed is removed. The beginning of an unfinished element
        // stays at the front, and the next piece is appended to it.
        text.erase(0, reader.consumed());
        atDocumentStart = reader.atDocumentStart();
    };
    // The cuts have to ascend and lie within the text, because the unsigned difference to the
    // previous one would otherwise wrap around.
    for (size_t cut : cuts) {
        text.append(whole, previous, cut - previous);
        previous = cut;
        readAll();
    }
    // Takes everything after the last cut, which is the whole text when there are no cuts.
    text.append(whole, previous);
    readAll();
    return elements;
}

TEST(OSMElementReader, HeaderIsPassedOverOnlyBeforeTheFirstElement)
{
    auto elements = elementsOf("<?xml version=\"1.0\"?>\n<osm version=\"0.6\">\n <bounds minlat=\"49\" minlon=\"8\"/>\n"
                               " <node id=\"7\" lat=\"50.1\" lon=\"8.5\"/>\n <bounds minlat=\"1\"/>\n"
                               " <node id=\"8\" lat=\"50.2\" lon=\"8.6\"/>\n</osm>\n");
    // The two nodes and the second bounds line; the XML declaration, the osm tag and the first
    // bounds line are not handed out.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].name, u"node");
    EXPECT_EQ(elements[0].id, 7);
    EXPECT_DOUBLE_EQ(elements[0].lat, 50.1);
    // A later bounds line is an element of its own, and the node after it is not lost.
    EXPECT_EQ(elements[1].name, u"bounds");
    EXPECT_EQ(elements[2].id, 8);
}

TEST(OSMElementReader, ElementsWithValuesOutsideTheirRangeAreSkipped)
{
    struct Case {
        const char* element;
        bool taken;
    };
    // The limits themselves count as valid: latitude -90 and longitude 180 are taken, 91 is not.
    // 1e400 is beyond a double, 18446744073709551616 is 2^64 and would wrap to 0, and
    // 9223372036854775807 is the largest 64-bit id. One bad reference is enough to skip the whole
    // way or relation.
    const Case cases[] = {
        {"<node id=\"1\" lat=\"91\" lon=\"8\"/>", false},
        {"<node id=\"1\" lat=\"-90\" lon=\"180\"/>", true},
        {"<node id=\"1\" lat=\"50\" lon=\"1e400\"/>", false},
        {"<node id=\"1\" lat=\"nan\" lon=\"8\"/>", false},
        {"<node id=\"1\" lat=\"50\"/>", false},
        {"<node id=\"abc\" lat=\"50\" lon=\"8\"/>", false},
        {"<node id=\"18446744073709551616\" lat=\"50\" lon=\"8\"/>", false},
        {"<node id=\"9223372036854775807\" lat=\"50\" lon=\"8\"/>", true},
        {"<node id=\"-5\" lat=\"50\" lon=\"8\"/>", true},
        {"<node id=\"5 \" lat=\"50\" lon=\"8\"/>", false},
        {"<way id=\"3\"><nd ref=\"1\"/><nd ref=\"x\"/></way>", false},
        {"<relation id=\"3\"><member type=\"way\" ref=\"99999999999999999999\" role=\"outer\"/></relation>", false},
        {"<way id=\"3\" broken><nd ref=\"1\"/></way>", false},
    };
    for (const auto& testCase : cases) {
        auto elements = elementsOf(testCase.element);
        // A skipped element is still handed out, with its reason set, so the count is one in both
        // kinds of case.
        ASSERT_EQ(elements.size(), 1u) << testCase.element;
        EXPECT_EQ(elements[0].skipReason.empty(), testCase.taken) << testCase.element << ": " << elements[0].skipReason;
    }
}

TEST(OSMElementReader, ValuesAreDecodedAndNamesCutAtACharacter)
{
    std::string longName;
    for (int index = 0; index < 200; ++index)
        longName += "ä";
    auto elements = elementsOf("<node id=\"1\" lat=\"50\" lon=\"8\"><tag k=\"shop\" v=\"Müller &amp; Söhne\"/>"
                               "<tag k=\"note\" v=\"&#x41;&#66;&lt;&#128512;&bogus;&#0;&amp\"/><tag k=\"name\" v=\""
        + longName + "\"/><tag k=\"lonely\"/></node>");
    ASSERT_EQ(elements.size(), 1u);
    const auto& tags = elements[0].tags;
    // Three of the four tags remain, because the one without a value is dropped.
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(utf8(tags[0].value), "Müller & Söhne");
    // Known references are decoded, 128512 being the emoji. An unknown name, the number 0 and a
    // reference without its semicolon stay as they were written.
    EXPECT_EQ(utf8(tags[1].value), "AB<😀&bogus;&#0;&amp");
    // 200 times "ä" is 400 bytes in UTF-8. The 254 bytes kept are 127 whole characters.
    EXPECT_EQ(utf8(tags[2].value), longName.substr(0, 254));

    // The emoji takes four bytes, so "ab😀" needs six. With five allowed it goes entirely instead
    // of being split.
    EXPECT_EQ(utf8(VIZOSMElementReader::cutToUTF8Bytes(u16("ab😀"), 5)), "ab");
    EXPECT_EQ(utf8(VIZOSMElementReader::cutToUTF8Bytes(u16("ab😀"), 6)), "ab😀");
}

TEST(OSMElementReader, WaysAndRelationsCarryTheirReferencesInOrder)
{
    // Also covers a space before the end of a closing tag, a negative reference, single quotes and
    // an empty role.
    auto elements = elementsOf("<way id=\"4\">\n <nd ref=\"3\"/>\n <nd ref=\"-1\"/>\n <tag k='highway' v='residential'/>\n</way >"
                               "<relation id=\"9\"><member type=\"way\" ref=\"4\" role=\"inner\"/>"
                               "<member type=\"node\" ref=\"3\" role=\"\"/></relation>");
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].nodeRefs, (std::vector<int64_t> {3, -1}));
    ASSERT_EQ(elements[0].tags.size(), 1u);
    EXPECT_EQ(elements[0].tags[0].value, u"residential");
    ASSERT_EQ(elements[1].members.size(), 2u);
    EXPECT_EQ(elements[1].members[0].role, u"inner");
    EXPECT_EQ(elements[1].members[1].type, u"node");
    EXPECT_EQ(elements[1].members[1].ref, 3);
}

TEST(OSMElementReader, AgreesWithPythonsXMLReaderOnAGeneratedDocument)
{
    auto text = generatedOSMDocument(20261214, 300);
    auto path = testing::TempDir() + "osm-element-reader.osm";
    ASSERT_TRUE(Data::withString(text)->writeToFile(*String::withUTF8(path), true));
    auto expected = python3CanonicalElements(path);
    if (!expected)
        GTEST_SKIP() << "python3 did not run: the document cannot be read by an independent XML reader";
    auto ours = canonicalElements(elementsOf(text));
    // 300 nodes, a way for every fifth and a relation for every seventh of them. The fixed count
    // also fails if both readers leave out the same elements.
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 300 + 60 + 42);
    EXPECT_EQ(ours, *expected);
}

TEST(OSMElementReader, ChunksGiveTheElementsOfOnePiece)
{
    // Kept to 12 nodes because the loop below reads the whole document again for each position.
    auto whole = u16(generatedOSMDocument(7, 12));
    auto onePiece = canonicalElements(elementsReadInChunks(whole, {}));
    // Two empty results would be equal, and the loop would then prove nothing.
    ASSERT_FALSE(onePiece.empty());
    // A cut at every position: inside every element, header and closing tag.
    for (size_t cut = 1; cut < whole.size(); ++cut)
        ASSERT_EQ(canonicalElements(elementsReadInChunks(whole, {cut})), onePiece) << "cut at " << cut;

    auto large = u16(generatedOSMDocument(11, 2000));
    // Makes sure that resize shortens the text and does not pad it. The cut leaves the end of the
    // document unfinished, which both ways of reading have to treat alike.
    ASSERT_GT(large.size(), 120000u);
    large.resize(120000);
    EXPECT_EQ(canonicalElements(elementsReadInChunks(large, {50000, 100000})),
        canonicalElements(elementsReadInChunks(large, {})));
}

TEST(OSMElementReader, AnIncompleteElementBeyondTheLimitFails)
{
    // The opening tag has 12 characters and each reference 13, so the loop stops at exactly 1000
    // after 76 references.
    std::u16string rest = u"<way id=\"1\">";
    while (rest.size() < 1000)
        rest += u"<nd ref=\"1\"/>";
    VIZOSMElement element;
    VIZOSMElementReader within(std::u16string_view(rest).substr(0, 1000), false, 1000);
    // At the limit an unfinished element is not yet an error: next returns false and consumes
    // nothing, so that the caller can append more text.
    EXPECT_FALSE(within.next(element));
    EXPECT_EQ(within.consumed(), 0u);
    // Adds a single null character, which takes the open element one past the limit.
    rest.resize(1001);
    VIZOSMElementReader beyond(rest, false, 1000);
    EXPECT_THROW(beyond.next(element), VIZOSMElementTooLong);

    // The import's own limit: an unclosed way of 20 MB.
    std::u16string huge = u"<node id=\"1\" lat=\"1\" lon=\"2\"/><way id=\"2\">";
    huge.reserve(size_t(20) << 20);
    while (huge.size() < (size_t(20) << 20))
        huge += u"<nd ref=\"1\"/>";
    // Without a third argument the reader's default limit applies. The complete node is still
    // handed out before the open way behind it throws.
    VIZOSMElementReader reader(huge, true);
    ASSERT_TRUE(reader.next(element));
    EXPECT_THROW(reader.next(element), VIZOSMElementTooLong);
}

} // namespace
