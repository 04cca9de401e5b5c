// Double clicks of the document text view by modifier and what lies under the click, following
// links within a document and editing address links, and scrolling to targets.
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Docuvane/Desktop/SDMFigureInspectorController.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Documents/SDMDocumentAttributes.h"
#include "Docuvane/Documents/SDMLink.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "Quarivo/tests/PanelsTestSupport.h"

namespace {

constexpr long long none = 0, shift = 0x20000, command = 0x100000;

class DocumentMouseTest : public DocumentModuleTextViewTest {
protected:
    void SetUp() override
    {
        DocumentModuleTextViewTest::SetUp();
        makeThreeLevelDocument();
        link->takeValueForKey(text("https://example.org/old").get(), text("url").get());
        context->saveChanges();
        showDocument(*root);
    }
    // A person's double click on the middle of the character; with modifiers (or twice in a row,
    // which the desktop counts as further clicks), a click there and the double click's action
    // with their flags.
    void doubleClickAt(size_t index, long long flags, bool asPerson = false)
    {
        const Rect caret = view().insertionPointRectForCharacterIndex(index);
        const Rect next = view().insertionPointRectForCharacterIndex(index + 1);
        const double x = next.origin.y == caret.origin.y && next.origin.x > caret.origin.x ? (caret.origin.x + next.origin.x) / 2 : caret.origin.x + 2;
        View& content = *window->contentView();
        const Point inContent = content.convertPointFromView(view().convertPointToView(makePoint(x, caret.origin.y + caret.size.height / 2), nullptr), nullptr);
        const double y = content.isFlipped() ? inContent.y : content.bounds().size.height - inContent.y;
        for (int press = 0; press < (asPerson ? 2 : 1); ++press) {
            postMousePress(*window, inContent.x, y);
            postMouseRelease(*window, inContent.x, y);
        }
        deliverPostedInput();
        if (!asPerson)
            view().mouseDoubleClicked(Number::numberWithLongLong(flags).get());
        endOfEvent();
    }
    std::vector<OVObject*> linksOf(OVObject& section)
    {
        std::vector<OVObject*> found;
        auto* links = as<Array>(nilForNull(section.valueForKey(*text("links"))).get());
        for (const auto& each : links ? links->elements() : Array::Elements {})
            found.push_back(as<OVObject>(each.get()));
        return found;
    }
};

} // namespace

TEST_F(DocumentMouseTest, ModifiersDecideWhatADoubleClickOnAFormulaDoes)
{
    const size_t display = attachmentIndex(1);
    ASSERT_NE(display, std::u16string::npos);
    // No modifier: a copy below; option: a simplified copy; both leave the source alone.
    doubleClickAt(display, none, true);
    ASSERT_NE(attachmentIndex(2), std::u16string::npos);
    auto* copy = as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, display + 2));
    ASSERT_TRUE(copy) << shown();
    EXPECT_EQ(copy->mathml()->utf8(), as<SDMFormulaCarrier>(formulaCarrierAtIndex(*storage, display))->mathml()->utf8());

    // Shift and command: the formula inspector shows it.
    doubleClickAt(display, shift | command);
    EXPECT_EQ(SDMFormulaInspectorController::controller().formulaCarrier(), formulaCarrierAtIndex(*storage, display));

    // Shift on a formula without mapping: a beep and nothing placed.
    const std::string before = shown();
    doubleClickAt(display, shift);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(beeps(), 1u);

    // Shift and command on the picture: the figure inspector; without modifiers nothing of the view.
    const std::string withPicture = shown();
    doubleClickAt(attachmentIndex(3), none);
    EXPECT_EQ(shown(), withPicture);
    doubleClickAt(attachmentIndex(3), shift | command);
    EXPECT_EQ(SDMFigureInspectorController::controller().figureCarrier(), as<SDMFigureCarrier>(textAttachementAtIndex(*storage, attachmentIndex(3))));
    SDMFigureInspectorController::controller().setFigureCarrier(nullptr, nullptr);
    SDMFormulaInspectorController::controller().setFormulaCarrier(nullptr, nullptr);
}

TEST_F(DocumentMouseTest, AnAddressLinkIsEditedInThePanelAndFollowedTargetsAreSelected)
{
    GetObjectNameController& panel = GetObjectNameController::controller();
    const size_t see = indexOf("see");
    // Cancelled: nothing changes.
    const std::string before = shown();
    std::string preset;
    {
        ModalAnswer cancel([&] {
            preset = panel.nameField()->stringValue()->utf8();
            panel.abortModal();
        });
        doubleClickAt(see + 1, none);
    }
    EXPECT_EQ(preset, "https://example.org/old");
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(linksOf(*one), std::vector<OVObject*> {link.get()});

    // A new address: one link record, the new one, holding the text.
    {
        ModalAnswer answer([&] {
            panel.nameField()->setStringValue(*text(""));
            typeIntoNameField(panel, "https://example.org/new");
            panel.okButton()->performClick(nullptr);
        });
        doubleClickAt(see + 1, none);
    }
    const std::vector<OVObject*> links = linksOf(*one);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_NE(links.front(), link.get());
    EXPECT_EQ(textOf(links.front()->valueForKey(*text("url")).get()), "https://example.org/new");
    EXPECT_EQ(storage->attributeAtIndex(SDMLinkAttributeName(), indexOf("see"), nullptr), links.front());

    // Scrolling to targets selects them.
    EXPECT_TRUE(view().scrollToTarget(*two));
    EXPECT_EQ(view().selectedRange(), (Range {indexOf("Two"), 0}));
    EXPECT_TRUE(view().scrollToTarget(*image));
    EXPECT_EQ(view().selectedRange(), (Range {attachmentIndex(2), 1}));
    EXPECT_FALSE(view().scrollToTarget(*link));
    EXPECT_EQ(view().documentForTarget(*image), root.get());
    EXPECT_EQ(view().documentForTarget(*two), root.get());
}

TEST_F(DocumentMouseTest, ShiftOnABodyCharacterOutsideLinksDoesNothing)
{
    const std::string before = shown();
    doubleClickAt(indexOf("below") + 1, shift);
    doubleClickAt(indexOf("cd") + 1, shift | command);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(beeps(), 0u);
}
