/*
 * Checks that PropertyList writes OpenStep text and reads OpenStep, XML and binary property lists.
 * Writer tests compare exact text, against a golden file for a whole model entity, and read the
 * result back to show that the quoting suits the reader. Reader tests compare parsed objects with
 * ones built by hand, and error tests compare the complete message including line and column.
 * Input reaches the reader either as a string through parse or as raw bytes through
 * propertyListFromData, which also has to find out the encoding and format.
 */
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const std::string FixtureDirectory = std::string(TEST_FIXTURES_DIR) + "/PropertyLists/";

// A file that cannot be opened gives an empty string, so a missing fixture shows up as a mismatch
// in the caller. Binary mode keeps line ends as they are stored.
std::string fileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Golden files are compared byte for byte. After a deliberate change of the format, regenerate with
//   REGENERATE_GOLDEN_FILES=1 build/bin/PlatformCoreTests --gtest_filter='PropertyList*'
void expectMatchesGolden(const std::string& actual, const std::string& name)
{
    const std::string path = FixtureDirectory + name;
    // Merely having the variable set, whatever its value, overwrites the golden file and returns
    // without comparing, so such a run says nothing about correctness.
    if (std::getenv("REGENERATE_GOLDEN_FILES")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    EXPECT_EQ(actual, fileContents(path)) << "golden file " << path;
}

// Passes the length along, so zero bytes inside the text survive; the UTF-16 cases depend on that.
Ref<Data> bytesOf(std::string_view bytes) { return Data::withBytes(bytes.data(), bytes.size()); }

// Enters the reader with text that is already decoded; byte order marks and invalid UTF-8 are
// exercised through propertyListFromData instead.
Ref<Object> parse(std::string_view utf8) { return PropertyList::propertyListFromString(*String::withUTF8(utf8)); }

std::string openStepText(const Ref<Object>& object) { return PropertyList::openStepText(object.get())->utf8(); }

// Accepts null, so that a failure message can still be built when a read gave no object.
std::string describe(const Ref<Object>& object) { return object ? object->description()->utf8() : "nil"; }

void expectSame(const Ref<Object>& expected, const Ref<Object>& actual, const std::string& context)
{
    EXPECT_TRUE(isEqual(expected, actual)) << context << "\nexpected: " << describe(expected)
                                           << "\nactual:   " << describe(actual);
}

// The reason of the ParseErrorException that reading raises, or a failure when none is raised.
template <class Read>
std::string parseErrorOf(Read read)
{
    // Other exception types pass through and fail the test by themselves. When nothing is raised,
    // the returned placeholder matches no expected reason, so the comparison fails visibly.
    try {
        read();
    } catch (const ParseErrorException& exception) {
        return exception.reason().utf8();
    }
    return "(no ParseErrorException)";
}

// Gathers in one object what the writer treats differently: keys with spaces, nested and empty
// collections, numbers, data, non-ASCII text, escapes, and a string holding "//", which would read
// as a comment if left bare.
Ref<Object> sampleEntity()
{
    // Numbers and strings are mixed on purpose of the round trip: the width 20 is written as 20
    // and comes back as the string "20".
    auto attribute = [](const char* name, const char* column, int width) {
        return Dictionary::withEntries({{"name"_s, String::withUTF8(name)}, {"columnName"_s, String::withUTF8(column)},
            {"width"_s, Number::numberWithInt(width)}, {"allowsNull"_s, "Y"_s}});
    };
    return Dictionary::withEntries({
        {"name"_s, "Invoice"_s},
        {"externalName"_s, "INVOICE TABLE"_s},
        {"className"_s, "CRM_OutgoingInvoice"_s},
        {"attributes"_s, Array::withObjects({attribute("number", "NUMBER", 20), attribute("total amount", "TOTAL", 0)})},
        {"primaryKeyAttributes"_s, Array::withObjects({"number"_s})},
        {"relationships"_s, Array::array()},
        {"userInfo"_s,
            Dictionary::withEntries({
                {"remark"_s, "Größe 5 € \"quoted\"\n\ttabbed \\ back"_s},
                {"empty"_s, ""_s},
                {"nested lists"_s, Array::withObjects({Array::withObjects({"x"_s}), Array::array(), Dictionary::dictionary()})},
            })},
        {"ratio"_s, Number::numberWithDouble(1.5)},
        {"isAbstract"_s, Number::numberWithBool(false)},
        {"checksum"_s, Data::withBytes(std::vector<uint8_t> {0x0f, 0xbd, 0x77, 0x78, 0x1a})},
        {"path"_s, "/usr/local/lib:x-y.z_$+"_s},
        {"comment-like"_s, "a//b"_s},
    });
}

} // namespace

TEST(PropertyListWriter, WritesModelFilesInTheGoldenForm)
{
    // The text is compared, not the objects: after reading, numbers have become strings, so the
    // object read differs from the entity while its text must not.
    const std::string text = openStepText(sampleEntity());
    expectMatchesGolden(text, "entity.plist");
    // Every scalar reads back as a string, so writing what was read gives the same text.
    EXPECT_EQ(openStepText(parse(text)), text);
}

TEST(PropertyListWriter, QuotesOnlyWhatTheReaderCouldNotReadBare)
{
    struct Case {
        std::u16string string;
        std::string written;
    };
    const Case cases[] = {
        {u"Invoice_2$", "Invoice_2$"},
        {u"1.5", "1.5"},
        {u"-3e+4", "-3e+4"},
        {u"/usr/lib:x", "/usr/lib:x"},
        {u"", "\"\""},
        {u"two words", "\"two words\""},
        {u"a//b", "\"a//b\""},
        {u"/*x", "\"/*x\""},
        {u"a;b", "\"a;b\""},
        {u"<null>", "\"<null>\""},
        {u"@count", "\"@count\""},
        {u"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {u"line\nnext\ttab\rreturn", "\"line\\nnext\\ttab\\rreturn\""},
        {u"bell\a\x7f", "\"bell\\U0007\\U007f\""},
        {u"Größe €", "\"Größe €\""},
        {u"\U0001F600", "\"\U0001F600\""},
        {std::u16string(1, char16_t(0xd800)) + u"x", "\"\\Ud800x\""},
    };
    for (const Case& testCase : cases) {
        const Ref<String> string = String::withCharacters(testCase.string);
        EXPECT_EQ(openStepText(string), testCase.written) << testCase.written;
        // Reading back checks the quoting from the other side: a string left bare by mistake would
        // come back as a different object or raise an error.
        const Ref<Object> readBack = PropertyList::propertyListFromString(*PropertyList::openStepText(string.get()));
        expectSame(string, readBack, testCase.written);
    }
}

TEST(PropertyListWriter, WritesDataNumbersAndEmptyCollections)
{
    // Bytes are grouped by four, so six of them give one full group, a space and the remaining
    // two.
    EXPECT_EQ(openStepText(Data::withBytes(std::vector<uint8_t> {0, 1, 2, 3, 0xfe, 0xff})), "<00010203 feff>");
    EXPECT_EQ(openStepText(Data::data()), "<>");
    EXPECT_EQ(openStepText(Number::numberWithInt(-42)), "-42");
    EXPECT_EQ(openStepText(Number::numberWithBool(true)), "1");
    // Other objects are written as their description, which the null value's needs quoted.
    EXPECT_EQ(openStepText(Ref<Object>(Null::null())), "\"<null>\"");
    EXPECT_EQ(openStepText(Array::array()), "()");
    EXPECT_EQ(openStepText(Dictionary::dictionary()), "{}");
    // A filled collection puts each element on its own line, four spaces deeper per level, while
    // empty ones stay on one line as above.
    EXPECT_EQ(openStepText(Array::withObjects({Dictionary::withEntries({{"a"_s, "b"_s}})})),
        "(\n    {\n        a = b;\n    }\n)");
    // There is no text for a null root, so it is refused with an exception and not written as an
    // empty string.
    EXPECT_THROW(PropertyList::openStepText(nullptr), InvalidArgumentException);
}

TEST(PropertyListWriter, RefusesACollectionThatContainsItself)
{
    // Without a check for containers already being written, the writer would descend into the same
    // array without end.
    auto array = MutableArray::array();
    array->addObject(array.get());
    EXPECT_THROW(PropertyList::openStepText(array.get()), InvalidArgumentException);
    // The array holds a reference to itself, so under reference counting it would outlive the test
    // unless it is emptied.
    array->removeAllObjects();

    // A key is sorted by its description, which writes the key with a writer of its own.
    auto dictionary = MutableDictionary::dictionary();
    // Here the dictionary is its own key, not its value; the arguments are the object first and
    // the key second.
    dictionary->setObjectForKey("value"_s.get(), *dictionary);
    EXPECT_THROW(PropertyList::openStepText(dictionary.get()), InvalidArgumentException);
    // The description has to refuse the cycle as well, because sorting the keys goes through it.
    EXPECT_THROW(dictionary->description(), InvalidArgumentException);
    dictionary->removeAllObjects();
}

TEST(PropertyListReader, ReadsTheOpenStepSyntax)
{
    struct Case {
        const char* name;
        std::string text;
        Ref<Object> expected;
    };
    // The escape case covers each kind of number: \U00e9 is hex, while \101 and \12 are octal for
    // 65, the letter A, and 10, a line feed. An unknown escape such as \y drops its backslash.
    // Spaces inside data are skipped, so <0a0B 10> holds three bytes. Key and value pairs without
    // outer braces make a dictionary, and text with nothing but blanks and comments makes an empty
    // one.
    const Case cases[] = {
        {"dictionary with array and data", "{ a = b; \"c d\" = (1, \"2\", <0a0B 10>); }",
            Dictionary::withEntries({{"a"_s, "b"_s},
                {"c d"_s, Array::withObjects({"1"_s, "2"_s, Data::withBytes(std::vector<uint8_t> {0x0a, 0x0b, 0x10})})}})},
        {"trailing comma", "(a, b,)", Array::withObjects({"a"_s, "b"_s})},
        {"empty collections", "({}, (), <>)", Array::withObjects({Dictionary::dictionary(), Array::array(), Data::data()})},
        {"escapes", R"("n\n t\t q\" b\\ u\U00e9\U20AC o\101\12 x\y")", "n\n t\t q\" b\\ u\u00e9\u20ac oA\n xy"_s},
        {"single quotes", R"('it\'s "so"')", "it's \"so\""_s},
        {"comments", "/* head */ { // line comment\n a = b; /* inner */ }\n// tail", Dictionary::withEntries({{"a"_s, "b"_s}})},
        {"strings file", "\"greeting\" = \"Hello\";\n/* note */ farewell = Bye;\n",
            Dictionary::withEntries({{"greeting"_s, "Hello"_s}, {"farewell"_s, "Bye"_s}})},
        {"blank text", " \n// nothing\n", Dictionary::dictionary()},
        {"bare root", "  abc  ", "abc"_s},
        {"later key wins", "{ a = 1; a = 2; }", Dictionary::withEntries({{"a"_s, "2"_s}})},
    };
    for (const Case& testCase : cases)
        expectSame(testCase.expected, parse(testCase.text), testCase.name);
}

TEST(PropertyListReader, AnswersMutableCollections)
{
    // Mutability must reach nested collections too, so the list inside the dictionary is checked
    // along with the root.
    Ref<Object> read = parse("{ list = (a); }");
    auto* dictionary = as<MutableDictionary>(read.get());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_NE(as<MutableArray>(dictionary->objectForKey("list")), nullptr);
}

TEST(PropertyListReader, ReportsErrorsWithLineAndColumn)
{
    struct Case {
        std::string text;
        std::string reason;
    };
    // Lines and columns count from 1. An unterminated string or comment is reported where it
    // opens, which for the first row is the quote in column 12 and not the end of the text. Other
    // errors point at the character that did not fit, or just past the last one when the text ends
    // early. A carriage return with its line feed counts as one line break. With 600 open
    // parentheses the first one beyond the limit of 512 is in column 513.
    const Case cases[] = {
        {"{\n    name = \"Invoice;\n}", "unterminated quoted string at line 2, column 12"},
        {"{\n    name \"Invoice\";\n}", "expected '=' but found '\"' at line 2, column 10"},
        {"{\n    a = (b, c);\n", "expected '}' but found end of text at line 3, column 1"},
        {"{ a = b; }\n}", "unexpected character '}' at line 2, column 1"},
        {"{ a = b }", "expected ';' but found '}' at line 1, column 9"},
        {"{ = b; }", "expected a key but found '=' at line 1, column 3"},
        {"(a b)", "expected ',' or ')' but found 'b' at line 1, column 4"},
        {"(a,", "expected a value but found end of text at line 1, column 4"},
        {"(a, ;)", "unexpected character ';' at line 1, column 5"},
        {"{\r\n a = ;\r\n}", "unexpected character ';' at line 2, column 6"},
        {"/* open", "unterminated comment at line 1, column 1"},
        {"<0fb>", "data ends with half a byte at line 1, column 5"},
        {"<0fbx>", "unexpected character 'x' in data at line 1, column 5"},
        {"\"\\U\"", "expected hex digits after \\U but found '\"' at line 1, column 4"},
        {"key = value", "expected ';' but found end of text at line 1, column 12"},
        {std::string(600, '('), "property list nested deeper than 512 levels at line 1, column 513"},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(parseErrorOf([&] { parse(testCase.text); }), testCase.reason) << testCase.text;
}

TEST(PropertyListReader, DecodesTextDataByItsByteOrderMark)
{
    const Ref<Object> expected = Dictionary::withEntries({{"name"_s, "Größe"_s}});
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The UTF-16 rows state their length because a plain literal would end at its first zero byte:
    // two bytes of mark and 15 characters of two bytes make 32. The UTF-8 literals are split
    // before the "e", which the compiler would otherwise take as another digit of the hex escape.
    const Case cases[] = {
        {"UTF-8", "{ name = \"Gr\xc3\xb6\xc3\x9f" "e\"; }"},
        {"UTF-8 with mark", "\xef\xbb\xbf{ name = \"Gr\xc3\xb6\xc3\x9f" "e\"; }"},
        {"UTF-16 big endian", std::string("\xfe\xff\0{\0n\0a\0m\0e\0=\0\"\0G\0r\0\xf6\0\xdf\0e\0\"\0;\0}", 32)},
        {"UTF-16 little endian", std::string("\xff\xfe{\0n\0a\0m\0e\0=\0\"\0G\0r\0\xf6\0\xdf\0e\0\"\0;\0}\0", 32)},
        {"XML", "<?xml version=\"1.0\"?><plist><dict><key>name</key><string>Gr\xc3\xb6\xc3\x9f" "e</string></dict></plist>"},
    };
    for (const Case& testCase : cases)
        expectSame(expected, PropertyList::propertyListFromData(*bytesOf(testCase.bytes)), testCase.name);

    // Decoding fails before any parsing starts, so this reason carries no line or column. The byte
    // ff cannot occur in UTF-8.
    EXPECT_EQ(parseErrorOf([] { PropertyList::propertyListFromData(*bytesOf("{ a = \"\xff\"; }")); }),
        "property list text is not valid UTF-8");
}

namespace {

// The content of both sample.xml.plist and its binary twin sample.binary.plist.
Ref<Object> sampleContent()
{
    // Covers the value kinds of both formats. 4294967296 is 2^32 and needs more than 32 bits, and
    // the long text passes the 14 characters up to which a binary property list can keep the
    // length in the object's marker byte. Numbers compare by value, so "flag" would match an
    // integer 1 as well.
    return Dictionary::withEntries({
        {"name"_s, "Invoice"_s},
        {"count"_s, Number::numberWithInt(42)},
        {"big"_s, Number::numberWithLongLong(4294967296)},
        {"negative"_s, Number::numberWithInt(-5)},
        {"ratio"_s, Number::numberWithDouble(1.5)},
        {"flag"_s, Number::numberWithBool(true)},
        {"off"_s, Number::numberWithBool(false)},
        {"title"_s, "Größe €"_s},
        {"blob"_s, Data::withBytes(std::vector<uint8_t> {0x00, 0x01, 0xfe, 0xff})},
        {"items"_s, Array::withObjects({"a"_s, "b c"_s, Number::numberWithInt(7)})},
        {"empty"_s, Dictionary::dictionary()},
        {"when"_s, Date::dateWithTimeIntervalSinceReferenceDate(1000000000.0)},
        {"long text"_s, "more than fifteen characters"_s},
    });
}

} // namespace

TEST(PropertyListReader, ReadsXMLAndBinaryFixtures)
{
    // Both files are held against the same content, which also makes the two formats agree with
    // each other; a change to one fixture needs the same change in the other and in sampleContent.
    for (const char* name : {"sample.xml.plist", "sample.binary.plist"}) {
        const Ref<Object> read = PropertyList::propertyListFromData(*bytesOf(fileContents(FixtureDirectory + name)));
        expectSame(sampleContent(), read, name);
        EXPECT_NE(as<MutableDictionary>(read.get()), nullptr) << name;
    }
}

TEST(PropertyListReader, ReportsXMLErrorsWithLineAndColumn)
{
    struct Case {
        std::string text;
        std::string reason;
    };
    // Bad text inside an element is reported at its opening tag, as with 12x at column 8, but an
    // unknown reference at its ampersand, column 18. A missing value is noticed only at the
    // closing </dict>, column 26. 18446744073709551616 is 2^64, one more than the largest unsigned
    // value, and is refused instead of wrapped. Blanks after </plist> are skipped, so the
    // complaint names the first other character.
    const Case cases[] = {
        {"<plist>\n<dict><key>a</key><string>b</dict></plist>", "expected </string> but found '<' at line 2, column 28"},
        {"<plist>\n  <map/>\n</plist>", "unknown element <map> at line 2, column 3"},
        {"<plist><dict><string>a</string></dict></plist>", "expected <key> but found <string> at line 1, column 14"},
        {"<plist><dict><key>a</key></dict></plist>", "missing value for the key \"a\" at line 1, column 26"},
        {"<plist><integer>12x</integer></plist>", "invalid <integer> text \"12x\" at line 1, column 8"},
        {"<plist><integer>18446744073709551616</integer></plist>",
            "invalid <integer> text \"18446744073709551616\" at line 1, column 8"},
        {"<plist><date>2024-13-01T00:00:00Z</date></plist>",
            "invalid <date> text \"2024-13-01T00:00:00Z\" at line 1, column 8"},
        {"<plist><data>AB$=</data></plist>", "invalid base64 text in <data> at line 1, column 8"},
        {"<plist><string>a &bogus; b</string></plist>", "unknown reference &bogus; at line 1, column 18"},
        {"<plist><true>x</true></plist>", "<true> must be empty at line 1, column 8"},
        {"<plist><string>a</string></plist> trailing", "unexpected 't' after the property list at line 1, column 35"},
        {"<?xml version=\"1.0\"?>\n<!-- open", "unterminated comment at line 2, column 1"},
    };
    // These go through the string entry, so XML has to be recognized in decoded text as well as in
    // data.
    for (const Case& testCase : cases)
        EXPECT_EQ(parseErrorOf([&] { parse(testCase.text); }), testCase.reason) << testCase.text;
}

TEST(PropertyListReader, ReadsXMLScalars)
{
    // The first two integers are the ends of the accepted range: the lowest signed and the highest
    // unsigned 64-bit value, which no single C type holds together. References may be decimal or
    // hex, so &#65; is the letter A, and &#x1F600; lies beyond 16 bits and takes two UTF-16 units.
    // An element closed at once, <string/>, is an empty string and not a missing value.
    const Ref<Object> read = parse("<plist><array><integer>-9223372036854775808</integer>"
                                   "<integer>18446744073709551615</integer><integer>0x1F</integer>"
                                   "<real>-2.5e3</real><string/><string>&lt;&amp;&#65;&#x1F600;</string></array></plist>");
    expectSame(Array::withObjects({Number::numberWithLongLong(INT64_MIN), Number::numberWithUnsignedLongLong(UINT64_MAX),
                   Number::numberWithInt(31), Number::numberWithDouble(-2500), ""_s, "<&A\U0001F600"_s}),
        read, "scalars");
}
