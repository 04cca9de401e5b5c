// The document scroll view's zoom steps, and the document text view's write-back and save
// commands on a database file, their save panels answered from a timer.
#include "Docuvane/Desktop/tests/DocumentTextViewTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Docuvane/Formulas/Contexts/SDMReadOnlyContext.h"
#include "Docuvane/Formulas/Tables/SDMRealmManager.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Gui/Application/Workspace.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Panels/SavePanel.h"
#include "Platform/Gui/Text/LayoutManager.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Answers "(none)" when the file cannot be opened, which keeps a missing file apart from an empty
// one, read as "".
std::string contentsOfFile(const std::string& path)
{
    std::ifstream stream(path);
    std::stringstream contents;
    contents << stream.rdbuf();
    return stream ? contents.str() : "(none)";
}

} // namespace

TEST(DocumentScrollViews, ZoomStepsThroughTheTableAndScalesTheClipView)
{
    ensureDesktopKits();
    auto tiny = make<SDMDocumentScrollView>(Rect {});
    EXPECT_EQ(tiny->frame().size, (Size {100, 100})) << "a zero frame is made 100 × 100";

    auto scrollView = make<SDMDocumentScrollView>(makeRect(0, 0, 400, 300));
    auto delegate = make<DocumentWindowStandIn>();
    scrollView->textView().setDelegate(delegate.get());
    int notifications = 0;
    // Listens to this scroll view alone, so the count leaves out other views.
    auto observation = NotificationCenter::defaultCenter().observe(&ScrollViewScaledNotification, scrollView.get(), [&](Notification&) { ++notifications; });
    EXPECT_EQ(scrollView->scaleFactor(), 1.0f);
    EXPECT_EQ(textOf(SDMDocumentScrollView::scalePopUpTitleForScaleFactor(scrollView->scaleFactor()).get()), "100%");
    const unsigned long beepsBefore = Application::beepCount();
    // Ten steps lead from 100% to the top of the table at 1000%, and none of them may beep.
    for (int step = 0; step < 10; ++step)
        scrollView->zoomIn();
    EXPECT_EQ(textOf(SDMDocumentScrollView::scalePopUpTitleForScaleFactor(scrollView->scaleFactor()).get()), "1000%");
    EXPECT_EQ(Application::beepCount(), beepsBefore);
    scrollView->zoomIn();
    EXPECT_EQ(Application::beepCount(), beepsBefore + 1) << "an eleventh step beeps";
    // The refused eleventh step neither notifies nor reaches the delegate, so both counts stay at
    // ten.
    EXPECT_EQ(notifications, 10);
    EXPECT_EQ(delegate->scales.size(), 10u);
    EXPECT_EQ(scrollView->textView().displayScale(), 10.0);
    const Rect clipFrame = scrollView->contentView().frame();
    // Zooming leaves the clip view's frame alone and shrinks its bounds: at factor 10 it shows a
    // tenth of the width and height, which makes the text appear ten times as large.
    EXPECT_DOUBLE_EQ(scrollView->contentView().bounds().size.width, clipFrame.size.width / 10);
    EXPECT_DOUBLE_EQ(scrollView->contentView().bounds().size.height, clipFrame.size.height / 10);

    // Back to 100%, from where two steps down reach the lowest entry, 50%.
    scrollView->setScaleFactor(1.0f);
    scrollView->zoomOut();
    scrollView->zoomOut();
    EXPECT_EQ(textOf(SDMDocumentScrollView::scalePopUpTitleForScaleFactor(scrollView->scaleFactor()).get()), "50%");
    scrollView->zoomOut();
    EXPECT_EQ(Application::beepCount(), beepsBefore + 2) << "below 50% it beeps";

    scrollView->setScaleTitle(*text("140%"));
    scrollView->zoomIn();
    EXPECT_EQ(scrollView->scaleFactor(), 1.5f);
    // A title comes from the table and is not worked out from the factor: 1.5 carries the title
    // 160%. Code that turns titles into factors has to use the same table.
    EXPECT_EQ(textOf(SDMDocumentScrollView::scalePopUpTitleForScaleFactor(1.5f).get()), "160%");
    const int before = notifications;
    scrollView->setScaleFactor(1.5f);
    EXPECT_EQ(notifications, before) << "the same factor posts nothing";

    // A factor the table does not hold: the nearest step above or below.
    scrollView->setScaleFactor(1.3f);
    // 1.3 lies between the steps 1.28 and 1.4, so zooming in goes to 1.4 and zooming out, from 1.3
    // again, to 1.28.
    scrollView->zoomIn();
    EXPECT_EQ(scrollView->scaleFactor(), 1.4f);
    scrollView->setScaleFactor(1.3f);
    scrollView->zoomOut();
    EXPECT_EQ(scrollView->scaleFactor(), 1.28f);
    // Two steps below 100%, 100% itself and ten above it make 13.
    EXPECT_EQ(SDMDocumentScrollView::scalePopUpTitles()->count(), 13u);
    EXPECT_EQ(scrollView->scalePopUpButton()->titleOfSelectedItem()->utf8(), "100%");
}

// Each test starts with a saved document on screen, so hasChanges is false until the test changes
// something. Files the view asks to have shown are recorded by the launcher instead of being
// opened.
class DocumentSavingTest : public DocumentModuleTextViewTest {
protected:
    void SetUp() override
    {
        DocumentModuleTextViewTest::SetUp();
        Workspace::setLauncher(&launcher);
        makeThreeLevelDocument();
        context->saveChanges();
        showDocument(*root);
    }
    void TearDown() override
    {
        // The launcher is a member of this fixture, so the workspace has to let go of it before
        // the fixture is destroyed.
        Workspace::setLauncher(nullptr);
        // The realm manager is shared between tests and was set up over this test's context, so it
        // is reset before the base class takes the database down.
        if (flatFileContextUsed)
            SDMRealmManager::sharedManager().initializeWithEditingContext(nullptr);
        DocumentModuleTextViewTest::TearDown();
    }
    // The realm's flat-file context (where documents read from files live) over this database,
    // holding one unsaved new section.
    SDMReadOnlyContext& flatFileContextWithAChange()
    {
        // Set before the manager is touched, so TearDown resets it even when a check below fails.
        flatFileContextUsed = true;
        SDMRealmManager::sharedManager().initializeWithEditingContext(context.get());
        SDMReadOnlyContext* flatFile = SDMRealmManager::sharedManager().flatFileContext();
        EXPECT_NE(flatFile, nullptr);
        auto record = flatFile->createObjectForEntity(flatFile->entityNamed(*text("SDM_Section"), false).get());
        EXPECT_TRUE(record && flatFile->insertObject(*record));
        EXPECT_TRUE(flatFile->hasChanges());
        return *flatFile;
    }
    // Runs the command while a timer answers its save panel with the path (nil: Cancel).
    void answeringSavePanel(const String* path, const std::function<void()>& command)
    {
        // The leading :: calls the free helper of the same name, not this method. A title is
        // recorded only if the helper returns one, so the list tells which panels appeared, and in
        // what order.
        if (std::optional<std::string> title = ::answeringSavePanel(path, command))
            savePanelTitles.push_back(*title);
    }
    // The messages the command reports to the person.
    std::string reportedDuring(const std::function<void()>& command)
    {
        // No report gives an empty text, so a test can compare the result without checking for
        // null.
        Ref<String> reported = SRErrorManager::messagesReportedDuring(command);
        return reported ? reported->utf8() : "";
    }

    RecordingLauncher launcher;
    std::vector<std::string> savePanelTitles;
    bool flatFileContextUsed = false;
};

TEST_F(DocumentSavingTest, SectionsAreWrittenBackOnceAndSaveGoesToTheDatabaseOrTheFile)
{
    SDMDocumentTextView& textView = view();
    // An empty set only logs.
    textView.populateAffectedSectionsToEditingContext();
    EXPECT_FALSE(context->hasChanges());

    // A section added twice is written once: the text typed shows in its body.
    const size_t below = indexOf(std::string("below"));
    // The inserted text takes the attributes of the character it is put before, as if it had been
    // typed within that body.
    storage->replaceCharactersInRange(Range {below, 0}, *make<AttributedString>(text("just "), storage->attributesAtIndex(below, nullptr)));
    textView.addAffectedSection(two.get());
    textView.addAffectedSection(two.get());
    // Adding the same section again leaves one entry, so its body is written back once.
    EXPECT_EQ(textView.sectionsToBePopulated().size(), 1u);
    // save: without a file saves the database and writes no file.
    textView.save(nullptr);
    EXPECT_TRUE(textView.sectionsToBePopulated().empty());
    EXPECT_FALSE(context->hasChanges());
    // Read from the file rather than the context, which proves that the write-back came before the
    // save: "just " plus "below".
    EXPECT_EQ(valueInFile(selectOf("SDM_Section", "body", *two)), "just below");
    EXPECT_FALSE(storage->undo()) << "the undo history is cleared";
    EXPECT_EQ(savePanelTitles.size(), 0u);

    // With a file: the document file is written and reads back equal, and the flat-file context
    // is saved.
    SDMReadOnlyContext& flatFile = flatFileContextWithAChange();
    const Ref<String> path = folder / "document.tsrd";
    // The represented filename is what makes the same save command write a document file as well.
    window->setRepresentedFilename(*path);
    // Position 0 is the start of the root's body, so "Preface" becomes "New Preface" in the file.
    storage->replaceCharactersInRange(Range {0, 0}, *text("New "));
    textView.addAffectedSection(root.get());
    textView.save(nullptr);
    EXPECT_FALSE(flatFile.hasChanges());
    const std::string written = contentsOfFile(path->utf8());
    ASSERT_NE(written, "(none)");
    // A separate context reads the file, so the result cannot come from objects already held by
    // the one that wrote it.
    auto reader = make<OVFlatFileEditingContext>();
    ASSERT_TRUE(reader->initWithModel(context->model(), nullptr));
    auto readBack = SDMSection::sectionForFileXMLRepresentation(*String::withUTF8(written), *reader);
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(textOf(readBack->valueForKey(*text("body")).get()), "New Preface\n");
    auto again = make<MutableArray>();
    // Keys are the reading context's own.
    const std::regex keys("txobjectId=[0-9]+");
    // Writes the read sections out once more and compares the two texts, with every key replaced
    // by N because the reader gives out its own numbers.
    EXPECT_EQ(std::regex_replace(SDMSection::xmlForSection(*readBack, *again)->utf8(), keys, "txobjectId=N"), std::regex_replace(written, keys, "txobjectId=N"))
        << "read back equal";
    reader->shutdown();
}

TEST_F(DocumentSavingTest, AFailedFileWriteIsReportedAndKeepsUndoAndTheEditedMark)
{
    SDMDocumentTextView& textView = view();
    // A "folder" that is a plain file: no one may write below it, whatever their rights.
    const Ref<String> lockedFolder = folder / "plain-file";
    ASSERT_TRUE(text("not a folder")->writeToFile(*lockedFolder, true, StringEncoding::UTF8));
    const Ref<String> path = lockedFolder->stringByAppendingPathComponent(*text("document.tsrd"));
    window->setRepresentedFilename(*path);
    // Set by hand, so the check after the failed save can tell whether the mark was left alone.
    window->setDocumentEdited(true);
    SDMReadOnlyContext& flatFile = flatFileContextWithAChange();
    storage->replaceCharactersInRange(Range {0, 0}, *text("x"));
    const std::string message = reportedDuring([&] { textView.save(nullptr); });
    const std::string expected = SRErrorManager::messageForErrorCode(1, *text("Docuvane"))->utf8();
    // Checked first, because the comparisons below would mean little if the message were missing
    // from the table.
    ASSERT_EQ(expected, "The file %@ could not be written.") << "message 1 of Docuvane is in its table";
    EXPECT_EQ(message, String::withFormat(expected, {text("document.tsrd").get()})->utf8());
    EXPECT_TRUE(window->isDocumentEdited());
    EXPECT_TRUE(flatFile.hasChanges()) << "the flat-file context is not saved";
    // This also takes the inserted "x" back out, so the storage needs a new edit before undo can
    // be checked again.
    EXPECT_TRUE(storage->undo()) << "the undo history stays";

    // saveAs: into the folder reports message 1 too; saveToFile: says so and still saves.
    const std::string asMessage = reportedDuring([&] { answeringSavePanel(lockedFolder->stringByAppendingPathComponent(*text("link.sdm")).get(), [&] { textView.saveAs(nullptr); }); });
    EXPECT_EQ(asMessage, String::withFormat(expected, {text("link.sdm").get()})->utf8());
    // Gives the database something to save, without which the later check for no changes would
    // prove nothing.
    two->takeValueForKey(text("saved anyway").get(), text("body").get());
    storage->replaceCharactersInRange(Range {0, 0}, *text("x"));
    // The panel is answered inside the reporting helper, so messages raised after the panel closes
    // are still caught.
    const std::string toFileMessage = reportedDuring([&] { answeringSavePanel(lockedFolder->stringByAppendingPathComponent(*text("export.tsrd")).get(), [&] { textView.saveToFile(nullptr); }); });
    EXPECT_EQ(toFileMessage, String::withFormat(expected, {text("export.tsrd").get()})->utf8());
    EXPECT_FALSE(context->hasChanges()) << "the database is saved all the same";
    EXPECT_TRUE(storage->undo()) << "the undo history stays";
}

TEST_F(DocumentSavingTest, SaveToFileSaveLinkSaveAsAndRevert)
{
    SDMDocumentTextView& textView = view();
    // A cancelled panel changes nothing.
    const size_t filesBefore = FileManager::defaultManager().contentsOfDirectoryAtPath(*folder.path)->count();
    storage->replaceCharactersInRange(Range {0, 0}, *text("y"));
    two->takeValueForKey(text("unsaved").get(), text("body").get());
    // Runs the three commands through member pointers, in the order of the titles expected below.
    for (void (SDMDocumentTextView::*command)(Object*) : {&SDMDocumentTextView::saveToFile, &SDMDocumentTextView::saveLink, &SDMDocumentTextView::saveAs})
        answeringSavePanel(nullptr, [&] { (textView.*command)(nullptr); });
    EXPECT_EQ(savePanelTitles, (std::vector<std::string> {"Save Document", "Save Document", "Save"}));
    EXPECT_EQ(FileManager::defaultManager().contentsOfDirectoryAtPath(*folder.path)->count(), filesBefore) << "no file written";
    EXPECT_TRUE(context->hasChanges());
    // Succeeds only if the history still holds the "y" typed above, so none of the cancelled
    // commands cleared it.
    EXPECT_TRUE(storage->undo());
    EXPECT_EQ(beeps(), 0u);

    // saveToFile: writes the document file, shows it and saves the database.
    const Ref<String> exported = folder / "export.tsrd";
    two->takeValueForKey(text("exported").get(), text("body").get());
    answeringSavePanel(exported.get(), [&] { textView.saveToFile(nullptr); });
    EXPECT_NE(contentsOfFile(exported->utf8()).find("exported"), std::string::npos);
    EXPECT_FALSE(context->hasChanges());
    // The count covers the whole test so far, so the cancelled commands showed no file either.
    EXPECT_EQ(launcher.calls.size(), 1u) << "the file is shown in the file viewer";

    // saveLink: without a host beeps; with host and database but no port, no "port" key.
    const Ref<String> linkPath = folder / "document.tsrl";
    answeringSavePanel(linkPath.get(), [&] { textView.saveLink(nullptr); });
    EXPECT_EQ(beeps(), 1u);
    // The missing host is noticed before anything is written, so no link file is left behind.
    EXPECT_EQ(contentsOfFile(linkPath->utf8()), "(none)");
    // Changes the model's own connection dictionary, which saveLink reads when the command runs.
    context->model()->connectionDictionary()->setObjectForKey(text("localhost").get(), "hostName");
    answeringSavePanel(linkPath.get(), [&] { textView.saveLink(nullptr); });
    // Parsed as a property list rather than compared as text, so neither key order nor spacing
    // matters.
    Ref<Object> readLink = PropertyList::propertyListFromString(*String::withUTF8(contentsOfFile(linkPath->utf8())));
    auto* linkFile = as<Dictionary>(readLink.get());
    ASSERT_NE(linkFile, nullptr) << contentsOfFile(linkPath->utf8());
    EXPECT_EQ(textOf(linkFile->objectForKey("hostName")), "localhost");
    EXPECT_EQ(textOf(linkFile->objectForKey("databaseName")), "Documents");
    EXPECT_EQ(linkFile->objectForKey("port"), nullptr);
    EXPECT_EQ(textOf(linkFile->objectForKey("objectIDRepresentation")), root->objectID()->stringRepresentation()->utf8());
    // A document's identity names the entity of its family's table, the sections'.
    EXPECT_EQ(textOf(linkFile->objectForKey("objectExternalRepresentation")), "SDM_Section#" + keyOf(*root));

    // saveAs: the root's identity and nothing else.
    const Ref<String> objectLink = folder / "document.sdm";
    answeringSavePanel(objectLink.get(), [&] { textView.saveAs(nullptr); });
    // Compares the whole content, so even an added line break would fail.
    EXPECT_EQ(contentsOfFile(objectLink->utf8()), root->objectID()->stringRepresentation()->utf8());

    // revert: refetches and clears the undo history.
    runSQL(*file, "UPDATE " + tableOf("SDM_Section") + " SET " + columnOf("SDM_Section", "body") + " = 'from elsewhere' WHERE "
            + columnOf("SDM_Section", "txobjectId") + " = " + keyOf(*two));
    // Puts an edit into the history, so that revert has something to clear.
    storage->replaceCharactersInRange(Range {0, 0}, *text("z"));
    textView.revert(nullptr);
    // The value was written to the file behind the context's back, so it can appear here only if
    // revert fetched the record again.
    EXPECT_EQ(textOf(two->valueForKey(*text("body")).get()), "from elsewhere");
    EXPECT_FALSE(storage->undo());
}

TEST_F(DocumentSavingTest, EmptyDocumentTextWritesAndSavesNothingButClearsUndo)
{
    // The delegate now answers no root section, which leaves the view without a document although
    // the storage still holds text.
    delegate->root = nullptr;
    two->takeValueForKey(text("unsaved").get(), text("body").get());
    storage->replaceCharactersInRange(Range {0, 0}, *text("w"));
    const Ref<String> exported = folder / "empty.tsrd";
    answeringSavePanel(exported.get(), [&] { view().saveToFile(nullptr); });
    EXPECT_EQ(contentsOfFile(exported->utf8()), "(none)");
    // With no root the command writes no file and leaves the database unsaved, yet the undo
    // history is cleared, unlike after a cancelled panel or a failed write.
    EXPECT_TRUE(context->hasChanges());
    EXPECT_FALSE(storage->undo());
}
