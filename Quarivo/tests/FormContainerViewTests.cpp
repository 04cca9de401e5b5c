// The form container view over articles on an SQLite file: opening stored files into private
// folders, taking changes back on the run loop's timer, locks, access refusals and drops.

#include "Quarivo/tests/FormContainerViewTestSupport.h"

#include "Appterra/Desktop/Associations/FBObjectIDPasteboard.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string userFolder()
{
    return FileManager::defaultManager().temporaryDirectory()->utf8() + "/Tessarine-" + std::to_string(getuid());
}

// The seconds between the first two of the times.
double secondsBetweenFirstTwo(const std::vector<std::chrono::steady_clock::time_point>& times)
{
    return std::chrono::duration<double>(times.at(1) - times.at(0)).count();
}

} // namespace

// A double click writes the stored file into a private folder of its own, opens it and watches
// it; a second double click neither writes again nor adds a second watch.
TEST_F(FormContainerViewTest, DoubleClickingTwiceWritesOnceAndKeepsOneTimer)
{
    storeFiles({{1, {"'notes.txt'", "X'68656C6C6F'"}}});
    showArticles();
    auto access = make<ItemAccessHandler>();
    container->setAccessHandler(access.get());
    doubleClickItem(0);

    Object* item = itemAt(0);
    Ref<String> path = container->pathForItem(item);
    ASSERT_TRUE(path);
    EXPECT_EQ(fileText(*path), "hello");
    EXPECT_EQ(path->stringByDeletingLastPathComponent()->stringByDeletingLastPathComponent()->utf8(), userFolder());
    EXPECT_EQ(modeOf(*String::withUTF8(userFolder())), 0700u);
    EXPECT_EQ(modeOf(*path->stringByDeletingLastPathComponent()), 0700u);
    EXPECT_EQ(modeOf(*path) & 0111, 0u) << "written files never get an execute bit";
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].second, std::vector<std::string> {path->utf8()});
    EXPECT_TRUE(container->isWatchedItem(item));

    // The file the user works on is not overwritten by the second double click.
    ASSERT_TRUE(Data::withString("edited")->writeToFile(*path, false));
    doubleClickItem(0);
    EXPECT_EQ(fileText(*path), "edited");
    EXPECT_EQ(container->pathForItem(item)->utf8(), path->utf8()) << "one folder per item";
    EXPECT_EQ(launcher.calls.size(), 2u);

    // One timer: the checks (each asks whether the item may change) come two seconds apart, not
    // in pairs.
    access->modifyQuestions.clear();
    ASSERT_TRUE(runUntil([&] { return access->modifyQuestions.size() >= 2; }, 6));
    EXPECT_GT(secondsBetweenFirstTwo(access->modifyQuestions), 1.5);
    EXPECT_TRUE(storedFile(item)->isEqual(Data::withString("edited").get())) << "the edit was taken back";
}

// The next check takes a changed file back into its object; an unchanged file is not read (its
// contents changed behind the file's back but its status did not, and the object keeps its data).
TEST_F(FormContainerViewTest, AChangedFileReachesTheBlobAtTheNextCheckAndAnUnchangedOneIsNotRead)
{
    storeFiles({{1, {"'changed.txt'", "X'6F6E65'"}}, {2, {"'kept.txt'", "X'74776F'"}}});
    showArticles();
    doubleClickItem(0);
    doubleClickItem(1);
    Object* changed = itemAt(0);
    Object* kept = itemAt(1);
    Ref<String> keptPath = container->pathForItem(kept);
    struct stat before {};
    ASSERT_EQ(stat(keptPath->utf8().c_str(), &before), 0);
    int descriptor = open(keptPath->utf8().c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(pwrite(descriptor, "TWO", 3, 0), 3);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(futimens(descriptor, times), 0);
    close(descriptor);

    ASSERT_TRUE(Data::withString("one, changed")->writeToFile(*container->pathForItem(changed), true));
    ASSERT_TRUE(runUntil([&] { return storedFile(changed)->isEqual(Data::withString("one, changed").get()); }, 6));
    EXPECT_TRUE(storedFile(kept)->isEqual(Data::withString("two").get()));
    EXPECT_TRUE(context->hasChanges());
}

// A folder stored as a serialized wrapper opens as a folder, and what changes inside it comes
// back as a folder.
TEST_F(FormContainerViewTest, AnArchivedFolderIsWrittenAndReadBackAsAFolder)
{
    auto inner = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries({{"b.txt"_s, FileWrapper::regularFileWithContents(*Data::withString("bee"))}}));
    auto folderWrapper = FileWrapper::directoryWithFileWrappers(*Dictionary::withEntries(
        {{"a.txt"_s, FileWrapper::regularFileWithContents(*Data::withString("ay"))}, {"sub"_s, inner}}));
    storeFiles({{1, {"'Report'", hexBlob(*folderWrapper->serializedRepresentation())}}});
    showArticles();
    doubleClickItem(0);

    Object* item = itemAt(0);
    Ref<String> path = container->pathForItem(item);
    EXPECT_EQ(fileText(*path->stringByAppendingPathComponent(*text("a.txt"))), "ay");
    EXPECT_EQ(fileText(*path->stringByAppendingPathComponent(*text("sub/b.txt"))), "bee");

    ASSERT_TRUE(Data::withString("sea")->writeToFile(*path->stringByAppendingPathComponent(*text("sub/c.txt")), false));
    ASSERT_TRUE(runUntil([&] {
        Ref<FileWrapper> stored = FileWrapper::withSerializedRepresentation(*storedFile(item));
        auto* sub = stored ? as<FileWrapper>(stored->fileWrappers()->objectForKey("sub")) : nullptr;
        return sub && sub->fileWrappers()->objectForKey("c.txt");
    }, 6));
    Ref<FileWrapper> stored = FileWrapper::withSerializedRepresentation(*storedFile(item));
    EXPECT_EQ(stored->fileWrappers()->count(), 2u);
}

// Only the last component of a stored name is used, inside the item's own folder; names that are
// no file names open nothing and beep.
TEST_F(FormContainerViewTest, StoredNamesBecomeFileNamesInTheItemsOwnFolder)
{
    storeFiles({{1, {"'../../.profile'", "X'61'"}}, {2, {"''", "X'61'"}}, {3, {"'.'", "X'61'"}}, {4, {"'..'", "X'61'"}},
        {5, {"'/'", "X'61'"}}, {6, {"'a' || char(10) || 'b'", "X'61'"}}, {7, {"'letters/'", "X'61'"}}});
    showArticles();

    doubleClickItem(0);
    Ref<String> path = container->pathForItem(itemAt(0));
    EXPECT_EQ(path->lastPathComponent()->utf8(), ".profile");
    EXPECT_EQ(path->stringByDeletingLastPathComponent()->stringByDeletingLastPathComponent()->utf8(), userFolder());
    EXPECT_EQ(fileText(*path), "a");

    for (size_t index = 1; index <= 5; ++index) {
        const unsigned long beeps = Application::beepCount();
        const size_t launches = launcher.calls.size();
        doubleClickItem(index);
        EXPECT_EQ(Application::beepCount(), beeps + 1) << "item " << index;
        EXPECT_EQ(launcher.calls.size(), launches) << "item " << index;
        EXPECT_FALSE(container->isOpenedItem(itemAt(index))) << "item " << index;
    }
    doubleClickItem(6);
    EXPECT_EQ(container->pathForItem(itemAt(6))->lastPathComponent()->utf8(), "letters");
    EXPECT_EQ(rowsInFile(*file, "SELECT PRIMKEY FROM OBJECTLOCKING ORDER BY PRIMKEY"), (std::vector<std::vector<std::string>> {{"1"}, {"7"}}))
        << "an item that could not be opened keeps no lock";
}

// Another user's lock asks with the holder's name; the default answer writes nothing, the other
// opens a read-only copy whose changes are not taken back.
TEST_F(FormContainerViewTest, ALockHeldByAnnaAsksWithHerName)
{
    storeFiles({{1, {"'plan.txt'", "X'706C616E'"}}});
    const long long now = static_cast<long long>(Date::date()->timeIntervalSince1970());
    runSQL(*file, "INSERT INTO OBJECTLOCKING (OBJECTLOCKINGID, ENTITYNAME, PRIMKEY, USERNAME, EDITINGCONTEXT, TIMESTAMP) VALUES (1, 'Test_Article', 1, 'anna', 424242, "
        + std::to_string(now) + ");");
    showArticles();

    doubleClickItem(0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].message.find("anna"), std::string::npos) << questions[0].message;
    EXPECT_EQ(questions[0].title, "Attention");
    EXPECT_EQ(questions[0].defaultButton, "No");
    EXPECT_EQ(questions[0].alternateButton, "Yes");
    EXPECT_FALSE(container->isOpenedItem(itemAt(0)));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(fileText(*container->pathForItem(itemAt(0))), "<none>");

    answer = SRAlertPanel::Answer::AlternateButton;
    doubleClickItem(0);
    Ref<String> path = container->pathForItem(itemAt(0));
    EXPECT_EQ(fileText(*path), "plan");
    EXPECT_EQ(modeOf(*path) & 0222, 0u) << "a read-only copy";
    EXPECT_FALSE(container->isWatchedItem(itemAt(0)));
    EXPECT_EQ(launcher.calls.size(), 1u);
}

// The access handler's refusals: opening (error 8), changing (error 9: opened, not watched).
TEST_F(FormContainerViewTest, TheAccessHandlerMayForbidOpeningOrChanging)
{
    storeFiles({{1, {"'a.txt'", "X'61'"}}, {2, {"'b.txt'", "X'62'"}}});
    showArticles();
    auto access = make<ItemAccessHandler>();
    container->setAccessHandler(access.get());
    CollectedErrors errors;

    access->refusesOpening = true;
    doubleClickItem(0);
    EXPECT_EQ(errors.text(), "You may not open this item.");
    EXPECT_FALSE(container->isOpenedItem(itemAt(0)));

    access->refusesOpening = false;
    access->refusesChanges = true;
    doubleClickItem(1);
    EXPECT_EQ(errors.text(), "You may not change this item: the file is opened, but changes to it are not stored.");
    EXPECT_TRUE(container->isOpenedItem(itemAt(1)));
    EXPECT_FALSE(container->isWatchedItem(itemAt(1)));
    EXPECT_EQ(launcher.calls.size(), 1u);
}

// Control reveals the file instead of opening it; a file that can run code is opened only after
// the user says so (the default answer opens nothing).
TEST_F(FormContainerViewTest, ControlRevealsAndProgramsAreOpenedOnlyWhenConfirmed)
{
    storeFiles({{1, {"'a.txt'", "X'61'"}}, {2, {"'start.desktop'", "X'5B4465736B746F7020456E7472795D'"}},
        {3, {"'run'", "X'23212F62696E2F7368'"}}});
    showArticles();
    doubleClickItem(0, Qt::MetaModifier);
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].second, std::vector<std::string> {container->directoryForItem(itemAt(0))->utf8()});

    for (size_t index : {1u, 2u}) {
        const size_t launches = launcher.calls.size();
        answer = SRAlertPanel::Answer::DefaultButton;
        container->openItem(itemAt(index), 0);
        EXPECT_EQ(launcher.calls.size(), launches) << "item " << index;
        EXPECT_EQ(modeOf(*container->pathForItem(itemAt(index))) & 0111, 0u);
        answer = SRAlertPanel::Answer::AlternateButton;
        container->openItem(itemAt(index), 0);
        EXPECT_EQ(launcher.calls.size(), launches + 1) << "item " << index;
    }
    EXPECT_EQ(questions.size(), 4u);
}

// One refusal among the selected items deletes none of them; without refusals the items go, and
// so do the folders of those that were opened.
TEST_F(FormContainerViewTest, DeletingThreeItemsWhenTheSecondIsRefusedDeletesNone)
{
    storeFiles({{1, {"'a.txt'", "X'61'"}}, {2, {"'b.txt'", "X'62'"}}, {3, {"'c.txt'", "X'63'"}}});
    showArticles();
    container->openItem(itemAt(0), 0);
    Ref<String> openedFolder = container->directoryForItem(itemAt(0));
    auto access = make<ItemAccessHandler>();
    access->refusedDeletionKey = Number::numberWithInt(2);
    container->setAccessHandler(access.get());
    container->selectAll(nullptr);
    endOfEvent();
    CollectedErrors errors;

    container->deleteItems(nullptr);
    endOfEvent();
    EXPECT_EQ(errors.text(), "At least one of the selected items may not be deleted. Nothing was deleted.");
    EXPECT_EQ(access->deleteQuestions, 2) << "asking stops at the first refusal";
    EXPECT_EQ(articles->allObjects().count(), 3u);
    EXPECT_EQ(modeOf(*openedFolder), 0700u);

    access->refusedDeletionKey = nullptr;
    container->selectAll(nullptr);
    endOfEvent();
    container->deleteItems(nullptr);
    endOfEvent();
    EXPECT_EQ(articles->allObjects().count(), 0u);
    EXPECT_EQ(modeOf(*openedFolder), 0xFFFFu) << "the opened item's folder is gone";
}

// Power-down unlocks the opened items, stops their timers and removes their folders.
TEST_F(FormContainerViewTest, PowerDownLetsGoOfLocksTimersAndFolders)
{
    storeFiles({{1, {"'a.txt'", "X'61'"}}});
    showArticles();
    container->openItem(itemAt(0), 0);
    Ref<String> folderPath = container->directoryForItem(itemAt(0));
    EXPECT_EQ(rowsInFile(*file, "SELECT USERNAME FROM OBJECTLOCKING").size(), 1u);

    container->powerdown();
    EXPECT_TRUE(rowsInFile(*file, "SELECT USERNAME FROM OBJECTLOCKING").empty());
    EXPECT_EQ(modeOf(*folderPath), 0xFFFFu);
    EXPECT_FALSE(container->isWatchedItem(itemAt(0)));
}

// The container of a form window: its stand-ins lock through the application context under the
// form's own identity, so the item opens for editing; another form asks with the holder's name,
// and a save of that other form leaves the lock where it is until the first form lets go.
class FormContainerViewInFormTest : public FormContainerViewTest {
protected:
    Ref<OVDatabaseEditingContext> makeContext() override { return make<OVApplicationContext>(); }
    void TearDown() override
    {
        for (const auto& form : forms)
            form->shutdown();
        FormContainerViewTest::TearDown();
    }
    OVFormContext& newForm()
    {
        forms.push_back(OVFormContext::formContextWithApplicationContext(static_cast<OVApplicationContext&>(*context)));
        return *forms.back();
    }
    std::vector<Ref<OVFormContext>> forms;
};

TEST_F(FormContainerViewInFormTest, AnItemOfAFormsContainerLocksAndOpensForEditing)
{
    storeFiles({{1, {"'notes.txt'", "X'68656C6C6F'"}}});
    OVFormContext& form = newForm();
    showArticles(400, 300, &form);
    ASSERT_TRUE(static_cast<OVObject*>(itemAt(0))->isObjectProxy());
    doubleClickItem(0);

    EXPECT_TRUE(questions.empty()) << questions.at(0).message;
    EXPECT_TRUE(container->isWatchedItem(itemAt(0)));
    EXPECT_NE(modeOf(*container->pathForItem(itemAt(0))) & 0200, 0u) << "opened for editing";
    EXPECT_EQ(rowsInFile(*file, "SELECT ENTITYNAME, PRIMKEY, EDITINGCONTEXT FROM OBJECTLOCKING"),
        (std::vector<std::vector<std::string>> {{"Test_Article", "1", std::to_string(form.objectLockingIdentity())}}));

    OVFormContext& other = newForm();
    Ref<String> holder;
    auto otherArticle = other.objectWithPrimaryKey(Number::numberWithInt(1).get(), *text("Test_Article"));
    EXPECT_FALSE(otherArticle->lock(&holder));
    EXPECT_EQ(textOfValue(holder.get()), "ROOT");
    otherArticle->takeValueForKey(text("Renamed").get(), *text("name"));
    other.saveChanges();
    EXPECT_EQ(rowsInFile(*file, "SELECT PRIMKEY FROM OBJECTLOCKING").size(), 1u) << "another form's save keeps this form's lock";

    form.saveChanges();
    EXPECT_TRUE(rowsInFile(*file, "SELECT PRIMKEY FROM OBJECTLOCKING").empty()) << "the form's own save lets go";
}

// In a window in design mode a click on the view goes to its component carrier and the view does
// not become first responder; in data mode it may.
TEST_F(FormContainerViewTest, InDesignModeClicksGoToTheCarrier)
{
    auto designWindow = make<DesignModeTestWindow>(makeRect(100, 100, 200, 100), TitledWindowMask);
    designWindow->makeKeyAndOrderFront(nullptr);
    windows.push_back(designWindow);
    auto carrier = make<ComponentCarrierTestView>(makeRect(0, 0, 200, 100));
    auto view = make<FormContainerView>(makeRect(0, 0, 200, 100));
    designWindow->contentView()->addSubview(*carrier);
    carrier->addSubview(*view);
    runUntil([&] { return designWindow->isVisible(); });

    designWindow->designing = true;
    postMousePress(*designWindow, 50, 50);
    postMouseRelease(*designWindow, 50, 50);
    deliverPostedInput();
    EXPECT_EQ(carrier->clicks, 1);
    EXPECT_FALSE(designWindow->makeFirstResponder(view.get()));

    designWindow->designing = false;
    EXPECT_TRUE(designWindow->makeFirstResponder(view.get()));
    EXPECT_TRUE(view->acceptsFirstMouse(nullptr));
}
