/*
 * Feeds small XML documents to SRXMLObject and compares the results as compact text. A table of
 * documents drives one parameterised test through propertyListOf, which parses, takes the property
 * list and renders it. The tests after it look at single elements: key lookup, the record of
 * repeated child names, a leaf's description and the nesting limit. Where a log message is
 * expected, a LogCapture exists before the parse.
 */
#include "Baserik/XML/SRXMLObject.h"
#include "CompactRendering.h"
#include "LogCapture.h"
#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A refused document gives the text nil, so a table row can expect a refusal in the same way as a
// property list.
std::string propertyListOf(const char* xml)
{
    auto element = SRXMLObject::xmlObjectFromXML(*String::withUTF8(xml));
    return element ? render(element->propertyList().get()) : "nil";
}

struct TreeCase {
    const char* name;
    const char* xml;
    const char* propertyList;
};

// The first child of a name settles how repeats are kept. If it has children, later ones join it
// in a list, where a leaf counts as an empty dictionary and loses its text. If it is a leaf, it
// stays and later ones are dropped.
const TreeCase treeCases[] = {
    {"leaf children", "<a><b>1</b><c>2</c></a>", R"({a:{b:"1",c:"2"}})"},
    {"repeated children with children", "<list><item><n>1</n></item><item><n>2</n></item></list>",
        R"({list:{item:[{n:"1"},{n:"2"}]}})"},
    {"repeated leaves keep the first", "<list><item>1</item><item>2</item></list>", R"({list:{item:"1"}})"},
    {"three repeated children", "<l><i><n>1</n></i><i><n>2</n></i><i><n>3</n></i></l>", R"({l:{i:[{n:"1"},{n:"2"},{n:"3"}]}})"},
    {"an element then a leaf of its name", "<a><b><c>1</c></b><b>2</b></a>", R"({a:{b:[{c:"1"},{}]}})"},
    {"a leaf then an element of its name", "<a><b>2</b><b><c>1</c></b></a>", R"({a:{b:"2"}})"},
    {"empty leaves are left out", "<a><b></b><c/><d>x</d></a>", R"({a:{d:"x"}})"},
    {"leading blanks and line feeds", " \r\n\t <a>\n  <b>1</b>\n</a>", R"({a:{b:"1"}})"},
    {"XML declaration after a blank line", "\n<?xml version=\"1.0\"?>\n<a><b>1</b></a>", R"({a:{b:"1"}})"},
    {"text beside children is dropped", "<a>lead<b>1</b>tail</a>", R"({a:{b:"1"}})"},
    {"a leaf document", "<a>text</a>", "{a:{}}"},
    {"no element", "just text", "nil"},
    {"an element without its stop tag", "<a><b>1</b>", "nil"},
};

// GoogleTest finds this through the argument's namespace and prints the XML in failure messages
// instead of the struct's raw bytes.
void PrintTo(const TreeCase& example, std::ostream* stream) { *stream << example.xml; }

class XMLTreeTest : public ::testing::TestWithParam<TreeCase> {
protected:
    LogCapture log;
};

TEST_P(XMLTreeTest, PropertyList)
{
    EXPECT_EQ(propertyListOf(GetParam().xml), GetParam().propertyList);
}

INSTANTIATE_TEST_SUITE_P(Documents, XMLTreeTest, ::testing::ValuesIn(treeCases),
    [](const ::testing::TestParamInfo<TreeCase>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "leaf children" becomes
        // leaf_children; rows whose names differ only in punctuation would clash. The cast is
        // needed because isalnum is undefined for negative characters.
        for (char character : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(character)) ? character : '_';
        return name;
    });

TEST(XMLObject, AnswersKeyValueLookupsFromItsChildValues)
{
    LogCapture log;
    auto element = SRXMLObject::xmlObjectFromXML(*"<a x='1'><b>1</b><c><d>2</d></c></a>"_s);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(render(element->valueForKey(*"b"_s).get()), "\"1\"");
    auto child = as<SRXMLObject>(element->valueForKey(*"c"_s));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(render(child->valueForKey(*"d"_s).get()), "\"2\"");
    // No fallback to the object's own keys and no key paths; unknown keys do not raise.
    EXPECT_EQ(element->valueForKey(*"tag"_s), nullptr);
    EXPECT_EQ(element->valueForKey(*"c.d"_s), nullptr);
    EXPECT_EQ(element->valueForKey(*"missing"_s), nullptr);

    EXPECT_EQ(render(element->tag().get()), "\"a\"");
    EXPECT_EQ(render(element->attributes().get()), R"({x:"1"})");
    EXPECT_TRUE(element->isComplex());
    EXPECT_EQ(element->contents(), nullptr);
    EXPECT_EQ(element->list(), nullptr);
    EXPECT_EQ(element->contentObject(), nullptr);
    // A leaf child is stored as its text, not as an element, so the cast gives nothing.
    EXPECT_FALSE(as<SRXMLObject>(child->valueForKey(*"d"_s)));
    // The 23 characters lie between the tags of a: 8 for the b element and 15 for the c element.
    EXPECT_TRUE(log.contains("xmlObjectFromXML tag a now scanning contents of length 23"));
}

TEST(XMLObject, RecordsWhetherChildNamesRepeatOrDiffer)
{
    // multipleTags means that two different names occur, allUnique that no name occurs twice; b,
    // c, b therefore gives true and false.
    struct Case {
        const char* contents;
        bool multipleTags;
        bool allUnique;
    };
    const Case cases[] = {
        {"<b>1</b><c>2</c>", true, true},
        {"<b>1</b><b>2</b>", false, false},
        {"<b>1</b><c>2</c><b>3</b>", true, false},
        {"<b>1</b>", false, true},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.contents);
        SRXMLObject element("a"_s, nullptr, String::withUTF8(example.contents));
        EXPECT_EQ(element.encounteredMultipleTags(), example.multipleTags);
        EXPECT_EQ(element.encounteredTagsAllUnique(), example.allUnique);
    }
}

TEST(XMLObject, LeafKeepsItsContentsAndDescribesItself)
{
    auto leaf = make<SRXMLObject>("name"_s, nullptr, "Anna"_s);
    EXPECT_FALSE(leaf->isComplex());
    EXPECT_EQ(render(leaf->contents().get()), "\"Anna\"");
    EXPECT_EQ(leaf->description()->utf8(),
        "<tag = name; _contents Anna; _list: 0; _keyValueDic (); _encounteredTagsAllUnique 1>");
}

TEST(XMLObject, DeepNestingIsRefusedWithoutCrashing)
{
    auto nested = [](int depth) {
        std::string xml;
        for (int level = 0; level < depth; ++level)
            xml += "<e>";
        xml += "x";
        for (int level = 0; level < depth; ++level)
            xml += "</e>";
        return String::withUTF8(xml);
    };
    LogCapture log;
    // The outermost element is not counted against the limit: with 256 levels, 257 nested elements
    // pass and 258 are refused.
    EXPECT_NE(SRXMLObject::xmlObjectFromXML(*nested(SRXMLObject::MaximumDepth + 1)), nullptr);
    EXPECT_EQ(SRXMLObject::xmlObjectFromXML(*nested(SRXMLObject::MaximumDepth + 2)), nullptr);
    EXPECT_EQ(SRXMLObject::xmlObjectFromXML(*nested(5000)), nullptr);
    EXPECT_TRUE(log.contains("xmlObjectFromXML: XML elements nest deeper than 256 levels"));
    // The constructed element is itself the outermost one, so 257 more inside it make 258; the
    // constructor throws where xmlObjectFromXML answers nil.
    EXPECT_THROW(SRXMLObject("e"_s, nullptr, nested(SRXMLObject::MaximumDepth + 1)), ParseErrorException);
}

} // namespace
