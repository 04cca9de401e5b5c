// Stored body text written and read back through sections on a database file: properties,
// links, attachments of the test carriers and the record carrier, copies, and bodies made to
// make a reader slow.
#include "Docuvane/tests/DocumentContactsModuleTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/StringTestSupport.h"
#include "Docuvane/Documents/SDMElementParser.h"
#include "Docuvane/Documents/SDMEnterpriseObjectCarrier.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Graphics/Text/ParagraphStyle.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Reserves the whole length first, since the slow bodies repeat a piece up to 100000 times.
std::string repeated(const std::string& piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t index = 0; index < count; ++index)
        text += piece;
    return text;
}

// The document text in runs: "text" plain, "text{emphasize,puretex}" with properties (sorted),
// "[formula 12]" for an attachment of a kind with its record's key, "<link:text>" for a link.
std::string summary(const AttributedString& text)
{
    // Goes from run to run, as attributesAtIndex also gives the stretch over which the attributes
    // stay the same. Positions are UTF-16 units, and each piece is turned into UTF-8 on its own.
    // The attachment is tested first, then the link, then the properties, so a run with several of
    // them shows under the first that fits.
    std::string result;
    const std::u16string& characters = text.string()->characters();
    for (size_t index = 0; index < characters.size();) {
        Range run;
        Dictionary* attributes = text.attributesAtIndex(index, &run);
        const std::string piece = String::withCharacters(characters.substr(run.location, run.length))->utf8();
        if (auto* carrier = as<SDMTextAttachment>(attributes->objectForKey(SDMPlatformAttachmentAttributeName()))) {
            // Neighbouring attachment characters with equal attributes form one run, so the
            // element is printed once per character. A carrier without a record shows its name
            // alone, as in "[table]".
            for (size_t each = 0; each < run.length; ++each)
                result += "[" + carrier->elementName() + (carrier->textObject() ? " " + textOfValue(carrier->textObject()->primaryKey().get()) : "") + "]";
        } else if (attributes->objectForKey(SDMLinkAttributeName())) {
            result += "<link:" + piece + ">";
        } else if (auto* properties = as<Dictionary>(attributes->objectForKey(SDMPropertyAttributeName()))) {
            std::vector<std::string> names;
            for (const auto& [key, value] : *properties)
                names.push_back(textOfValue(key.get()));
            // The order of a dictionary's keys is not to be relied on; sorting makes the expected
            // texts stable.
            std::sort(names.begin(), names.end());
            std::string joined;
            for (const auto& name : names)
                joined += (joined.empty() ? "" : ",") + name;
            result += piece + "{" + joined + "}";
        } else {
            result += piece;
        }
        index = run.end();
    }
    return result;
}

// Null when there is no attachment at the index or its carrier is of another class, so tests check
// it before using the result. The index counts UTF-16 units of the document text, not of the
// stored text.
TestCarrier* carrierAt(const AttributedString& text, size_t index)
{
    return dynamic_cast<TestCarrier*>(text.attributeAtIndex(SDMPlatformAttachmentAttributeName(), index, nullptr));
}

} // namespace

TEST_F(DocumentModuleTest, BodyTextReadsAndWritesBackWhole)
{
    auto section = newSection();
    auto formula = newTextObjectOfSection(*section, "SDM_Formula");
    auto image = newTextObjectOfSection(*section, "SDM_Image");
    const std::string f = keyOf(*formula);
    const std::string i = keyOf(*image);
    // An empty "written" means that the stored text comes back unchanged. A case that should write
    // nothing can therefore only be given with an empty stored text.
    struct Case {
        std::string stored;
        std::string read;
        // What is written back when it is not the stored text.
        std::string written;
    };
    // Text that does not form a complete element stays as plain characters, for instance an
    // opening without its closing tag. A record of the wrong kind is treated by element: the image
    // stays text, while the formula is read without a record and written without its key. A
    // property nested in itself collapses into one run.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"<emphasize>word</emphasize> rest", "word{emphasize} rest"},
        {"a < b and c > d", "a < b and c > d"},
        {"<emphasize> x\n</emphasize>", " x\n{emphasize}"},
        {"<formula txobjectId=" + f + "><math><formula>x</formula></math></formula>", "[formula " + f + "]"},
        {"see <link txobjectId=5 and more", "see <link txobjectId=5 and more"},
        {"<formula txobjectId=" + f + " caption=\"two words\">m</formula>", "[formula " + f + "]"},
        {"<formula txobjectId=" + f + " caption=\"a &quot;b&quot; &gt; c &amp; d\">m</formula>", "[formula " + f + "]"},
        {"x <functionGraph2D txobjectId=7></functionGraph2D> y", "x <functionGraph2D txobjectId=7></functionGraph2D> y"},
        {"<image txobjectId=" + i + "></image>\n<table>t</table>", "[image " + i + "]\n[table]"},
        {"<emphasize>open only", "<emphasize>open only"},
        {"<emphasize>a<emphasize>b</emphasize>c</emphasize>", "abc{emphasize}", "<emphasize>abc</emphasize>"},
        {"<emph", "<emph"},
        // An element names only a record of its own kind.
        {"<image txobjectId=" + f + "></image>", "<image txobjectId=" + f + "></image>"},
        {"<formula txobjectId=" + i + ">m</formula>", "[formula]", "<formula>m</formula>"},
        {"<table>a<image txobjectId=" + i + "></image>b</table>", "[table]", "<table>ab</table>"},
        // An attachment character of no element stands for nothing: the writer drops it, so the
        // reader does too, before it looks for elements.
        {"<\uFFFCemphasize>a</emphasize> b\uFFFC", "a{emphasize} b", "<emphasize>a</emphasize> b"},
        {"<\uFFFCemphasize><emphasize>a</emphasize><emphasize><puretex>b</puretex></emphasize><emphasize>\uFFFC</emphasize><\uFFFC/emphasize>",
            "a{emphasize}b{emphasize,puretex}", "<emphasize>a</emphasize><puretex><emphasize>b</emphasize></puretex>"},
    };
    // Each case makes the whole round: read, write, and read again. The last step shows that a
    // changed spelling, such as the swapped order of puretex and emphasize, still means the same.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.stored);
        auto text = read(*section, each.stored);
        EXPECT_EQ(summary(*text), each.read);
        const std::string written = write(*text);
        EXPECT_EQ(written, each.written.empty() ? each.stored : each.written);
        EXPECT_EQ(summary(*read(*section, written)), each.read);
    }
    // A plug-in without record makes one, and is written with it.
    auto plugIn = read(*section, "<plugIn></plugIn>");
    // The new record's key is not known beforehand, so the expected text takes it from the
    // carrier.
    ASSERT_NE(carrierAt(*plugIn, 0), nullptr);
    EXPECT_EQ(write(*plugIn), "<plugIn txobjectId=" + keyOf(*carrierAt(*plugIn, 0)->textObject()) + "></plugIn>");
    // Written inside text that was kept, it does not become an attribute of the tag around it.
    auto inside = read(*section, "<image t<plugIn></plugIn>Id=" + i + "></image>");
    // The characters "<image t" take up 0 to 7, which puts the plug-in at 8. The broken image tag
    // around it stays text.
    ASSERT_NE(carrierAt(*inside, 8), nullptr);
    const std::string once = write(*inside);
    EXPECT_EQ(once, "<image t<plugIn txobjectId=" + keyOf(*carrierAt(*inside, 8)->textObject()) + "></plugIn>Id=" + i + "></image>");
    // Reading and writing once more must change nothing: the plug-in's new key now stands in the
    // text and is found again.
    EXPECT_EQ(write(*read(*section, once)), once);
}

TEST_F(DocumentModuleTest, CaptionsAndPropertiesComeBackWhateverTheirCharacters)
{
    auto section = newSection();
    auto formula = newTextObjectOfSection(*section, "SDM_Formula");
    const std::string caption = "a \"b\" > c & d";
    auto request = SDMCarrierRequest {section.get()};
    auto attributes = MutableDictionary::dictionary();
    attributes->setObjectForKey(text(caption).get(), "caption");
    request.attributes = attributes.get();
    request.record = formula.get();
    auto document = read(*section, "before ");
    // The carrier is put in by hand and not read from an element, so the writer's escaping is
    // tested by itself. "before " has seven characters, which makes 7 the index of the attachment
    // here and after reading back.
    document->appendAttributedString(*make<AttributedString>(String::withCharacters(u"\uFFFC"),
        make<TestCarrier>("formula", &SDMFormulaAttributeName(), formula, request)->attachmentAttributes(*document->attributesAtIndex(0, nullptr)).get()));
    const std::string stored = write(*document);
    EXPECT_EQ(stored, "before <formula txobjectId=" + keyOf(*formula) + " caption=\"a &quot;b&quot; &gt; c &amp; d\"></formula>");
    auto again = read(*section, stored);
    ASSERT_NE(carrierAt(*again, 7), nullptr);
    // The attribute comes back with its plain characters; the entities exist only in the stored
    // text.
    EXPECT_EQ(carrierAt(*again, 7)->attribute("caption"), caption);

    // Both properties on one run: two elements, read back with both whatever their order.
    for (const char* stored : {"<puretex><emphasize>x</emphasize></puretex>", "<emphasize><puretex>x</puretex></emphasize>"}) {
        auto both = read(*section, stored);
        // The writer has one order of its own, with puretex outside, so the second text is not
        // written back as it came. For that reason the properties are compared and not the text.
        EXPECT_EQ(summary(*both), "x{emphasize,puretex}");
        EXPECT_EQ(summary(*read(*section, write(*both))), "x{emphasize,puretex}");
    }
}

TEST_F(DocumentModuleTest, AnAttachmentOfNoKindIsDroppedAndUnknownCarriersStayText)
{
    auto section = newSection();
    auto document = read(*section, "a");
    // Appended after reading, because the reader itself would drop an attachment character that
    // has no element. This way the writer meets one and has to leave it out.
    document->appendAttributedString(*make<AttributedString>(String::withCharacters(u"\uFFFC"), document->attributesAtIndex(0, nullptr)));
    document->appendAttributedString(*make<AttributedString>("b"_s, document->attributesAtIndex(0, nullptr)));
    EXPECT_EQ(write(*document), "ab");

    // Images refuse without a record: the element stays, and the log says why.
    LogCapture log;
    // No record has the key 999. The element then stays in the text as it was stored, so writing
    // it back would not lose it.
    auto missing = read(*section, "<image txobjectId=999></image>");
    EXPECT_EQ(summary(*missing), "<image txobjectId=999></image>");
    EXPECT_TRUE(log.contains("Strange! We shall not create a copy and textObject for primaryKey 999 is nill!"));
}

// The records are made in the order first, second, third but stand in the text as third, first,
// second. The labels 1, 2, 3 must follow the text and not the keys.
TEST_F(DocumentModuleTest, NumberedFormulasAreLabelledInTextOrder)
{
    auto root = newDocument();
    auto section = newSection(root.get());
    auto first = newTextObjectOfSection(*section, "SDM_Formula");
    auto second = newTextObjectOfSection(*section, "SDM_Formula");
    auto third = newTextObjectOfSection(*section, "SDM_Formula");
    auto element = [](OVObject& record) { return "<formula txobjectId=" + keyOf(record) + " isNumbered=1>m</formula>"; };
    auto text = read(*section, element(*third) + "\n" + element(*first) + " and " + element(*second));
    // Each element shrinks to one character: 1 + 1 + 1 + 5 + 1 = 9 with the line break and " and
    // ". That puts the formulas at 0, 2 and 8.
    ASSERT_EQ(text->length(), 9u);
    EXPECT_EQ(carrierAt(*text, 0)->label, "1");
    EXPECT_EQ(carrierAt(*text, 2)->label, "2");
    EXPECT_EQ(carrierAt(*text, 8)->label, "3");
}

// A record reference to a stored file of the contacts module, and a link to another section, which
// shows the section's title.
TEST_F(DocumentContactsModuleTest, RecordReferencesAndLinksReadBackAndWriteTheirElements)
{
    auto section = newSection();
    auto file = newStoredFile();
    auto reference = newTextObjectOfSection(*section, "SDM_EnterpriseObject");
    reference->takeValueForKey(file.get(), text("object").get());
    auto results = newSection(nullptr, "Results");
    auto link = insertRecord("SDM_Link");
    section->addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
    // The record's string equals the text between the tags, so writing finds nothing to change and
    // the stored text can be compared whole.
    link->takeValueForKey(text("Results").get(), text("string").get());
    link->takeValueForKey(text("http://x/?a=1&b=\"2\"").get(), text("url").get());
    // Gives the link its target section, whose key is written as targetId.
    SDMLink::assignTargetToLink(*results, *link);
    const std::string stored = "see <eo txobjectId=" + keyOf(*reference) + "></eo> and <link txobjectId=" + keyOf(*link) + " targetId=" + keyOf(*results)
        + " url=\"http://x/?a=1&amp;b=&quot;2&quot;\">Results</link>.";
    auto text = read(*section, stored);
    EXPECT_EQ(summary(*text), "see [eo " + keyOf(*reference) + "] and <link:Results>.");
    // "see " takes up 0 to 3, so the reference's attachment character is at 4. The extension comes
    // from the stored file behind the record, which shows that the carrier reached it.
    auto* carrier = as<SDMEnterpriseObjectCarrier>(text->attributeAtIndex(SDMEnterpriseObjectAttributeName(), 4, nullptr));
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(textOfValue(carrier->fileExtension().get()), "pdf");
    EXPECT_EQ(text->attributeAtIndex(*String::withUTF8(ParagraphStyleAttributeName), 4, nullptr), nullptr);
    EXPECT_EQ(write(*text), stored);

    // A link whose record is missing becomes the text "LINK".
    EXPECT_EQ(summary(*read(*section, "<link txobjectId=9999 targetId=0>gone</link>")), "LINK");
}

TEST_F(DocumentModuleTest, TheWriterChangesALinkOnlyWhereItsTextDiffers)
{
    auto section = newSection();
    auto link = insertRecord("SDM_Link");
    section->addObjectToBothSidesOfRelationshipWithKey(link.get(), *text("links"));
    link->takeValueForKey(text("old").get(), text("string").get());
    // Saving clears the changes made while setting up. Any updated object found later must then
    // come from the writer.
    context->saveChanges();
    ASSERT_FALSE(context->hasUpdatedObjects());
    auto document = read(*section, "<link txobjectId=" + keyOf(*link) + " targetId=0>old</link>");
    // Called for its effect on the record. The text is still "old", the same as the record's
    // string, so the context must stay without updates.
    write(*document);
    EXPECT_FALSE(context->hasUpdatedObjects());
    // The new text takes the place of the old within the link, so the writer still writes a link
    // element. It also puts the differing text into the record's string.
    document->replaceCharactersInRange(Range {0, 3}, *"new"_s);
    EXPECT_EQ(write(*document), "<link txobjectId=" + keyOf(*link) + " targetId=0>new</link>");
    EXPECT_EQ(textOfValue(link->valueForKey(*text("string")).get()), "new");
}

// Three shapes are tried: openings that are never closed, deep nesting that is fully closed, and
// many openings with a single closing tag. A reader that searched to the end from every opening
// would need steps in the square of the length.
TEST_F(DocumentModuleTest, BodiesMadeToBeSlowAreReadInLinearSteps)
{
    auto section = newSection();
    struct Body {
        std::string text;
        std::string innermost;
    };
    const std::string deep = repeated("<emphasize>", 10000) + "x" + repeated("</emphasize>", 10000);
    for (const std::string& body : {repeated("<emphasize>", 100000), deep, repeated("<emphasize>a", 300) + "</emphasize>"}) {
        // The counter keeps running across reads, so only the difference belongs to this body.
        const size_t before = storedBodyTextScannedCharacters();
        auto text = read(*section, body);
        const size_t scanned = storedBodyTextScannedCharacters() - before;
        // Each search for a closing tag passes at most the nesting limit's openings.
        EXPECT_LE(scanned, (SDMMaximumElementNesting + 2) * body.size());
        EXPECT_EQ(write(*text).size() <= body.size(), true);
    }
    // Nested deeper than the limit: the outer elements stay text, the innermost 256 read.
    auto text = read(*section, deep);
    const std::string shown = summary(*text);
    EXPECT_NE(shown.find("x{emphasize}"), std::string::npos);
    // Looking backwards from position 0 tests whether the text begins with the piece. For 10000
    // levels and a limit of 256, the first 9744 openings must still be there as characters.
    EXPECT_EQ(shown.rfind(repeated("<emphasize>", 10000 - SDMMaximumElementNesting), 0), 0u);
}

TEST_F(DocumentModuleTest, TheElementParserReadsOneElementWithItsAttributes)
{
    // A null tag stands for a text in which no element is read at position 0. A null caption means
    // that the attribute is not checked.
    struct Case {
        const char* text;
        const char* tag;
        const char* contents;
        uint32_t stop;
        const char* caption;
    };
    // The stop is the index behind the closing tag, 3 + 1 + 4 = 8 in the first case. An element of
    // the same name inside is passed over with its own closing tag. In the last case "<a y" is cut
    // off by the next "<" and does not count as an opening, so the one closing tag ends the outer
    // element.
    const Case cases[] = {
        {"<a>x</a>tail", "a", "x", 8, nullptr},
        {"<formula caption=\"two words\" isNumbered=1>m</formula>", "formula", "m", 53, "two words"},
        {"<eo/>", "eo", "", 5, nullptr},
        {"<a><a></a></a>", "a", "<a></a>", 14, nullptr},
        {"<a>x", nullptr, nullptr, 0, nullptr},
        {"<a x", nullptr, nullptr, 0, nullptr},
        {"< a>x</a>", nullptr, nullptr, 0, nullptr},
        {"<a/x", nullptr, nullptr, 0, nullptr},
        {"<a", nullptr, nullptr, 0, nullptr},
        {"<a b<c>x</a>", nullptr, nullptr, 0, nullptr},
        {"<a>x<a y<b>z</a>", "a", "x<a y<b>z", 16, nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        auto source = make<AttributedString>(text(each.text), nullptr);
        Ref<String> tag;
        Ref<MutableDictionary> attributes;
        uint32_t stop = 0;
        auto contents = attributedContentsForTag(*source, &tag, &attributes, 0, &stop);
        // The dictionary is handed out even when no element was found, while contents and tag stay
        // null.
        ASSERT_NE(attributes, nullptr);
        if (!each.tag) {
            EXPECT_EQ(contents, nullptr);
            EXPECT_EQ(tag, nullptr);
            continue;
        }
        // An element closed in its own tag, like "<eo/>", has empty contents and not null, which
        // tells it apart from no element.
        ASSERT_NE(contents, nullptr);
        EXPECT_EQ(tag->utf8(), each.tag);
        EXPECT_EQ(contents->string()->utf8(), each.contents);
        EXPECT_EQ(stop, each.stop);
        if (each.caption)
            EXPECT_EQ(textOf(attributes->objectForKey("caption")), each.caption);
    }
}
