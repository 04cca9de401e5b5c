/*
 * Checks how markup text becomes a tree of elements, how sections are found in it and where deep
 * nesting stops. GSMarkupDocument has a fast single pass and a scanner to fall back on, and the
 * tests compare the two by turning both trees into text with the same helper. Generated nesting
 * supplies the deep documents.
 */
#include "Facetta/Markup/GSMarkupDocument.h"

#include "Baserik/Markup/ElementWalk.h"
#include "Baserik/tests/LogCapture.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

namespace {

// The elements as one text: name, attributes and the contents' length, children in brackets.
std::string outline(const std::vector<GSMarkupElement>& elements)
{
    // Only the length of the contents goes in, so two trees whose contents differ in text but not
    // in size look alike here.
    std::string text;
    for (const auto& element : elements) {
        text += String::withCharacters(std::u16string(element.name))->utf8();
        for (const auto& [key, value] : element.attributes)
            text += " " + String::withCharacters(std::u16string(key))->utf8() + "=" + String::withCharacters(std::u16string(value))->utf8();
        text += " (" + std::to_string(element.contents.size()) + ")";
        // Brackets mark nesting and the semicolon ends an element, so a child and a following
        // sibling of the same name give different texts.
        if (!element.children.empty())
            text += "[" + outline(element.children) + "]";
        text += ";";
    }
    return text;
}

// The result has depth + 1 levels, as a space element sits innermost: depth 1 with "vbox" gives a
// vbox of level 0 around the space.
std::string nested(int depth, const std::string& name)
{
    std::string text;
    for (int level = 0; level < depth; ++level)
        text += "<" + name + " level=\"" + std::to_string(level) + "\">";
    text += "<space/>";
    for (int level = 0; level < depth; ++level)
        text += "</" + name + ">";
    return text;
}

} // namespace

// The one pass must deliver what the scanner reads element by element; texts it cannot take are
// read by the scanner, so both roads always agree.
TEST(MarkupDocument, TheOnePassDeliversTheScannersElements)
{
    struct Case {
        const char* name;
        std::string text;
        bool onePass;
    };
    // Several of the refused texts go on with further elements after the troublesome spot, so a
    // fallback that lost the rest would show in the outline.
    const Case cases[] = {
        {"sections with attributes of every quoting", R"(<?xml version="1.0"?><gsmarkup><objects><vbox id=a halign='max'>)"
                                                      R"(<label id="l">Name</label><space/></vbox></objects><connectors>)"
                                                      R"(<outlet source="a" target = "b" key="k"/></connectors></gsmarkup>)",
            true},
        {"same names nested", "<objects>" + nested(3, "vbox") + "<vbox></vbox></objects>", true},
        {"a stop tag with a blank, text between elements", "<a>\n  <b x=\"1\" >text</b >\n</a> trailing", true},
        {"a raw > inside a value cuts the tag", R"(<objects><label title="a>b">x</label></objects>)", true},
        {"a comment", "<objects><a/><!-- c --><b/></objects><c/>", false},
        {"a line break after a name", "<objects><a/><b\n/><c/></objects><d/>", false},
        {"a stray stop tag", "<objects><a/></b><c/></objects>", false},
        {"a missing stop tag", "<objects><a><b/></objects><c/>", false},
        {"crossed stop tags", "<objects><a><b></a></b></objects>", false},
        {"a blank before the name", "<objects>< a/><b/></objects>", false},
        {"a tag inside a start tag", R"(<vbox><scroll w="3<scroll h=1">x</scroll></vbox>)", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GSMarkupDocument document(String::withUTF8(test.text));
        EXPECT_EQ(document.readInOnePass(), test.onePass);
        // Holds for both kinds of case: it compares the single pass with the scanner where the
        // pass succeeds, and checks the fallback where it does not.
        EXPECT_EQ(outline(document.elements()), outline(GSMarkupDocument::elementsScannedOneByOne(String::withUTF8(test.text)->characters())));
    }
}

TEST(MarkupDocument, SectionsAreFoundAtAnyDepthButNotInsideEachOther)
{
    GSMarkupDocument document(String::withUTF8("<root><objects><objects><x/></objects></objects><wrap><wrap><objects><y/></objects>"
                                               "</wrap></wrap><objects></objects><connectors><z/></connectors></root>"));
    // The search goes down through root and both wraps but does not enter a section it has found,
    // so the nested objects element appears as a child of the first result.
    auto sections = document.sections(u"objects");
    ASSERT_EQ(sections.size(), 2u) << "the empty section is left out, the inner one belongs to the outer";
    EXPECT_EQ(sections[0]->children.at(0).name, u"objects");
    EXPECT_EQ(sections[1]->children.at(0).name, u"y");
    EXPECT_EQ(document.sections(u"connectors").size(), 1u);
}

// A stored document cannot exhaust the stack: nesting beyond the limit is logged and not entered.
TEST(MarkupDocument, NestingBeyondTheLimitIsNotEntered)
{
    LogCapture log;
    // Ten levels more than the limit, so the cut falls well before the innermost element.
    const int depth = static_cast<int>(MaximumElementWalkDepth) + 10;
    GSMarkupDocument document(String::withUTF8(nested(depth, "vbox")));
    EXPECT_FALSE(document.readInOnePass());
    EXPECT_TRUE(log.containsText("nested deeper than"));
    size_t levels = 0;
    // Follows the first child down from the top until a list is empty, counting one for each level
    // that was kept.
    for (const auto* elements = &document.elements(); !elements->empty(); elements = &elements->front().children)
        ++levels;
    // Levels count from zero and the one at the limit is still kept, which makes one more than the
    // constant. Without the cut the count would be the limit plus 11.
    EXPECT_EQ(levels, MaximumElementWalkDepth + 1);
}
