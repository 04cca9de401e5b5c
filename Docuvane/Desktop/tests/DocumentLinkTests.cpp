// Marks and links across two document windows, links to addresses, the inline properties and
// their removal with the link records and titles.
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"

namespace {

// The fixture opens two saved documents in separate windows, so that a mark set in one view can be
// turned into a link by the other. Tests select text by its words, call the view's commands and
// then compare the attributes in the text storage with the records in the context. A link is
// checked from its source section, from its target and from the text, since all three must agree.
// The base fixture is set up first and torn down last, around the second window.
class DocumentLinkTest : public DocumentModuleTextViewTest {
protected:
    // Reads the link from the target's side, which shows that both ends of the relationship were
    // set.
    std::vector<OVObject*> linksTo(OVObject& target) { return recordsOf(target, "referencedByLinks"); }
    void SetUp() override
    {
        DocumentModuleTextViewTest::SetUp();
        makeThreeLevelDocument();
        other = newDocument();
        // The body is a word, a formula and a line end, which gives the second window a formula
        // that a link can point to.
        other->takeValueForKey(text(("Other " + formulaElement("<apply><eq/><ci>y</ci><cn>1</cn></apply>") + "\n").c_str()).get(), text("body").get());
        context->saveChanges();
        showDocument(*root);
        showOther();
    }
    void TearDown() override
    {
        // The window is missing if setup stopped early, hence the test. It is closed and its view
        // let go before the base fixture takes down what they were built on.
        if (otherWindow)
            otherWindow->close();
        otherScroll = nullptr;
        otherWindow = nullptr;
        DocumentModuleTextViewTest::TearDown();
    }
    // The second document in a window of its own.
    void showOther()
    {
        otherWindow = makeShownWindow(makeRect(200, 150, 500, 400));
        otherScroll = make<SDMDocumentScrollView>(makeRect(0, 0, 500, 400));
        otherWindow->contentView()->addSubview(*otherScroll);
        // The view is handed a bare pointer, while the fixture's member keeps the delegate alive.
        otherDelegate = make<DocumentWindowStandIn>();
        otherDelegate->root = other;
        otherScroll->textView().setDelegate(otherDelegate.get());
        otherStorage = make<SDMTextStorage>();
        // One dictionary serves both steps: the text is built with it, and once that text is in
        // the scroll view the identifier classes are set from it.
        Ref<Dictionary> identifiers = tables->identifierDictionary();
        otherStorage->setAttributedString(*SDMSection::attributedStringForLevel(0, false, *other, identifiers.get()));
        otherScroll->setTextStorage(*otherStorage);
        otherStorage->setIdentifierClassesWithIdentifierDic(identifiers.get(), &otherScroll->textView());
        endOfEvent();
    }
    std::vector<OVObject*> linksOf(OVObject& section) { return recordsOf(section, "links"); }
    std::vector<OVObject*> recordsOf(OVObject& record, const char* relationship)
    {
        std::vector<OVObject*> found;
        // A relationship without a value, be it nil or the null object, ends up as an empty list,
        // so callers can compare without a check of their own.
        auto* links = as<Array>(nilForNull(record.valueForKey(*text(relationship))).get());
        for (const auto& each : links ? links->elements() : Array::Elements {})
            found.push_back(as<OVObject>(each.get()));
        return found;
    }
    OVObject* linkAt(const AttributedString& documentText, size_t index) { return as<OVObject>(documentText.attributeAtIndex(SDMLinkAttributeName(), index, nullptr)); }
    // The length is taken from a String, not from the UTF-8 bytes: "é" is two bytes but one
    // character, and ranges count characters.
    void select(const std::string& word) { view().setSelectedRange(Range {indexOf(word), String::withUTF8(word)->length()}); }

    Ref<OVObject> other;
    Ref<Window> otherWindow;
    Ref<SDMDocumentScrollView> otherScroll;
    Ref<DocumentWindowStandIn> otherDelegate;
    Ref<SDMTextStorage> otherStorage;
};

} // namespace

TEST_F(DocumentLinkTest, AMarkInOneWindowBecomesALinkToAFormulaChosenInTheOther)
{
    // "MARK" at the end of the preface, in window A.
    const size_t at = indexOf("Preface") + 7;
    view().setSelectedRange(Range {at, 0});
    view().markSource(nullptr);
    EXPECT_EQ(shown().substr(0, 12), "PrefaceMARK\n");
    EXPECT_TRUE(storage->attributeAtIndex(SDMMarkAttributeName(), at, nullptr));

    // The formula of window B chosen as target: numbered, and the link made in A.
    SDMDocumentTextView& otherView = otherScroll->textView();
    // A formula occupies a single attachment character. "Other " fills positions 0 to 5, so it is
    // found at 6.
    const size_t formulaIndex = otherStorage->string()->characters().find(SDMAttachmentCharacter);
    otherView.setSelectedRange(Range {formulaIndex, 0});
    // The command goes to the second view but changes the first one's storage: the mark is looked
    // up beyond the view that receives the call.
    otherView.createLink(nullptr);
    auto* formula = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*otherStorage, formulaIndex));
    ASSERT_TRUE(formula && formula->isNumbered() && formula->formula());

    OVObject* made = linkAt(*storage, at);
    ASSERT_NE(made, nullptr) << shown();
    EXPECT_EQ(linksTo(*formula->formula()), std::vector<OVObject*> {made});
    // The inserted "MARK" was never a word of the document, so no original string is kept. A
    // marked word, as in the next test, is kept.
    EXPECT_FALSE(nilForNull(made->valueForKey(*text("string"))));
    const std::vector<OVObject*> rootLinks = linksOf(*root);
    EXPECT_EQ(rootLinks, std::vector<OVObject*> {made});
    EXPECT_EQ(shown().find("MARK"), std::string::npos) << shown();
    // The shown text is taken from the link itself, so the test does not depend on how a formula's
    // number is written.
    EXPECT_EQ(shown().substr(at, SDMLink::linkRepresentationWithLink(*made)->length()), SDMLink::linkRepresentationWithLink(*made)->utf8()) << shown();
    EXPECT_FALSE(storage->attributeAtIndex(SDMMarkAttributeName(), at, nullptr));
    // A second creation finds no mark: nothing more.
    otherView.createLink(nullptr);
    EXPECT_EQ(linksOf(*root).size(), 1u);
}

TEST_F(DocumentLinkTest, AMarkedWordLinksToASectionAndASelectionWithoutTargetAsksForAnAddress)
{
    // A word marked; the caret in the body of "One": the section is the target, and the word
    // gives way to the target's title.
    select("below");
    view().markSource(nullptr);
    view().setSelectedRange(Range {indexOf("cd"), 0});
    view().createLink(nullptr);
    // Searched from the end, because the heading "One" stands earlier and the link's text takes
    // the place of "below" near the end.
    OVObject* toSection = linkAt(*storage, storage->string()->characters().rfind(u"One"));
    ASSERT_NE(toSection, nullptr) << shown();
    EXPECT_EQ(linksTo(*one), std::vector<OVObject*> {toSection});
    EXPECT_EQ(textOf(toSection->valueForKey(*text("string")).get()), "below");
    // The link belongs to the section that held the marked word, not to the section it points to.
    EXPECT_EQ(linksOf(*two), std::vector<OVObject*> {toSection});
    EXPECT_EQ(shown().find("below"), std::string::npos) << shown();

    // "bold" marked, "Preface" selected: the panel asks for the address.
    GetObjectNameController& panel = GetObjectNameController::controller();
    select("bold");
    view().markSource(nullptr);
    select("Preface");
    std::string askedTitle, preset;
    {
        // Set up before createLink, which does not return until the panel is closed.
        ModalAnswer answer([&] {
            askedTitle = panel.mainWin()->title()->utf8();
            preset = panel.nameField()->stringValue()->utf8();
            // The field opens with "URL" already in it, so it is emptied before the address is
            // typed.
            panel.nameField()->setStringValue(*text(""));
            typeIntoNameField(panel, "https://example.org/a");
            panel.okButton()->performClick(nullptr);
        });
        view().createLink(nullptr);
    }
    EXPECT_EQ(askedTitle, "URL");
    EXPECT_EQ(preset, "URL");
    OVObject* toAddress = linkAt(*storage, indexOf("bold"));
    ASSERT_NE(toAddress, nullptr) << shown();
    EXPECT_EQ(textOf(toAddress->valueForKey(*text("url")).get()), "https://example.org/a");
    EXPECT_EQ(textOf(toAddress->valueForKey(*text("string")).get()), "bold");
    EXPECT_EQ(linksOf(*one).size(), 2u) << "the old link and the new one";

    // Cancelled: nothing.
    select("ab");
    view().markSource(nullptr);
    select("Preface");
    // Taken after marking, so the comparison covers only what the cancelled panel did.
    const std::string before = shown();
    {
        ModalAnswer cancel([&] { panel.abortModal(); });
        view().createLink(nullptr);
    }
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(linksOf(*one).size(), 2u);

    // A document the user may not change takes no link; the mark stays.
    view().setEditable(false);
    view().setSelectedRange(Range {indexOf("cd"), 0});
    view().createLink(nullptr);
    EXPECT_EQ(linksOf(*one).size(), 2u);
    EXPECT_TRUE(storage->attributeAtIndex(SDMMarkAttributeName(), indexOf("ab"), nullptr));
}

TEST_F(DocumentLinkTest, PropertiesAddUpAndRemovingThemTakesLinksAndTitlesAlong)
{
    // Pure TeX, then emphasis over the same word: both.
    select("Preface");
    view().puretex(nullptr);
    view().emphasize(nullptr);
    auto* properties = propertyDictionaryAtIndex(*storage, 1);
    ASSERT_NE(properties, nullptr);
    // Both keys must be in the same dictionary: the second command adds to the first one's
    // properties instead of replacing them.
    EXPECT_TRUE(properties->objectForKey(*text("puretex")) && properties->objectForKey(*text("emphasize")));

    // The link "see" emphasised: removing at it takes the emphasis (over the emphasis run) and
    // the link with its record.
    select("see and");
    view().emphasize(nullptr);
    view().setSelectedRange(Range {indexOf("see") + 1, 0});
    view().removeProperty(nullptr);
    EXPECT_FALSE(propertyDictionaryAtIndex(*storage, indexOf("see") + 1));
    EXPECT_FALSE(propertyDictionaryAtIndex(*storage, indexOf(" and") + 2)) << "the whole emphasis run";
    EXPECT_FALSE(linkAt(*storage, indexOf("see")));
    // The record must go as well as the attribute, or the section would keep a link that no text
    // shows.
    EXPECT_TRUE(linksOf(*one).empty());

    // Nothing is set in a document the user may not change.
    view().setEditable(false);
    select("below");
    view().puretex(nullptr);
    EXPECT_FALSE(propertyDictionaryAtIndex(*storage, indexOf("below")));
}

TEST_F(DocumentLinkTest, RemovingATitleWhileAnotherDocumentIsOpenRebuildsOnlyThisDocument)
{
    const std::string before = shown();
    view().setSelectedRange(Range {indexOf("Two") + 1, 0});
    view().removeProperty(nullptr);
    EXPECT_EQ(shown(), before) << "the title's words stay, as body text of \"One\"";
    EXPECT_FALSE(sectionTitleAtIndex(*storage, indexOf("Two")));
    // Without its title the section "Two" is gone, so the words that followed it now belong to the
    // section before.
    EXPECT_EQ(sectionAtIndex(*storage, indexOf("below")), one.get());
    EXPECT_EQ(otherStorage->string()->utf8().rfind("Other ", 0), 0u) << "the other window keeps its text";
}

// This test uses the base fixture directly, with one document and no second window.
TEST_F(DocumentModuleTextViewTest, RemovingThePropertyOfATitleTurnsItIntoBodyText)
{
    makeThreeLevelDocument();
    context->saveChanges();
    showDocument(*root);
    // On the title "Two": the title turns into body text of "One".
    const size_t inTitle = indexOf("Two") + 1;
    view().setSelectedRange(Range {inTitle, 0});
    view().removeProperty(nullptr);
    EXPECT_FALSE(sectionTitleAtIndex(*storage, indexOf("Two"))) << shown();
    // The section must leave the record tree too, not just lose its title in the text.
    EXPECT_TRUE(SDMSection::sortedSubsections(*one).empty()) << shown();
    // The title's words stay where they were, so the caret keeps its position.
    EXPECT_EQ(view().selectedRange(), (Range {inTitle, 0}));

}
