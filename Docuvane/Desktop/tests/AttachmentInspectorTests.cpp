// The inspectors of formulas, figures and tables over attachments of a document on a database
// file: their panels from the form descriptions, the values shown, typing and clicking written at
// once, and nothing written where the text view refuses the change.
#include "Docuvane/Desktop/SDMFigureInspectorController.h"
#include "Docuvane/Desktop/SDMFormulaInspectorController.h"
#include "Docuvane/Desktop/SDMTableInspectorController.h"
#include "Docuvane/Desktop/tests/ShapeViewTestSupport.h"
#include "Docuvane/tests/DocumentModuleTestSupport.h"

#include "Docuvane/Documents/SDMFormulaCarrier.h"
#include "Docuvane/Documents/SDMImageCarrier.h"
#include "Docuvane/Documents/SDMTableCarrier.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Docuvane/tests/FormulaTableSupport.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/TextField.h"

namespace {

// The document text view as the inspector meets it: it shows the formula, may refuse changes and
// saves.
class InspectedTextView : public Object, public SDMFormulaRelayoutProtocol, public SDMAttachmentChangeApproval {
    OBJECT_CLASS(InspectedTextView)
public:
    MutableAttributedString* formulaText() override { return nullptr; }
    void relayoutRange(Range, bool) override {}
    void relayoutFormula(SDMFormulaCarrier&, bool) override {}
    void leaveAttachment(SDMTextAttachment&, bool) override {}
    void derivateFormulaCarrier(SDMFormulaCarrier&, const String& variable, Dictionary*) override { derivatives.push_back(variable.utf8()); }
    void addAffectedSections(const std::vector<OVObject*>&) override {}
    // The answer is read from mayUpdate at the moment of asking, so a test can withdraw permission
    // halfway through and keep the same carrier and view.
    bool shouldChangeTextOfAttachment(SDMTextAttachment&) override { return mayUpdate; }
    // No base class declares save, so it has no override; it is found by the name save:, under
    // which DEFINE_CLASS below registers it.
    void save(Object*) { ++saves; }

    bool mayUpdate = true;
    int saves = 0;
    std::vector<std::string> derivatives;
};

class AttachmentInspectorTest : public DocumentModuleTest {
protected:
    void SetUp() override
    {
        DocumentModuleTest::SetUp();
        ensureDesktopKits();
        // The tables must exist before the carrier is made, which takes its identifier dictionary
        // from them.
        tables = std::make_unique<SeededFormulaTables>();
        section = newSection(nullptr, "Inspected");
        // isNumbered makes the carrier keep a formula record, and the caption goes with it; the
        // tests rely on both. The markup below is the sum a + b.
        auto numbered = Dictionary::withEntries({{text("isNumbered"), text("1")}, {text("caption"), text("first")}});
        carrier = SDMFormulaCarrier::carrierWithSection(
            section.get(), nullptr, false, numbered.get(), text("<apply><plus/><ci>a</ci><ci>b</ci></apply>").get(), tables->identifierDictionary().get());
        view = make<InspectedTextView>();
        // The inspector is never given this view directly. It reaches it as the carrier's
        // observer, to ask for permission and to pass on derivations and saves.
        carrier->setObserver(view.get());
        inspector().setFormulaCarrier(carrier.get(), context.get());
        inspector().showMainWin();
    }
    void TearDown() override
    {
        // The inspector is shared between tests and outlives this fixture, so it must let go of
        // this test's carrier and context before the base class tears down.
        inspector().setFormulaCarrier(nullptr, nullptr);
        tables.reset();
        DocumentModuleTest::TearDown();
    }
    static SDMFormulaInspectorController& inspector() { return SDMFormulaInspectorController::controller(); }
    // Types the text into the field as a person does.
    void typeInto(TextField& field, const QString& typed)
    {
        GSWindow& panel = *inspector().mainWin();
        // No Return or change of focus follows the typing, so a value found in the carrier
        // afterwards was written while typing. A failed assertion here leaves only this helper;
        // the calling test goes on.
        ASSERT_TRUE(panel.makeFirstResponder(&field));
        postText(panel, typed);
        deliverPostedInput();
    }

    std::unique_ptr<SeededFormulaTables> tables;
    Ref<OVObject> section;
    Ref<SDMFormulaCarrier> carrier;
    Ref<InspectedTextView> view;
};

} // namespace

DEFINE_CLASS(InspectedTextView, Object, c.method("save:", &InspectedTextView::save););

TEST_F(AttachmentInspectorTest, TheCarriersFlagsAreShownAndEditsAreWrittenAtOnce)
{
    SDMFormulaInspectorController& shown = inspector();
    ASSERT_NE(shown.mainWin(), nullptr) << "the form SDMFormulaInspector loads";
    EXPECT_TRUE(shown.mainWin()->isVisible());
    EXPECT_EQ(shown.formulaCarrier(), carrier.get());
    EXPECT_EQ(shown.numberedButton()->state(), OnState);
    EXPECT_EQ(shown.boxedButton()->state(), OffState);
    EXPECT_EQ(shown.suppressSimplificationButton()->state(), OffState);
    EXPECT_EQ(shown.multilineSeparationField()->stringValue()->utf8(), "") << "a separation of 0 leaves the field empty";
    EXPECT_EQ(shown.labelField()->stringValue()->utf8(), "first");
    ASSERT_NE(shown.displayGroup(), nullptr);
    EXPECT_EQ(shown.displayGroup()->numberOfObjects(), 1u);
    View& panelContent = *shown.mainWin()->contentView();
    // No pixel is compared: this part only requires that the panel can be drawn and written as a
    // PNG into the pictures folder under the test's binary directory.
    Ref<BitmapImageRep> picture = panelContent.bitmapImageRepForCachingDisplayInRect(panelContent.bounds());
    panelContent.cacheDisplayInRect(panelContent.bounds(), *picture);
    const std::string folder = std::string(TEST_BINARY_DIR) + "/pictures";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    ASSERT_TRUE(picture->representationUsingType(BitmapImageFileType::PNG, nullptr)->writeToFile(*String::withUTF8(folder + "/FormulaInspector.png"), true));
    EXPECT_EQ(shown.displayGroup()->selectedObject(), carrier->formula());

    typeInto(*shown.multilineSeparationField(), "2");
    EXPECT_EQ(carrier->multilineSeparation(), 2) << "typing 2 sets it at once";
    // Focusing the field selects its text: typing replaces it.
    typeInto(*shown.captionTextField(), "second");
    EXPECT_EQ(textOf(carrier->caption()), "second");

    shown.boxedButton()->performClick(nullptr);
    EXPECT_TRUE(carrier->isBoxed());
    // The count of 1 checked next also shows that the typing and the click above reached the
    // carrier without a save through the text view.
    shown.save(nullptr);
    EXPECT_EQ(view->saves, 1) << "save: goes to the text view";

    // derivate reads the variable from the field itself, so setting its value without typing is
    // enough. The fake view only notes the name, so the carrier still has its numbered record for
    // the steps below.
    shown.ivarField()->setStringValue(*text("a"));
    ASSERT_TRUE(shown.mainWin()->isVisible());
    shown.derivate(nullptr);
    EXPECT_EQ(view->derivatives, std::vector<std::string> {"a"});
    EXPECT_FALSE(shown.mainWin()->isVisible()) << "deriving closes the panel";

    // Numbering off deletes the record and closes the panel.
    shown.setFormulaCarrier(carrier.get(), context.get());
    shown.showMainWin();
    // This reference keeps the record alive after the carrier drops it, so its pointer can still
    // be looked up in the section's textObjects. Without it the search could be handed the address
    // of a freed object.
    Ref<OVObject> record(carrier->formula());
    ASSERT_NE(record, nullptr);
    shown.numberedButton()->performClick(nullptr);
    EXPECT_FALSE(carrier->isNumbered());
    EXPECT_EQ(carrier->formula(), nullptr);
    EXPECT_EQ(membersOf(*section, "textObjects")->indexOfObject(record.get()), NotFound);
    EXPECT_EQ(shown.formulaCarrier(), nullptr);
    EXPECT_FALSE(shown.mainWin()->isVisible());
}

TEST_F(AttachmentInspectorTest, NothingIsWrittenWhereTheTextViewRefusesTheChange)
{
    SDMFormulaInspectorController& shown = inspector();
    ASSERT_NE(shown.mainWin(), nullptr);
    view->mayUpdate = false;
    typeInto(*shown.multilineSeparationField(), "3");
    typeInto(*shown.captionTextField(), "x");
    EXPECT_EQ(carrier->multilineSeparation(), 0);
    EXPECT_EQ(textOf(carrier->caption()), "first");
    // The click flips the button itself, so a refusal has two things to keep right: the carrier's
    // flag stays off, and the button must be turned back to match it.
    shown.boxedButton()->performClick(nullptr);
    EXPECT_FALSE(carrier->isBoxed());
    EXPECT_EQ(shown.boxedButton()->state(), OffState) << "the check box shows the carrier's flag again";
    // With permission this click would delete the record and make the inspector drop the carrier,
    // as in the test above. Refused, it must leave the flag, the record and the inspector's
    // carrier as they were.
    shown.numberedButton()->performClick(nullptr);
    EXPECT_TRUE(carrier->isNumbered());
    EXPECT_NE(carrier->formula(), nullptr) << "the record stays";
    EXPECT_EQ(shown.formulaCarrier(), carrier.get());
}

// A picture's caption and options typed into the figure inspector are in its record at once.
TEST_F(AttachmentInspectorTest, TheFigureInspectorWritesCaptionAndOptionsIntoTheRecordAtOnce)
{
    auto png = BitmapImageRep::imageRepWithPixelsWide(20, 10, false)->representationUsingType(BitmapImageFileType::PNG, nullptr);
    auto file = FileWrapper::regularFileWithContents(*png);
    file->setFilename(text("small.png").get());
    auto image = SDMImageCarrier::carrierWithFile(*section, file);
    ASSERT_NE(image, nullptr);
    image->setCaption(text("A picture").get());
    image->setObserver(view.get());
    SDMFigureInspectorController& figures = SDMFigureInspectorController::controller();
    figures.setFigureCarrier(image.get(), context.get());
    figures.showMainWin();
    ASSERT_NE(figures.mainWin(), nullptr) << "the form SDMFigureInspector loads";
    EXPECT_EQ(figures.captionTextField()->stringValue()->utf8(), "A picture");
    // No options were given to the carrier, so width=12cm is the value a new picture starts with.
    EXPECT_EQ(figures.figureOptionsTextField()->stringValue()->utf8(), "width=12cm");
    EXPECT_EQ(figures.displayGroup()->selectedObject(), image->imageRecord());

    // typeInto is tied to the formula panel, so the same steps are spelled out here for the figure
    // panel's own window.
    ASSERT_TRUE(figures.mainWin()->makeFirstResponder(figures.figureOptionsTextField()));
    postText(*figures.mainWin(), "scale=0.5");
    deliverPostedInput();
    EXPECT_EQ(textOf(image->imageRecord()->valueForKey(*text("figureOptions")).get()), "scale=0.5");
    EXPECT_EQ(textOf(image->imageRecord()->valueForKey(*text("caption")).get()), "A picture");
    ASSERT_TRUE(figures.mainWin()->makeFirstResponder(figures.captionTextField()));
    postText(*figures.mainWin(), "Sunset");
    deliverPostedInput();
    EXPECT_EQ(textOf(image->imageRecord()->valueForKey(*text("caption")).get()), "Sunset") << "the caption is in the record at once";

    // By now the record holds Sunset, so the refused Other must leave that value and not bring
    // back the first caption.
    view->mayUpdate = false;
    ASSERT_TRUE(figures.mainWin()->makeFirstResponder(figures.captionTextField()));
    postText(*figures.mainWin(), "Other");
    deliverPostedInput();
    EXPECT_EQ(textOf(image->imageRecord()->valueForKey(*text("caption")).get()), "Sunset") << "a document the user may not update keeps its values";
    // TearDown clears only the formula inspector, so this test must detach the figure inspector
    // itself. Passing null also closes the panel and empties the display group.
    figures.setFigureCarrier(nullptr, nullptr);
    EXPECT_FALSE(figures.mainWin()->isVisible());
    EXPECT_EQ(figures.displayGroup()->numberOfObjects(), 0u);
}

TEST_F(AttachmentInspectorTest, TheTableInspectorShowsATablesRecordAndSaves)
{
    // Given no table, the carrier is a placeholder without a record, so the display group stays
    // empty while the panel still opens.
    auto table = SDMTableCarrier::carrierWithSection(*section, nullptr);
    table->setObserver(view.get());
    // The local name hides the fixture's tables member, the seeded formula tables, for the rest of
    // this test.
    SDMTableInspectorController& tables = SDMTableInspectorController::controller();
    tables.setTableCarrier(table.get(), context.get());
    tables.showMainWin();
    ASSERT_NE(tables.mainWin(), nullptr) << "the form SDMTableInspector loads";
    EXPECT_TRUE(tables.mainWin()->isVisible());
    ASSERT_NE(tables.displayGroup(), nullptr);
    EXPECT_EQ(tables.displayGroup()->numberOfObjects(), 0u) << "a placeholder has no record";
    // Saving needs no record: it reaches the carrier's observer even for a placeholder.
    tables.save(nullptr);
    EXPECT_EQ(view->saves, 1);
    tables.setTableCarrier(nullptr, nullptr);
    EXPECT_FALSE(tables.mainWin()->isVisible());
}
