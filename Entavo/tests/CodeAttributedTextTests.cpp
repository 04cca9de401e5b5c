// Stored code as the code views show it and write it back: markers become marked runs, and the
// runs become the same markers again.

#include "Entavo/CodeGeneration/TXCodeAttributedText.h"

#include "Platform/Core/Values/MutableAttributedString.h"

#include <gtest/gtest.h>

namespace {

std::string utf8(const String* text) { return text ? text->utf8() : "<nil>"; }

Ref<String> keyName() { return String::withUTF8(SRCodeTextViewKeyAttributeName); }

// The marked runs: each "text=ID representation".
std::vector<std::string> markedRuns(const AttributedString& text)
{
    std::vector<std::string> runs;
    for (size_t index = 0; index < text.length();) {
        Range run;
        Object* key = text.attributeAtIndex(*keyName(), index, &run);
        size_t end = run.end();
        while (key && end < text.length() && text.attributeAtIndex(*keyName(), end, &run) == key)
            end = run.end();
        if (key)
            runs.push_back(text.string()->substringWithRange(Range {index, end - index})->utf8() + "=" + utf8(descriptionOf(key).get()));
        index = end;
    }
    return runs;
}

} // namespace

TEST(CodeAttributedText, StoredCodeReadsAsMarkedRunsAndIsWrittenBackAsItWas)
{
    struct Case {
        const char* stored;
        const char* shown;
        std::vector<std::string> runs;
        const char* writtenBack;
    };
    const Case cases[] = {
        {"return 1;", "return 1;", {}, "return 1;"},
        {"x = @\"<propkey>C1#P1</propkey>\";", "x = @\"C1#P1\";", {"C1#P1=C1#P1"}, nullptr},
        // Two adjacent markers of one key stay two markers.
        {"<propkey>C1#P1</propkey><propkey>C1#P1</propkey>", "C1#P1C1#P1", {"C1#P1=C1#P1", "C1#P1=C1#P1"}, nullptr},
        {"a<propkey>A</propkey>b<propkey>B</propkey>", "aAbB", {"A=A", "B=B"}, nullptr},
        // An opening marker without closing one is dropped, the text after it kept.
        {"a<propkey>open", "aopen", {}, "aopen"},
        {"ü\n<propkey>K</propkey>\n", "ü\nK\n", {"K=K"}, nullptr},
        {"", "", {}, ""},
    };
    for (const Case& c : cases) {
        auto text = attributedCodeTextWithCodeXMLRepresentation(*String::withUTF8(c.stored), nullptr);
        EXPECT_EQ(text->string()->utf8(), c.shown) << c.stored;
        EXPECT_EQ(markedRuns(*text), c.runs) << c.stored;
        EXPECT_EQ(codeXMLRepresentation(*text)->utf8(), c.writtenBack ? c.writtenBack : c.stored) << c.stored;
    }
}

TEST(CodeAttributedText, EditsAroundAMarkerKeepItAndOtherAttributesDoNotSplitIt)
{
    auto text = attributedCodeTextWithCodeXMLRepresentation(*String::withUTF8("f(@\"<propkey>C#P</propkey>\");"), nullptr);
    text->replaceCharactersInRange(Range {0, 1}, *String::withUTF8("log"));
    // A colour over part of the key splits its attribute runs but not the key.
    text->addAttribute(*String::withUTF8("NSColor"), String::withUTF8("red").get(), Range {6, 2});
    EXPECT_EQ(codeXMLRepresentation(*text)->utf8(), "log(@\"<propkey>C#P</propkey>\");");
    // Removing the key writes the name without a marker.
    text->removeAttribute(*keyName(), Range {0, text->length()});
    EXPECT_EQ(codeXMLRepresentation(*text)->utf8(), "log(@\"C#P\");");
}
