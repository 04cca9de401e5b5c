// Copy, cut and paste of document text through the general pasteboard and the slots A, B and C:
// what a copy writes, what a paste makes of stored body text from this database and from another,
// plain text, a formula being edited, titles and documents the user may not change.
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Docuvane/Desktop/SDMPastedBodyText.h"
#include "Docuvane/Desktop/SDMPlatformPasteboard.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Text/RTFD.h"
#include "Platform/Graphics/Text/TextAttachment.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <algorithm>

namespace {

// The window's answer for a first character without section, marked to be recognised.
class FirstCharacterWindow : public DocumentWindowStandIn {
    OBJECT_CLASS(FirstCharacterWindow)
public:
    Ref<Dictionary> attributesForFirstCharacter() override
    {
        auto attributes = MutableDictionary::dictionary();
        attributes->setObjectForKey(text("first").get(), *text("FirstCharacterMark"));
        attributes->setObjectForKey(root.get(), SDMSectionAttributeName());
        return attributes;
    }
};

} // namespace

DEFINE_CLASS(FirstCharacterWindow, DocumentWindowStandIn, c.adopts<TextViewDelegate>(););

namespace {

class DocumentClipboardTest : public DocumentModuleTextViewTest {
protected:
    void SetUp() override
    {
        DocumentModuleTextViewTest::SetUp();
        makeThreeLevelDocument();
        context->saveChanges();
        showDocument(*root);
    }
    void select(const std::string& word) { view().setSelectedRange(Range {indexOf(word), String::withUTF8(word)->length()}); }
    void caretAt(size_t index) { view().setSelectedRange(Range {index, 0}); }
    static Ref<Pasteboard> slot(const char* name) { return Pasteboard::pasteboardWithName(*text(name)); }
    static std::string stringOn(Pasteboard& pasteboard, const char* type = PasteboardType::String)
    {
        Ref<String> string = pasteboard.stringForType(*text(type));
        return string ? string->utf8() : "(none)";
    }
    static void putOn(Pasteboard& pasteboard, std::vector<std::pair<const char*, std::string>> entries)
    {
        auto types = MutableArray::array();
        for (const auto& entry : entries)
            types->addObject(text(entry.first).get());
        pasteboard.declareTypes(*types, nullptr);
        for (const auto& [type, value] : entries)
            pasteboard.setString(*String::withUTF8(value), *text(type));
    }
    std::vector<SDMFormulaCarrier*> formulas() const
    {
        std::vector<SDMFormulaCarrier*> found;
        const std::u16string& characters = storage->string()->characters();
        for (size_t index = 0; index < characters.size(); ++index)
            if (auto* formula = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, index)); formula && characters[index] == SDMAttachmentCharacter)
                found.push_back(formula);
        return found;
    }
    // The display formula "z" numbered, so that it has a record.
    OVObject& numberedDisplayFormula()
    {
        auto* display = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, attachmentIndex(1)));
        EXPECT_NE(display, nullptr);
        display->createFormulaInSection(one.get(), &view());
        context->saveChanges();
        return *display->formula();
    }
};

} // namespace

TEST_F(DocumentClipboardTest, SlotsKeepTheirTextAndACutAlwaysGoesToTheGeneralPasteboard)
{
    // Slot A survives a copy to the general pasteboard.
    select("Preface");
    view().copyA(nullptr);
    EXPECT_EQ(SDMPlatformPasteboard::currentPlatformPasteboard(), slot("PasteBoardA").get());
    select("below");
    view().copyToGeneral(nullptr);
    EXPECT_EQ(SDMPlatformPasteboard::currentPlatformPasteboard(), &Pasteboard::generalPasteboard());
    caretAt(indexOf("below"));
    view().pasteA(nullptr);
    EXPECT_NE(shown().find("Prefacebelow"), std::string::npos) << shown();
    EXPECT_EQ(view().selectedRange(), (Range {indexOf("below"), 0}));
    for (const char* type : {PasteboardType::String, PasteboardType::RTF, PasteboardType::RTFD, SDMXMLPboardType, SDMXMLPboardOriginType})
        EXPECT_TRUE(slot("PasteBoardA")->dataForType(*text(type))) << type;
    EXPECT_EQ(stringOn(*slot("PasteBoardA"), SDMXMLPboardType), "Preface");

    // A cut of nothing does nothing; a cut after a copy to slot B still goes to the general one.
    const std::string before = shown();
    const long generalChanges = Pasteboard::generalPasteboard().changeCount();
    caretAt(3);
    view().cut(nullptr);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(Pasteboard::generalPasteboard().changeCount(), generalChanges);
    select("below");
    view().copyB(nullptr);
    select("One");
    view().cut(nullptr);
    EXPECT_EQ(stringOn(Pasteboard::generalPasteboard()), "One");
    EXPECT_EQ(stringOn(*slot("PasteBoardB")), "below");
    EXPECT_EQ(shown().find("One"), std::string::npos) << shown();

    // A document the user may not update: no cut, no paste, and their menu items are off.
    const std::string uncut = shown();
    view().setEditable(false);
    select("below");
    view().cut(nullptr);
    caretAt(indexOf("below"));
    view().pasteA(nullptr);
    EXPECT_EQ(shown(), uncut);
    EXPECT_EQ(stringOn(Pasteboard::generalPasteboard()), "One");
    for (const char* action : {"cut:", "paste:", "pasteB:"}) {
        auto item = make<MenuItem>(*text("item"), Selector(action), *text(""));
        EXPECT_FALSE(view().validateMenuItem(item.get())) << action;
    }
    auto copyItem = make<MenuItem>(*text("item"), Selector("copyC:"), *text(""));
    EXPECT_TRUE(view().validateMenuItem(copyItem.get()));
}

TEST_F(DocumentClipboardTest, PlainTextLosesAttachmentCharactersAndTitlesOrTextWithoutSectionRefuseIt)
{
    putOn(Pasteboard::generalPasteboard(), {{PasteboardType::String, "x\xEF\xBF\xBCy\x01z"}});
    caretAt(indexOf("below"));
    view().pasteFromGeneral(nullptr);
    const size_t pasted = indexOf("below") - 4;
    EXPECT_EQ(storage->attributedSubstringFromRange(Range {pasted, 4})->string()->utf8(), "xy z") << shown();
    EXPECT_EQ(sectionAtIndex(*storage, pasted), two.get());
    EXPECT_FALSE(storage->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), pasted, nullptr));

    // On a title: a beep and nothing.
    std::string before = shown();
    caretAt(indexOf("One") + 1);
    view().pasteFromGeneral(nullptr);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(beeps(), 1u);

    // Text whose characters carry no section: a beep past the start, the window's attributes at it.
    auto window = make<FirstCharacterWindow>();
    window->root = root;
    view().setDelegate(window.get());
    // Past the start the character before still has its section: a beep.
    storage->removeAttribute(SDMSectionAttributeName(), Range {3, indexOf("One") - 3});
    caretAt(3);
    view().pasteFromGeneral(nullptr);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(beeps(), 2u);
    storage->removeAttribute(SDMSectionAttributeName(), Range {0, 3});
    caretAt(0);
    view().pasteFromGeneral(nullptr);
    EXPECT_EQ(shown().substr(0, 4), "xy z");
    EXPECT_TRUE(storage->attributeAtIndex(*text("FirstCharacterMark"), 0, nullptr));
    EXPECT_EQ(sectionAtIndex(*storage, 0), root.get());

    // Nothing usable on the pasteboard beeps.
    putOn(Pasteboard::generalPasteboard(), {{PasteboardType::PNG, "png"}});
    before = shown();
    caretAt(indexOf("below"));
    view().pasteFromGeneral(nullptr);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(beeps(), 3u);
}

TEST_F(DocumentClipboardTest, PastedFormulasAreNewRecordsAndLinksResolveOnlyInTextOfThisDatabase)
{
    OVObject& original = numberedDisplayFormula();
    const size_t display = attachmentIndex(1);
    // From the first letter of the section's body through the link's line.
    const size_t start = indexOf("ab");
    const size_t end = indexOf(" and");
    view().setSelectedRange(Range {start, end - start});
    view().copyToGeneral(nullptr);
    const std::string stored = stringOn(Pasteboard::generalPasteboard(), SDMXMLPboardType);
    EXPECT_NE(stored.find("<formula txobjectId=" + keyOf(original)), std::string::npos) << stored;
    EXPECT_NE(stored.find("<link txobjectId=" + keyOf(*link)), std::string::npos) << stored;
    EXPECT_NE(stored.find("<image txobjectId=" + keyOf(*image)), std::string::npos) << stored;
    // Programs that take RTFD get every attachment of the selection as a picture file: the
    // picture's own, a PNG of each formula named after its record.
    Ref<Data> rtfd = Pasteboard::generalPasteboard().dataForType(*text(PasteboardType::RTFD));
    ASSERT_NE(rtfd, nullptr);
    Ref<AttributedString> outside = attributedStringFromRTFD(*rtfd, nullptr);
    ASSERT_NE(outside, nullptr);
    std::vector<std::string> files;
    for (size_t index = 0; index < outside->length(); ++index) {
        auto* attachment = as<TextAttachment>(outside->attributeAtIndex(*String::withUTF8(AttachmentAttributeName), index, nullptr));
        if (!attachment)
            continue;
        files.push_back(attachment->fileWrapper()->filename()->utf8());
        EXPECT_NE(Image::imageWithData(*attachment->fileWrapper()->regularFileContents()), nullptr) << files.back();
    }
    const std::u16string selected = storage->string()->characters().substr(start, end - start);
    EXPECT_EQ(files.size(), static_cast<size_t>(std::count(selected.begin(), selected.end(), SDMAttachmentCharacter)));
    EXPECT_NE(std::find(files.begin(), files.end(), "Figure" + keyOf(original) + ".png"), files.end());

    // Pasted at the end of "Two": the numbered formula is a new record with equal MathML, the
    // picture a new record, the link a link.
    const size_t formulasBefore = formulas().size();
    caretAt(storage->length());
    view().pasteFromGeneral(nullptr);
    const std::vector<SDMFormulaCarrier*> after = formulas();
    ASSERT_EQ(after.size(), formulasBefore + 2) << shown();
    SDMFormulaCarrier* copy = after.back();
    ASSERT_TRUE(copy->formula());
    EXPECT_NE(copy->formula(), &original);
    EXPECT_NE(keyOf(*copy->formula()), keyOf(original));
    EXPECT_EQ(textOf(copy->formula()->valueForKey(*text("mathxml")).get()), textOf(original.valueForKey(*text("mathxml")).get()));
    size_t images = 0, links = 0;
    for (size_t index = display + 1; index < storage->length(); ++index) {
        images += imageCarrierAtIndex(*storage, index) && storage->string()->characters()[index] == SDMAttachmentCharacter;
        links += index > 0 && storage->attributeAtIndex(SDMLinkAttributeName(), index, nullptr) && !storage->attributeAtIndex(SDMLinkAttributeName(), index - 1, nullptr);
    }
    EXPECT_EQ(images, 2u) << "the picture and its copy";
    EXPECT_EQ(links, 2u) << "the link and its copy";
    EXPECT_EQ(beeps(), 0u);

    // The same text said to come from another database: formulas from their MathML, no picture,
    // the link's words without link.
    putOn(Pasteboard::generalPasteboard(), {{PasteboardType::String, "ignored"}, {SDMXMLPboardType, stored}, {SDMXMLPboardOriginType, "elsewhere\n42"}});
    const size_t pastedAt = storage->length();
    caretAt(pastedAt);
    view().pasteFromGeneral(nullptr);
    const std::u16string& characters = storage->string()->characters();
    EXPECT_EQ(formulas().size(), formulasBefore + 4);
    EXPECT_EQ(as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, characters.find(SDMAttachmentCharacter, pastedAt + 3)))->mathml()->utf8(),
        copy->mathml()->utf8());
    size_t foreignAttachments = 0;
    for (size_t index = pastedAt; index < characters.size(); ++index) {
        EXPECT_FALSE(imageCarrierAtIndex(*storage, index) && characters[index] == SDMAttachmentCharacter) << index;
        EXPECT_FALSE(storage->attributeAtIndex(SDMLinkAttributeName(), index, nullptr)) << index;
        foreignAttachments += characters[index] == SDMAttachmentCharacter;
    }
    EXPECT_EQ(foreignAttachments, 2u) << shown();
    EXPECT_NE(shown().rfind("see"), std::string::npos);
    EXPECT_GT(shown().rfind("see"), pastedAt);
}

TEST_F(DocumentClipboardTest, AFormulaBeingEditedCopiesItsPartsIntoTheChosenSlot)
{
    auto* inlineFormula = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, attachmentIndex(0)));
    ASSERT_NE(inlineFormula, nullptr);
    view().enterFormula(*inlineFormula, true);
    putOn(*slot("PasteBoardC"), {{PasteboardType::String, "old"}, {SDMXMLPboardType, "old"}});
    view().copyC(nullptr);
    EXPECT_NE(stringOn(*slot("PasteBoardC")).find("<ci>a</ci>"), std::string::npos) << stringOn(*slot("PasteBoardC"));
    EXPECT_EQ(stringOn(*slot("PasteBoardC"), SDMXMLPboardType), "(none)") << "no document text";
    EXPECT_EQ(SDMPasteboard::currentPasteboard()->string()->utf8(), stringOn(*slot("PasteBoardC")));
    view().leaveAttachment();
}
