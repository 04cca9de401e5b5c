// Stored files opened from the desktop: the header lookup of e-mails, inline data written to the
// local copy, names that would lead outside it, and a check-out from the blob service program whose
// copy is watched and written back.

#include "Quarivo/tests/FormWindowsTestSupport.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Baserik/tests/SocketTestSupport.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/ChangePropagation/SRBlobServiceClient.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/tests/WorkspaceTestSupport.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Files/EMLHeaderLookup.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Files/SRBlobManagerQuarivoExtension.h"
#include "Quarivo/FormWindows/FBMarkupController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Read in binary mode, so line ends compare byte for byte. A file that is missing or cannot be
// opened gives an empty string, the same as an empty file, so a check against "" would not prove
// that the file exists.
std::string fileText(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

Ref<Data> dataOfText(const std::string& text) { return Data::withBytes(text.data(), text.size()); }

// Missing data gets a text of its own, which keeps it apart from data of length 0.
std::string textOfData(const Ref<Data>& data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()), data->length()) : "(nil)";
}

TEST(EMLHeaderLookup, FindsTheValueOfAHeader)
{
    struct Case {
        const char* what;
        std::string text;
        const char* tag;
        std::optional<std::string> value;
    };
    // The first four cases fix the order of the lookup: after a line feed in any case, then after
    // a tab, then anywhere, the last two with exact spelling. So "message-id:" at the very start,
    // with no line feed before it, is not found. The others concern the value: it needs a line end
    // after it, and a line feed directly after the colon lets it come from the next line.
    const std::vector<Case> cases = {
        {"after a line feed, ignoring case", "From: a@b\nmessage-id: <1@x>\nTo: c@d\n", "Message-ID", "<1@x>"},
        {"after a tab, exactly", "X:\tMessage-ID: <2@x>\n", "Message-ID", "<2@x>"},
        {"anywhere, exactly", "Message-ID: <3@x>\n", "Message-ID", "<3@x>"},
        {"not anywhere in another case", "message-id: <3@x>\n", "Message-ID", std::nullopt},
        {"the value on the next line", "X: y\nSubject:\n   Quarterly figures\nTo: z\n", "Subject", "Quarterly figures"},
        {"a carriage return ends it", "X: y\nSubject: Hello\r\nTo: z\r\n", "Subject", "Hello"},
        {"an empty value is none", "X: y\nSubject: \nTo: z\n", "Subject", std::nullopt},
        {"no line end after it", "X: y\nSubject: Hello", "Subject", std::nullopt},
        {"no such header", "X: y\n", "Subject", std::nullopt},
        {"leading tabs and spaces left out", "X: y\nTo: \t  c@d\n", "To", "c@d"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        auto found = emlHeaderValue(each.text, each.tag);
        // Both sides are brought to an optional string, so that a header without a value (nullopt)
        // stays different from an empty value in the comparison.
        EXPECT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, each.value);
    }
}

// Base of the stored file tests: a scratch home takes the local copies, and a recording launcher
// notes what would be opened instead of starting a program. The launcher is installed after the
// base class is set up and removed before it is torn down, because the workspace keeps a pointer
// to a member of this fixture.
class StoredFilesTest : public FormWindowsTest {
protected:
    void SetUp() override
    {
        FormWindowsTest::SetUp();
        Workspace::setLauncher(&launcher);
    }

    void TearDown() override
    {
        Workspace::setLauncher(nullptr);
        FormWindowsTest::TearDown();
    }

    // A null inlineText leaves the object without data, so its contents have to come from a store,
    // while "" would store empty data. The object is saved before it is returned; callers go on to
    // use its primary key.
    Ref<OVObject> storedFile(const char* filename, const char* inlineText)
    {
        auto file = insertObject("Contacts_File", filename);
        file->takeValueForKey(text(filename).get(), &"filename"_key);
        if (inlineText)
            file->takeValueForKey(dataOfText(inlineText).get(), &"data"_key);
        save();
        return file;
    }

    // Only the path is built here. The folder need not exist yet, so a test that puts something
    // there without opening a file first creates the parents itself.
    std::filesystem::path copies() const { return std::filesystem::path(homeFolder.path->utf8()) / "Library" / "Orvanta"; }

    // The files below the folder, as paths relative to it.
    static std::vector<std::string> filesBelow(const std::filesystem::path& folder)
    {
        // Folders are left out of the list, so an empty one does not show. The result is sorted
        // because directory iteration has no fixed order and the tests compare whole lists.
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                found.push_back(std::filesystem::relative(entry.path(), folder).string());
        std::sort(found.begin(), found.end());
        return found;
    }

    // The order of these members matters: home reads the path of homeFolder when it is constructed
    // and is destroyed before it.
    ScratchFolder homeFolder;
    ScopedHome home {*homeFolder.path};
    RecordingLauncher launcher;
    // Given to calls that want a client in tests that start no service; there the contents come
    // from inline data or a mapped folder.
    Ref<SRBlobServiceClient> unusedManager = SRBlobServiceClient::initWithHost(*"127.0.0.1"_s, 1);
};

TEST_F(StoredFilesTest, InlineDataIsWrittenToTheLocalCopyAndOpenedWithoutCheckOut)
{
    auto note = storedFile("note.txt", "remember the milk");
    // The result tells of a check-out and not of the opening: it is false here although the
    // launcher is called with the copy, as the checks below show.
    EXPECT_FALSE(openFile(*unusedManager, *note)) << "nothing checked out";
    EXPECT_EQ(fileText(copies() / "note.txt"), "remember the milk");
    // The folder must have exactly the owner's three rights, octal 700. For the file just one
    // thing is checked, that others may not execute it.
    EXPECT_EQ(std::filesystem::status(copies()).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(copies() / "note.txt").permissions() & std::filesystem::perms::others_exec, std::filesystem::perms::none);
    // Asserted, because back() on an empty vector is undefined.
    ASSERT_FALSE(launcher.calls.empty());
    EXPECT_EQ(launcher.calls.back().second.back(), (copies() / "note.txt").string());
    EXPECT_FALSE(isWatchingFile(*unusedManager, *Number::numberWithLongLong(note->objectID()->primaryKey())));
}

TEST_F(StoredFilesTest, NamesThatLeadOutsideWriteNothingThere)
{
    struct Case {
        const char* filename;
        const char* copy;
    };
    // A name is cut to its last component, so "../x.pdf" is written as x.pdf and "/etc/passwd" as
    // passwd, both inside the folder. Names with a line feed, and those that leave no file name,
    // such as ".." and "/", open nothing and beep once.
    for (const Case& each : {Case {"../x.pdf", "x.pdf"}, Case {"/etc/passwd", "passwd"}, Case {"a\nb", nullptr}, Case {"..", nullptr},
             Case {".", nullptr}, Case {"/", nullptr}}) {
        SCOPED_TRACE(each.filename);
        auto file = storedFile(each.filename, "contents");
        // Read just before opening, since the counter runs on through the cases and only the
        // difference of 1 counts.
        const unsigned long beeps = Application::beepCount();
        openFile(*unusedManager, *file);
        if (each.copy) {
            EXPECT_EQ(fileText(copies() / each.copy), "contents") << "its last component, inside the folder";
        } else {
            EXPECT_EQ(Application::beepCount(), beeps + 1) << "nothing opens";
        }
    }
    // Lists the whole scratch home and not just the copies folder, so a file written one level up
    // would appear too. The four refused names must leave nothing behind.
    EXPECT_EQ(filesBelow(homeFolder.path->utf8()), (std::vector<std::string> {"Library/Orvanta/passwd", "Library/Orvanta/x.pdf"}));
}

// A store mapped into a local folder: dropped files and folders are copied into it under their
// objects' store names, and a replaced item is kept beside the new one as a version.
class MappedStoreTest : public StoredFilesTest {
protected:
    // The photos folder is made before its file is written, because an output stream does not
    // create missing folders.
    void SetUp() override
    {
        StoredFilesTest::SetUp();
        write("minutes.txt", "first minutes");
        write("plan.txt", "the plan");
        std::filesystem::create_directory(dropped.path->utf8() + "/photos");
        write("photos/one.jpg", "jpeg");
    }

    // Truncating lets a second call replace the contents, as the versions test does. The stream is
    // a temporary and closes at the end of the statement, so the file is complete before it is
    // dropped.
    void write(const char* name, const char* contents) const { std::ofstream(dropped.path->utf8() + "/" + name, std::ios::trunc) << contents; }

    // The returned array holds the objects that were stored or stored into. A skipped item is
    // absent from it, so a count of 0 means that nothing was taken.
    Ref<Array> drop(std::initializer_list<const char*> names, const char* suggested = nullptr)
    {
        Array::Elements paths;
        for (const char* name : names)
            paths.push_back(dropped / name);
        Ref<String> name = suggested ? text(suggested) : nullptr;
        return createFilesFromFilenamesPropertyList(*unusedManager, *Array::withElements(std::move(paths)), applicationContext(), name.get(), false);
    }

    static std::string nameOf(Object* file) { return textOfValue(as<OVObject>(file)->valueForKey("filename"_key).get()); }

    // The items of the store, versions shown as "<item>.version", with their contents.
    std::map<std::string, std::string> storedItems() const
    {
        // Only the top level is listed, and a stored folder appears as "(folder)" without its
        // contents. Each entry's rights are checked on the way: 700 for folders, 600 for files. A
        // test that merely compares contents therefore checks the rights as well.
        std::map<std::string, std::string> items;
        for (const auto& entry : std::filesystem::directory_iterator(store.path->utf8())) {
            std::string name = entry.path().filename().string();
            // Whatever follows ".version." is cut off, so tests need not know it. The 8 is the
            // length of ".version": in "12.txt.version.3" it is found at 6, and the first 14
            // characters give "12.txt.version". Several versions of one item share that key, and
            // the one listed last wins.
            if (const auto version = name.find(".version."); version != std::string::npos)
                name = name.substr(0, version + 8);
            items[name] = entry.is_directory() ? "(folder)" : fileText(entry.path());
            EXPECT_EQ(std::filesystem::status(entry.path()).permissions() & std::filesystem::perms::all,
                entry.is_directory() ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
                << name << " is its owner's alone";
        }
        return items;
    }

    static std::string storeName(Object* file) { return textOfValue(as<OVObject>(file)->valueForKey("externalName"_key).get()); }

    ScratchFolder dropped;
    ScratchFolder store;
    // Root folder and storage mode together make the store a mapped one. They are declared after
    // the folder whose path they use, and are undone before it goes.
    ScopedUserDefault root {"BlobService_ROOT", store.path};
    ScopedUserDefault storage {"BlobService_STORAGE", "NFS"_s};
};

TEST_F(MappedStoreTest, DroppedFilesAreCopiedIntoTheStoreAndReplacedItemsKeptAsVersions)
{
    Ref<Array> made = drop({"minutes.txt"}, "Board minutes.txt");
    ASSERT_EQ(made->count(), 1u);
    EXPECT_EQ(nameOf(made->objectAtIndex(0)), "Board minutes.txt") << "a single file takes the suggested name";
    // This minutes.txt raises no question, although the same file was dropped just before: the
    // first one was stored under the suggested name, "Board minutes.txt".
    made = drop({"minutes.txt", "plan.txt"}, "ignored.txt");
    ASSERT_EQ(made->count(), 2u);
    EXPECT_EQ(nameOf(made->objectAtIndex(0)), "minutes.txt") << "several files keep their own names";
    Ref<OVObject> minutes(as<OVObject>(made->objectAtIndex(0)));
    // The store name is remembered once, because replacing must keep it: the new contents appear
    // under the same name and the old ones under that name with ".version".
    const std::string item = storeName(minutes.get());
    EXPECT_EQ(storedItems().at(item), "first minutes");

    AlertAnswers answers;
    write("minutes.txt", "second minutes");
    answers.answer({"Replace Its Contents"});
    made = drop({"minutes.txt"});
    ASSERT_EQ(made->count(), 1u);
    // Compared by pointer: replacing returns the very object that was there, whereas storing
    // beside it must return a different one.
    EXPECT_EQ(made->objectAtIndex(0), minutes.get()) << "stored into the file of that name (21, 22)";
    EXPECT_EQ(storedItems().at(item), "second minutes");
    EXPECT_EQ(storedItems().at(item + ".version"), "first minutes") << "the replaced item kept beside it";

    answers.answer({"Skip"});
    EXPECT_EQ(drop({"minutes.txt"})->count(), 0u) << "the default button skips";
    answers.answer({"Store Beside It"});
    made = drop({"minutes.txt"});
    ASSERT_EQ(made->count(), 1u);
    EXPECT_NE(made->objectAtIndex(0), minutes.get()) << "a new file of the same name (25)";
    EXPECT_EQ(drop({"minutes.txt"})->count(), 0u) << "two stored files of the name: skipped (53)";
    // Three questions for four drops since the answers were set up: replace, skip and store
    // beside. The fourth drop finds two files of that name and is skipped without asking.
    EXPECT_EQ(answers.shown, 3) << "without a question";
    EXPECT_EQ(answers.unexpected, 0);

    std::vector<std::string> folderQuestions;
    // This step replaces the one used so far, so it comes after the counts of answers have been
    // checked. The question is noted before the size is tested: the first gets the default answer,
    // which skips the folder, and the next the alternate one, which stores it.
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String&, const String&) {
        folderQuestions.push_back(message.utf8());
        return folderQuestions.size() == 1 ? SRAlertPanel::Answer::DefaultButton : SRAlertPanel::Answer::AlternateButton;
    });
    EXPECT_EQ(drop({"photos"})->count(), 0u) << "a folder's default answer skips it";
    made = drop({"photos"});
    SRAlertPanel::setAskStep(nullptr);
    ASSERT_EQ(made->count(), 1u);
    EXPECT_EQ(folderQuestions.at(0), (dropped / "photos")->utf8() + " is a folder. Store it as one file?");
    EXPECT_EQ(storedItems().at(storeName(made->objectAtIndex(0))), "(folder)");
    EXPECT_EQ(fileText(std::filesystem::path(store.path->utf8()) / storeName(made->objectAtIndex(0)) / "one.jpg"), "jpeg");
}

// The messages the file road tells the person, in order.
class ToldMessages {
public:
    // The output step holds the address of this object, so the destructor has to take it out
    // again. It sets no step rather than an earlier one, so two of these should not be alive at
    // once.
    ToldMessages()
    {
        SRErrorManager::setOutputStep([this](const String& message) { told.push_back(message.utf8()); });
    }
    ~ToldMessages() { SRErrorManager::setOutputStep(nullptr); }
    std::vector<std::string> told;
};

class DroppedMailsTest : public MappedStoreTest {
protected:
    // The mail's bytes go in through the dictionary and are not written to disk first; the path
    // supplies its name and folder. The context is a parameter so that a test can drop the same
    // mail as a different user.
    Ref<Array> dropMail(OVEditingContext& context, const std::string& path, const std::string& mail)
    {
        auto mails = Dictionary::withEntries({{text(path.c_str()), Ref<Object>(dataOfText(mail))}});
        return createFilesFromPathToEMLDataDic(*unusedManager, *mails, context);
    }

    const std::string offer = (dropped / "offer.eml")->utf8();
    const std::string offerText = "From: Ann <ann@example.org>\nMessage-ID: <77@example.org>\nSubject: Offer\n\nHello\n";
};

TEST_F(DroppedMailsTest, AStoredIdentifierIsAskedAboutOnce)
{
    Ref<Array> made = dropMail(applicationContext(), offer, offerText);
    ASSERT_EQ(made->count(), 1u);
    Ref<OVObject> stored(as<OVObject>(made->objectAtIndex(0)));
    save();

    ToldMessages messages;
    AlertAnswers answers;
    answers.answer({"Skip"});
    EXPECT_EQ(dropMail(applicationContext(), offer, offerText)->count(), 0u) << "the default button skips";
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("An e-mail with the identifier <77@example.org> is stored already."), std::string::npos) << answers.texts[0];

    answers.answer({"Replace Its Contents"});
    // The added line makes the new contents differ from the old, so the checks below can tell the
    // item from its version.
    made = dropMail(applicationContext(), offer, offerText + "Regards\n");
    ASSERT_EQ(made->count(), 1u);
    EXPECT_EQ(made->objectAtIndex(0), stored.get()) << "stored into the e-mail, as the button says";
    EXPECT_EQ(storedItems().at(storeName(stored.get())), offerText + "Regards\n");
    EXPECT_EQ(storedItems().at(storeName(stored.get()) + ".version"), offerText);

    answers.answer({"Store Beside It"});
    made = dropMail(applicationContext(), offer, offerText);
    ASSERT_EQ(made->count(), 1u);
    EXPECT_NE(made->objectAtIndex(0), stored.get()) << "a second e-mail of the identifier";
    save();
    // Two stored mails now carry the identifier, so there is no single one to replace. The drop is
    // skipped with a message, and the count of questions stays at 3.
    EXPECT_EQ(dropMail(applicationContext(), offer, offerText)->count(), 0u);
    EXPECT_EQ(messages.told, std::vector<std::string> {"Several stored files are named offer.eml: it is skipped."}) << "without a question";
    EXPECT_EQ(answers.shown, 3);
    EXPECT_EQ(answers.unexpected, 0);
}

TEST_F(DroppedMailsTest, AFolderWithASpaceOrAMailWithoutIdentifierStoresNothing)
{
    std::filesystem::create_directory(dropped.path->utf8() + "/my mail");
    ToldMessages messages;
    AlertAnswers answers;
    const std::string spaced = (dropped / "my mail/offer.eml")->utf8();
    EXPECT_EQ(dropMail(applicationContext(), spaced, offerText)->count(), 0u);
    EXPECT_EQ(messages.told, std::vector<std::string> {"The e-mail in " + (dropped / "my mail")->utf8()
        + " is skipped: the path of its folder holds a space."});
    // The folder of this path has no space, so the missing Message-ID alone stops the mail. No
    // message is added: the count stays at the 1 from the case before.
    EXPECT_EQ(dropMail(applicationContext(), offer, "From: ann@example.org\nSubject: Offer\n\nHello\n")->count(), 0u);
    EXPECT_EQ(messages.told.size(), 1u) << "a mail without identifier is skipped silently";
    EXPECT_EQ(answers.shown, 0);
    EXPECT_TRUE(storedItems().empty());
}

// Storing into a stored file or e-mail, or beside it, changes what another user keeps: only with
// the right to update it (23). An object another user may not even read is not found at all.
TEST_F(DroppedMailsTest, ChangingWhatIsStoredNeedsTheUpdateRight)
{
    // Runs once for a dropped file and once for a dropped mail, so both ways of storing are tried
    // against the same rights below. The objects belong to the fixture's user, and the rights are
    // saved before the other user logs on.
    for (Ref<Array> made : {drop({"minutes.txt"}), dropMail(applicationContext(), offer, offerText)}) {
        ASSERT_EQ(made->count(), 1u);
        // Everybody may read it, only its owner change it.
        as<OVObject>(made->objectAtIndex(0))->grantPrivileges(1);
    }
    save();
    // Held for the rest of the test, because the context below is a reference obtained from this
    // connection.
    Ref<OVDatabaseConnection> bert = logOnAs("bert");
    ASSERT_TRUE(bert);
    OVEditingContext& bertsContext = *bert->editingContext();
    // A snapshot of names and contents, versions included. Comparing it at the end also catches a
    // version that was made before the change was refused.
    const auto before = storedItems();
    ToldMessages messages;
    AlertAnswers answers;
    for (const char* button : {"Replace Its Contents", "Store Beside It"}) {
        SCOPED_TRACE(button);
        messages.told.clear();
        answers.answer({button});
        Array::Elements paths {dropped / "minutes.txt"};
        EXPECT_EQ(createFilesFromFilenamesPropertyList(*unusedManager, *Array::withElements(std::move(paths)), bertsContext, nullptr, false)->count(), 0u);
        answers.answer({button});
        EXPECT_EQ(dropMail(bertsContext, offer, offerText)->count(), 0u);
        EXPECT_EQ(messages.told, (std::vector<std::string> {"You may not change the stored file minutes.txt: it is skipped.",
                                     "You may not change the stored file offer.eml: it is skipped."}));
    }
    // Two buttons times two drops. The question is still put to a user without the right, and the
    // refusal follows the answer, whichever button was chosen.
    EXPECT_EQ(answers.shown, 4);
    EXPECT_EQ(storedItems(), before);
}

// The blob service on a free port as a remote store.
class CheckedOutFilesTest : public StoredFilesTest {
protected:
    // A port of 0 means the service did not come up, and the assertion ends the setup there. The
    // client can only be made at this point, once the port is known to be good.
    void SetUp() override
    {
        StoredFilesTest::SetUp();
        ASSERT_NE(service.port(), 0);
        manager = SRBlobServiceClient::initWithHost(*"127.0.0.1"_s, service.port());
    }

    // A stored file whose contents the service holds under its identifier.
    Ref<OVObject> serviceFile(const char* filename, const std::string& contents)
    {
        // The object gets no inline data. Its contents are sent to the service under the primary
        // key plus the extension with its dot, so key 17 and "report.txt" give "17.txt".
        auto file = storedFile(filename, nullptr);
        const std::string extension = std::filesystem::path(filename).extension().string();
        EXPECT_TRUE(manager->writeContents(*dataOfText(contents), *text((std::to_string(file->objectID()->primaryKey()) + extension).c_str())));
        return file;
    }

    Ref<Number> idOf(OVObject& file) { return Number::numberWithLongLong(file.objectID()->primaryKey()); }

    // Declared before the port setting, which reads the running service's port when it is
    // constructed.
    ServiceProcess service {BLOB_SERVICE_PROGRAM};
    ScopedUserDefault host {"BlobService_IPADDRESS", "127.0.0.1"_s};
    ScopedUserDefault port {"BlobService_PORT", Number::numberWithInt(service.port())};
    ScopedUserDefault root {"BlobService_ROOT", ""_s};
    Ref<SRBlobServiceClient> manager;
};

TEST_F(CheckedOutFilesTest, ACheckedOutCopyIsWatchedAndEveryChangeWrittenBackOnce)
{
    auto report = serviceFile("report.txt", "first draft");
    ASSERT_TRUE(openFile(*manager, *report));
    EXPECT_EQ(fileText(copies() / "report.txt"), "first draft");
    ASSERT_TRUE(isWatchingFile(*manager, *idOf(*report)));
    ASSERT_TRUE(openFile(*manager, *report)) << "a second open of the same user";
    EXPECT_TRUE(isWatchingFile(*manager, *idOf(*report)));

    // The service's time serves as the witness for a write: if a check sends the file although
    // nothing changed, the time moves even where the contents stay equal.
    Ref<Date> stored = manager->modificationTimestampForFileWithFileId(*idOf(*report));
    // The check is called directly, so the test does not have to wait for the watch to notice a
    // change.
    checkForChanges(*manager, *idOf(*report));
    EXPECT_EQ(textOfData(manager->getContentsWithFileId(*idOf(*report), *applicationContext().currentUserName())), "first draft");
    EXPECT_TRUE(manager->modificationTimestampForFileWithFileId(*idOf(*report))->isEqual(stored.get())) << "unchanged: nothing sent";

    // Longer than the first draft, so the copy differs in size as well as in contents.
    std::ofstream(copies() / "report.txt", std::ios::trunc) << "second draft, longer";
    checkForChanges(*manager, *idOf(*report));
    EXPECT_EQ(textOfData(manager->getContentsWithFileId(*idOf(*report), *applicationContext().currentUserName())), "second draft, longer");
    // Taken again after the write-back. The second check must leave this time alone, which shows
    // that a change already sent is not sent once more.
    stored = manager->modificationTimestampForFileWithFileId(*idOf(*report));
    checkForChanges(*manager, *idOf(*report));
    EXPECT_TRUE(manager->modificationTimestampForFileWithFileId(*idOf(*report))->isEqual(stored.get())) << "sent once";

    ASSERT_TRUE(releaseFile(*manager, *idOf(*report), *applicationContext().currentUserName()));
    EXPECT_FALSE(isWatchingFile(*manager, *idOf(*report))) << "a released check-out is not written back";
    // The copy stays on disk after the release. Changing it and checking again must not reach the
    // service, as the file may by then be someone else's to edit.
    std::ofstream(copies() / "report.txt", std::ios::trunc) << "a stale copy";
    checkForChanges(*manager, *idOf(*report));
    EXPECT_EQ(textOfData(manager->getContentsWithFileId(*idOf(*report), *applicationContext().currentUserName())), "second draft, longer");

    auto scan = serviceFile("scan.pdf", "%PDF-1.4");
    // A pdf is checked out like any other file, and openFile says so, yet no watch is set on it.
    ASSERT_TRUE(openFile(*manager, *scan));
    EXPECT_EQ(fileText(copies() / "scan.pdf"), "%PDF-1.4");
    EXPECT_FALSE(isWatchingFile(*manager, *idOf(*scan))) << "a pdf is never written back";
}

// Clearing the local copies deletes the folder's files and links, never what a link leads to, a
// folder, or the copy a running check-out writes back.
TEST_F(CheckedOutFilesTest, ClearingLocalCopiesKeepsWatchedCopiesFoldersAndLinkTargets)
{
    auto report = serviceFile("report.txt", "first draft");
    ASSERT_TRUE(openFile(*manager, *report));
    ASSERT_TRUE(isWatchingFile(*manager, *idOf(*report)));
    std::ofstream(copies() / "old.pdf") << "old";
    // The spaces and shell characters belong to one file name. It has to go as a single file, with
    // nothing else touched.
    std::ofstream(copies() / "name with spaces;rm -rf ~") << "odd";
    std::filesystem::create_directory(copies() / "kept folder");
    std::ofstream(copies() / "kept folder" / "inside.txt") << "inside";
    const std::filesystem::path outside = std::filesystem::path(homeFolder.path->utf8()) / "elsewhere.txt";
    std::ofstream(outside) << "not a copy";
    std::filesystem::create_symlink(outside, copies() / "link.txt");

    // The three are old.pdf, the file with the odd name, and link.txt. The watched report.txt and
    // the folder with its file stay, and the link's target is untouched.
    EXPECT_EQ(clearLocalCopies(), 3u);
    EXPECT_EQ(filesBelow(copies()), (std::vector<std::string> {"kept folder/inside.txt", "report.txt"}));
    EXPECT_EQ(fileText(outside), "not a copy");

    // Once released, the copy goes too.
    ASSERT_TRUE(releaseFile(*manager, *idOf(*report), *applicationContext().currentUserName()));
    // Just report.txt is left to delete now that its watch has ended; the folder is kept on this
    // pass too.
    EXPECT_EQ(clearLocalCopies(), 1u);
    EXPECT_EQ(filesBelow(copies()), std::vector<std::string> {"kept folder/inside.txt"});
}

// A local copies folder that is a link is not followed.
TEST_F(StoredFilesTest, ClearingLocalCopiesFollowsNoLinkedFolder)
{
    const std::filesystem::path target = std::filesystem::path(homeFolder.path->utf8()) / "precious";
    std::filesystem::create_directories(target);
    std::ofstream(target / "thesis.tex") << "years of work";
    // The parent alone is created, because the link itself takes the name of the copies folder and
    // could not be made if that already existed.
    std::filesystem::create_directories(copies().parent_path());
    std::filesystem::create_directory_symlink(target, copies());
    // The folder behind the link holds a file, so a count of 0 shows that the link was not
    // followed and not that there was nothing to find.
    EXPECT_EQ(clearLocalCopies(), 0u);
    EXPECT_EQ(fileText(target / "thesis.tex"), "years of work");
}

TEST_F(CheckedOutFilesTest, AFileAnotherUserHoldsOpensAsAReadOnlyCopy)
{
    auto plan = serviceFile("plan.txt", "the plan");
    // The other user's check-out is made directly through the client, by passing a user name, so
    // no second login is needed.
    ASSERT_TRUE(manager->acquireContentsWithFileId(*idOf(*plan), *text("anna")));
    // The question (51) gets its default answer "Yes" here, where nobody is asked.
    EXPECT_TRUE(openFile(*manager, *plan));
    EXPECT_EQ(fileText(copies() / "plan.txt"), "the plan");
    // openFile returned true although no watch was set: the result alone does not tell an editable
    // check-out from a read-only copy.
    EXPECT_FALSE(isWatchingFile(*manager, *idOf(*plan))) << "a read-only copy is not watched";
}

} // namespace

namespace {

// The two questions of a file another user holds: a read-only copy (51), else, for a super user
// only, the other check-out released (52). Answers in order, noting the questions.
class FileInUseAnswers {
public:
    explicit FileInUseAnswers(std::vector<SRAlertPanel::Answer> answers) : answers_(std::move(answers))
    {
        // Once the list is used up, further questions get the default answer, so an extra question
        // does not stop the test but shows in the count. The step holds the address of this
        // object, hence its removal in the destructor.
        SRAlertPanel::setAskStep([this](const String&, const String& message, const String&, const String&) {
            questions.push_back(message.utf8());
            const SRAlertPanel::Answer answer = answers_.empty() ? SRAlertPanel::Answer::DefaultButton : answers_.front();
            if (!answers_.empty())
                answers_.erase(answers_.begin());
            return answer;
        });
    }
    ~FileInUseAnswers() { SRAlertPanel::setAskStep(nullptr); }
    std::vector<std::string> questions;

private:
    std::vector<SRAlertPanel::Answer> answers_;
};

TEST_F(CheckedOutFilesTest, OnlyASuperUserMayReleaseAnotherUsersCheckOut)
{
    auto plan = serviceFile("plan.txt", "the plan");
    ASSERT_TRUE(manager->acquireContentsWithFileId(*idOf(*plan), *text("anna")));
    ASSERT_TRUE(applicationContext().isSuperUser(*applicationContext().currentUserName()));
    {
        // "No" to the copy, "No" (the default) to the release.
        FileInUseAnswers answers({SRAlertPanel::Answer::AlternateButton, SRAlertPanel::Answer::DefaultButton});
        // The buttons mean different things in the two questions. The default says yes to the
        // read-only copy but no to the release, so alternate followed by default declines both,
        // and the file stays with its holder.
        EXPECT_FALSE(openFile(*manager, *plan));
        ASSERT_EQ(answers.questions.size(), 2u);
        EXPECT_NE(answers.questions[1].find("It was checked out on "), std::string::npos) << answers.questions[1];
        EXPECT_FALSE(isWatchingFile(*manager, *idOf(*plan)));
    }
    {
        // Alternate twice declines the copy and agrees to the release. The scope of the block
        // before has ended, so its destructor cannot remove the step installed here.
        FileInUseAnswers answers({SRAlertPanel::Answer::AlternateButton, SRAlertPanel::Answer::AlternateButton});
        EXPECT_TRUE(openFile(*manager, *plan)) << "released and checked out again";
        EXPECT_EQ(answers.questions.size(), 2u);
        EXPECT_TRUE(isWatchingFile(*manager, *idOf(*plan))) << "now this user's check-out";
    }

    // A plain user is not asked to release it.
    ASSERT_TRUE(manager->releasePathWithFileId(*idOf(*plan)));
    ASSERT_TRUE(manager->acquireContentsWithFileId(*idOf(*plan), *text("anna")));
    Ref<OVDatabaseConnection> bert = logOnAs("bert");
    ASSERT_TRUE(bert);
    OVEditingContext& bertsContext = *bert->editingContext();
    ASSERT_FALSE(bertsContext.isSuperUser(*bertsContext.currentUserName()));
    // openFile takes no user name, so the file is fetched through the second user's own context
    // and that object is the one opened.
    Ref<OVObject> bertsPlan = bertsContext.objectForObjectID(*plan->objectID());
    ASSERT_TRUE(bertsPlan);
    // The second answer would release the check-out if the question came. That just one question
    // is counted shows it was not put to a plain user.
    FileInUseAnswers answers({SRAlertPanel::Answer::AlternateButton, SRAlertPanel::Answer::AlternateButton});
    EXPECT_FALSE(openFile(*manager, *bertsPlan));
    EXPECT_EQ(answers.questions.size(), 1u) << "only the copy was offered";
}

TEST_F(CheckedOutFilesTest, AChangeTheServiceCouldNotTakeIsSentAgainLater)
{
    auto report = serviceFile("report.txt", "first draft");
    ASSERT_TRUE(openFile(*manager, *report));
    std::ofstream(copies() / "report.txt", std::ios::trunc) << "second draft";
    service.stop();
    // Checked twice while the service is down: the first failure must neither count the change as
    // sent nor end the watch, and the second must find the same state.
    checkForChanges(*manager, *idOf(*report));
    checkForChanges(*manager, *idOf(*report));
    EXPECT_TRUE(isWatchingFile(*manager, *idOf(*report))) << "a failed send keeps the watch";
    service.restart();
    ASSERT_NE(service.port(), 0);
    // The same client is used as before the stop, and the copy is not touched again. What arrives
    // is therefore the change that failed earlier.
    checkForChanges(*manager, *idOf(*report));
    EXPECT_EQ(textOfData(manager->getContentsWithFileId(*idOf(*report), *applicationContext().currentUserName())), "second draft")
        << "sent once the service answers again";
}

} // namespace

namespace {

// The store modes of a check-out with the service: a mapped store opens the service's own item, a
// remote store with cached copies brings the cached copy up to date when the store's is newer.
TEST_F(CheckedOutFilesTest, TheStoreModesDecideWhichCopyOpens)
{
    // Here the extension is set as a value of its own instead of coming from a file name. The
    // store name must still be the primary key plus ".txt", which the assertion below confirms
    // before anything is written under it.
    auto plan = insertObject("Contacts_File", "plan");
    plan->takeValueForKey(text("txt").get(), &"extension"_key);
    save();
    const std::string item = std::to_string(plan->objectID()->primaryKey()) + ".txt";
    ASSERT_EQ(textOfValue(plan->valueForKey("externalName"_key).get()), item);
    ASSERT_TRUE(manager->writeContents(*dataOfText("the plan"), *text(item.c_str())));
    const std::string user = applicationContext().currentUserName()->utf8();
    // Gives an empty string when nothing was launched, so a comparison fails cleanly instead of
    // reading the end of an empty vector.
    auto openedPath = [this] { return launcher.calls.empty() ? std::string() : launcher.calls.back().second.back(); };
    {
        // The folder the service keeps its files in.
        std::string files;
        // The folder is found by searching for the item, so the test does not depend on how the
        // service arranges its files.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(service.folder()))
            if (entry.path().filename() == item)
                files = entry.path().parent_path().string();
        ASSERT_FALSE(files.empty());
        ScopedUserDefault mapped {"BlobService_ROOT", text(files.c_str())};
        ScopedUserDefault storage {"BlobService_STORAGE", "NFS"_s};
        ASSERT_TRUE(openFile(*manager, *plan));
        EXPECT_EQ(openedPath(), files + "/" + item) << "edited inside the store";
        EXPECT_EQ(fileText(openedPath()), "the plan");
        // The program edits the store's own item, so there is no second copy whose changes would
        // have to be sent.
        EXPECT_FALSE(isWatchingFile(*manager, *idOf(*plan))) << "nothing to write back";
        // Released before the next mode is tried, so that the cached cases start with a new
        // check-out. The mapped settings end with this block.
        ASSERT_TRUE(releaseFile(*manager, *idOf(*plan), *text(user.c_str())));
    }
    ScratchFolder cache;
    ScopedUserDefault cached {"BlobService_ROOT", cache.path};
    ScopedUserDefault storage {"BlobService_STORAGE", "Cached"_s};
    const std::filesystem::path copy = std::filesystem::path(cache.path->utf8()) / item;
    struct Case {
        const char* what;
        std::optional<std::string> cachedBefore;
        std::chrono::hours age;
        std::string opened;
    };
    // The first case needs an empty cache, so it has to stay first: it leaves a copy behind, which
    // the later ones overwrite.
    const Case cases[] = {
        {"no cached copy: fetched", std::nullopt, std::chrono::hours(0), "the plan"},
        {"an older cached copy: fetched again", "stale", std::chrono::hours(1), "the plan"},
        {"a newer cached copy: kept", "edited here", std::chrono::hours(-1), "edited here"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        if (each.cachedBefore) {
            std::ofstream(copy, std::ios::trunc) << *each.cachedBefore;
            // Set after the stream has closed, since writing would renew the time. The age is
            // subtracted from now: 1 hour puts the copy before the service's item, and -1 hour
            // puts it an hour into the future, so it counts as newer and is kept.
            std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now() - each.age);
        }
        ASSERT_TRUE(openFile(*manager, *plan));
        EXPECT_EQ(openedPath(), copy.string());
        EXPECT_EQ(fileText(copy), each.opened);
        EXPECT_TRUE(isWatchingFile(*manager, *idOf(*plan)));
        // Without the release the next case would open a file that is already checked out, and its
        // watch might be the old one.
        ASSERT_TRUE(releaseFile(*manager, *idOf(*plan), *text(user.c_str())));
    }
}

// A file the store cannot date opens only through the store's own answer; a cached copy that
// cannot be brought up to date is told (59) and not opened.
TEST_F(CheckedOutFilesTest, ACachedCopyOpensOnlyWhenItsAgeIsKnownAndItCouldBeWritten)
{
    ScratchFolder cache;
    ScopedUserDefault cached {"BlobService_ROOT", cache.path};
    ScopedUserDefault storage {"BlobService_STORAGE", "Cached"_s};
    // The object exists, but nothing was sent to the service for it, so the store has no time to
    // compare with.
    auto draft = storedFile("draft.txt", nullptr);
    const std::filesystem::path copy = std::filesystem::path(cache.path->utf8()) / textOfValue(draft->valueForKey("externalName"_key).get());
    ASSERT_FALSE(manager->modificationTimestampForFileWithFileId(*idOf(*draft))) << "the service does not hold it";
    const unsigned long beeps = Application::beepCount();
    EXPECT_FALSE(openFile(*manager, *draft));
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "neither time known";
    EXPECT_TRUE(launcher.calls.empty());

    // Now the cached copy has a time but the store still has none. Its age cannot be judged, so it
    // is not opened, and this refusal comes without a further beep.
    std::ofstream(copy) << "kept here";
    EXPECT_FALSE(openFile(*manager, *draft)) << "the store's time unknown: the store, which does not hold it, gives no path";
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(fileText(copy), "kept here") << "the cached copy left as it is";
    EXPECT_FALSE(isWatchingFile(*manager, *idOf(*draft)));

    auto plan = serviceFile("plan.txt", "the plan");
    const std::filesystem::path planCopy = std::filesystem::path(cache.path->utf8()) / textOfValue(plan->valueForKey("externalName"_key).get());
    // A folder in the place of the copy makes writing the file fail. It is dated an hour back so
    // that the store's item is newer and the fetch is really tried; a newer one would be left
    // alone.
    std::filesystem::create_directory(planCopy);
    std::filesystem::last_write_time(planCopy, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ToldMessages messages;
    // Counted before the call, so the check shows that this attempt launched nothing, whatever was
    // recorded earlier.
    const size_t launched = launcher.calls.size();
    EXPECT_FALSE(openFile(*manager, *plan));
    EXPECT_EQ(messages.told, std::vector<std::string> {"The cached copy " + planCopy.string() + " cannot be written."});
    EXPECT_EQ(launcher.calls.size(), launched);
    EXPECT_FALSE(isWatchingFile(*manager, *idOf(*plan)));
}

} // namespace
