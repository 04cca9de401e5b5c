// The texts that stand for links in the editor and in LaTeX, by the kind of their targets.
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Baserik/TextConversion/SRStringLatexExtension.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Docuvane/Documents/SDMSection.h"

#include <set>

namespace {

// Builds sections, formulas, images and links in a test document, then compares what SDMLink
// derives from each link with the expected strings. Most cases go through linkTo, which assigns
// the target first and the link's own text and address afterwards; the checks then read the link
// back through targetOf, shown or latex. For LaTeX, the recording generator supplies the answers
// the replacement depends on and collects the calls it makes, so both the text and the side
// effects can be asserted. Targets are checked before and after saving, the second time through a
// separate log-on.
Ref<String> linkText(const std::string& utf8) { return String::withUTF8(utf8); }

// An export that keeps the sections it is handed in sets and the records it is told of.
class RecordingLatexGenerator : public SDMLinkLatexGenerator {
public:
    // Membership goes by object identity, so a test must insert the very record its link points
    // to.
    bool isSectionPartOfDocument(OVObject& section) override { return documentSections.count(&section) > 0; }
    int sectionIncludeMode() override { return mode; }
    void addMainMatterSection(OVObject& section) override { mainMatter.insert(&section); }
    void addAppendixSection(OVObject& section) override { appendix.insert(&section); }
    // Kept in a vector, unlike the sections: order and repeated registrations stay visible to the
    // assertions.
    void registerReferencedObject(OVObject& record) override { referenced.push_back(&record); }

    int mode = 0;
    // The containers hold plain pointers and own nothing; the test's Ref variables must outlive
    // the generator's use.
    std::set<OVObject*> documentSections;
    std::set<OVObject*> mainMatter;
    std::set<OVObject*> appendix;
    std::vector<OVObject*> referenced;
};

// Links of the document module as the program imports it: a link's target is what the link's
// own logic derives from the target's "referencedByLinks".
class LinkTextTest : public DocumentModuleTest {
protected:
    Ref<OVObject> textObjectOf(OVObject& section, const char* entityName)
    {
        // The counter is static and shared by all entity names, so keys run 7000001, 7000002 and
        // so on across the tests of one process, and a formula never gets the same key as an
        // image.
        static int textObjects = 0;
        auto record = context->createObjectForEntity(context->entityNamed(*linkText(entityName), false).get());
        record->setPrimaryKey(Number::numberWithInt(7000000 + ++textObjects).get());
        EXPECT_TRUE(context->insertObject(*record)) << entityName;
        section.addObjectToBothSidesOfRelationshipWithKey(record.get(), *linkText("textObjects"));
        return record;
    }
    // A null argument leaves the attribute untouched, while "" stores an empty string. The cases
    // "neither target nor text" and "an empty text" rely on this difference.
    Ref<OVObject> linkTo(OVObject* target, const char* string = nullptr, const char* url = nullptr)
    {
        auto link = insertRecord("SDM_Link");
        if (target)
            SDMLink::assignTargetToLink(*target, *link);
        if (string)
            link->takeValueForKey(linkText(string).get(), linkText("string").get());
        if (url)
            link->takeValueForKey(linkText(url).get(), linkText("url").get());
        return link;
    }
    // The stored value may be a null placeholder; it is turned into an empty Ref here, so callers
    // can test the result or compare it with nullptr.
    static Ref<OVObject> targetOf(OVObject& link) { return as<OVObject>(nilForNull(link.valueForKey(*linkText("target")))); }
    static std::string shown(OVObject& link) { return SDMLink::linkRepresentationWithLink(link)->utf8(); }
    static std::string latex(SDMLinkLatexGenerator& generator, OVObject& link) { return SDMLink::replacementWithLatexGenerator(generator, link)->utf8(); }
};

TEST_F(LinkTextTest, ALinksTargetIsTheRecordItWasAssignedToAlsoInTheNextLogOn)
{
    auto document = newDocument();
    auto section = newSection(document.get(), "Einleitung");
    auto formula = textObjectOf(*section, "SDM_Formula");
    auto image = textObjectOf(*section, "SDM_Image");
    auto entry = insertRecord("SDM_Bibliography");
    auto book = insertRecord("SDM_Book");
    struct Case {
        const char* what;
        Ref<OVObject> target;
        Ref<OVObject> link;
        bool bibliography;
    };
    // The links are created while this array is initialised. The book is passed to linkTo like any
    // other target, yet nullptr is expected: assigning a record that holds no links must leave the
    // link without a target.
    const Case cases[] = {
        {"a section", section, linkTo(section.get()), false},
        {"a document", document, linkTo(document.get()), false},
        {"a formula", formula, linkTo(formula.get()), false},
        {"an image", image, linkTo(image.get()), false},
        {"a bibliography entry", entry, linkTo(entry.get()), true},
        {"an outside address", nullptr, linkTo(nullptr, "Seite", "https://example.org"), false},
        {"a book, which holds no links", nullptr, linkTo(book.get(), "Buch"), false},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(targetOf(*each.link), each.target) << each.what;
        EXPECT_EQ(SDMLink::isBibliographyLink(*each.link), each.bibliography) << each.what;
    }
    // The second log-on reads the links by primary key through its own editing context, so they
    // have to be saved first.
    context->saveChanges();

    auto next = logOn(false);
    ASSERT_TRUE(next);
    auto* read = next->editingContext();
    read->loadApplication(text("Documents").get());
    for (const Case& each : cases) {
        auto link = read->objectWithPrimaryKey(each.link->primaryKey().get(), *text("SDM_Link"));
        ASSERT_TRUE(link) << each.what;
        auto target = targetOf(*link);
        // Compared by key and not by pointer as above, because these records come from another
        // editing context. "nil" on both sides makes a missing target comparable too.
        EXPECT_EQ(target ? keyOf(*target) : "nil", each.target ? keyOf(*each.target) : "nil") << each.what;
    }
}

// Pasted text names its links' targets by key: a record that holds no links gives a link without
// target, shown by its text.
TEST_F(LinkTextTest, APastedLinkTakesOnlyARecordThatHoldsLinksAsItsTarget)
{
    auto document = newDocument();
    auto section = newSection(document.get(), "Einleitung");
    auto goal = newSection(document.get(), "Ziel");
    auto book = insertRecord("SDM_Book");
    const std::string pasted = "<link txobjectId=1 targetId=" + keyOf(*book) + ">Buch</link> und <link txobjectId=2 targetId=" + keyOf(*goal)
        + ">Verweis</link>";
    auto documentText = documentTextOfStoredText(*section, pasted, true);
    // The first link keeps its pasted text "Buch", having no target; the second shows the title
    // "Ziel" of its section instead of the pasted "Verweis".
    EXPECT_EQ(documentText->string()->utf8(), "Buch und Ziel");
    Ref<Array> links = membersOf(*section, "links");
    // The link without a target still belongs to the section, so both are counted.
    ASSERT_EQ(links->count(), 2u);
    std::vector<std::string> targets;
    for (const auto& each : *links) {
        auto target = targetOf(*as<OVObject>(each.get()));
        targets.push_back(target ? keyOf(*target) : "nil");
    }
    EXPECT_EQ(targets, (std::vector<std::string> {"nil", keyOf(*goal)}));
}

TEST_F(LinkTextTest, TheEditorShowsTitlesNumbersAndTexts)
{
    auto document = newDocument();
    auto section = newSection(document.get(), "Results of the first test series");
    auto shortSection = newSection(document.get(), "Drei Worte hier");
    auto formula = textObjectOf(*section, "SDM_Formula");
    auto otherFormula = textObjectOf(*section, "SDM_Formula");
    auto image = textObjectOf(*shortSection, "SDM_Image");
    // Never added to a section's text objects, so there is no number to show and the link falls
    // back to its own text.
    auto loose = insertRecord("SDM_Formula");

    // The document's number is asked for at run time, not assumed; ".1" follows because the
    // document has a single image.
    const std::string figure = "Fig. " + std::to_string(SDMSection::countCenterForDocument(*document)->documentNumber()) + ".1";
    struct Case {
        const char* what;
        Ref<OVObject> link;
        std::string expected;
    };
    // The text "alt" must not appear where a title or number is available. A title of six words is
    // cut to three plus " ...", one of exactly three stays whole. Linking the first formula again
    // still gives "Eq. 1": the number belongs to the formula, not to the link.
    const Case cases[] = {
        {"a long title", linkTo(section.get(), "alt"), "Results of the ..."},
        {"three words", linkTo(shortSection.get(), "alt"), "Drei Worte hier"},
        {"a formula", linkTo(formula.get(), "alt"), "Eq. 1"},
        {"another formula", linkTo(otherFormula.get()), "Eq. 2"},
        {"the first formula again", linkTo(formula.get()), "Eq. 1"},
        {"a figure", linkTo(image.get()), figure},
        {"a formula of no section", linkTo(loose.get(), "its text"), "its text"},
        {"no target", linkTo(nullptr, "Text"), "Text"},
        {"neither target nor text", linkTo(nullptr), "some link"},
        {"an empty text", linkTo(nullptr, ""), "some link"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(shown(*each.link), each.expected) << each.what;

    auto attributed = SDMLink::attributedLinkRepresentationForLink(*cases[0].link);
    EXPECT_EQ(attributed->string()->utf8(), "Results of the ...");
    // The attribute carries the link record itself, checked by pointer; the array keeps that
    // record alive.
    EXPECT_EQ(attributed->attributeAtIndex(SDMLinkAttributeName(), 0, nullptr), cases[0].link.get());
}

TEST_F(LinkTextTest, LatexReplacements)
{
    auto document = newDocument();
    auto inDocument = newSection(document.get(), "Methode");
    auto outside = newSection(nullptr, "Grundlagen & Begriffe");
    auto formula = textObjectOf(*inDocument, "SDM_Formula");
    auto image = textObjectOf(*inDocument, "SDM_Image");
    RecordingLatexGenerator generator;
    // Only this section counts as part of the export; the other one takes the path that depends on
    // the include mode.
    generator.documentSections.insert(inDocument.get());

    auto formulaLink = linkTo(formula.get());
    EXPECT_EQ(latex(generator, *formulaLink), "Eq. \\ref{formula" + keyOf(*formula) + "}");
    EXPECT_EQ(latex(generator, *linkTo(image.get())), "Fig. \\ref{figure" + keyOf(*image) + "}");
    EXPECT_EQ(generator.referenced, (std::vector<OVObject*> {formula.get(), image.get()}));
    EXPECT_EQ(latex(generator, *linkTo(inDocument.get())), "\\textbf{Section \\ref{section" + keyOf(*inDocument) + "}}");

    // Expected texts go through the same LaTeX conversion as the title, so the escaping of "&" is
    // not spelled out here.
    const std::string title = latexRepresentation(*linkText("Grundlagen & Begriffe"))->utf8();
    const std::string reference = "\\ref{section" + keyOf(*outside) + "}";
    const std::string unsupported = latexRepresentation(*linkText("<unsupported link>"))->utf8();
    struct Case {
        int mode;
        std::string expected;
        size_t mainMatter;
        size_t appendix;
    };
    // The cases share one generator and their order matters, since the sizes are cumulative. The
    // second run with mode 1 leaves the main matter at 1 because the set ignores the duplicate,
    // mode 2 adds the section to the appendix, and mode 3 adds nothing.
    const Case cases[] = {
        {0, "\\textbf{" + title + "}", 0, 0},
        {1, "\\textbf{" + reference + " " + title + "}", 1, 0},
        {1, "\\textbf{" + reference + " " + title + "}", 1, 0},
        {2, "\\textbf{" + reference + " " + title + "}", 1, 1},
        {3, unsupported, 1, 1},
    };
    auto outsideLink = linkTo(outside.get());
    for (const Case& each : cases) {
        generator.mode = each.mode;
        EXPECT_EQ(latex(generator, *outsideLink), each.expected) << each.mode;
        EXPECT_EQ(generator.mainMatter.size(), each.mainMatter) << each.mode;
        EXPECT_EQ(generator.appendix.size(), each.appendix) << each.mode;
    }
    // The sizes alone would not show which section was added.
    EXPECT_EQ(generator.mainMatter.count(outside.get()), 1u);

    // With an address but no target, the replacement is the escaped text in brackets; the address
    // itself does not appear.
    EXPECT_EQ(latex(generator, *linkTo(nullptr, "Seite & mehr", "https://example.org/a?b=1&c=2")),
        "[" + latexRepresentation(*linkText("Seite & mehr"))->utf8() + "]");
    // Without target and address the two outputs differ: LaTeX gets the unsupported marker, the
    // editor still shows the text.
    auto bare = linkTo(nullptr, "nur Text");
    EXPECT_EQ(latex(generator, *bare), unsupported);
    EXPECT_EQ(shown(*bare), "nur Text");
    // The marker was computed with the conversion the expectations use, so its content is checked
    // separately here.
    EXPECT_NE(unsupported.find("unsupported link"), std::string::npos);
    EXPECT_EQ(unsupported.find("<u"), std::string::npos) << "the brackets are escaped for LaTeX";
}

TEST(StringAfterReplacingRef, EveryMarkerGetsTheLabel)
{
    EXPECT_EQ(stringAfterReplacingRef(*linkText("<ref> on page <pageref>, <ref>"), *linkText("x1"))->utf8(),
        "\\ref{x1} on page \\pageref{x1}, \\ref{x1}");
    // Without a marker the text comes back unchanged, and the label, though it looks like a
    // marker, does not enter it.
    EXPECT_EQ(stringAfterReplacingRef(*linkText("none"), *linkText("<ref>"))->utf8(), "none");
}

} // namespace
