// Embedded databases on the program's own SQLite file: the cache files in the home folder, a
// database brought up in a new record, its schema taken over by a clone, its rows opened and saved
// back into the record, and the forms that list, make and open them.

#include "Baserik/RemoteMessaging/SRConnection.h"
#include "Baserik/RemoteMessaging/SRProtocol.h"
#include "Baserik/RemoteMessaging/SRProxy.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Docuvane/Desktop/CreateCodingProjectController.h"
#include "Docuvane/Desktop/SDMCodingProjectControllers.h"
#include "Docuvane/Desktop/SDMDocumentScrollView.h"
#include "Docuvane/Desktop/SDMDocumentTextView.h"
#include "Docuvane/Desktop/SDMImbeddedDatabaseControllers.h"
#include "Docuvane/Desktop/SDMImbeddedDatabaseManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Model/OVModel.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/DatabaseWindows/SRDatabaseController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/ModelEditor/ModelEditorController.h"
#include "Quarivo/tests/PanelsTestSupport.h"
#include "Tessarine/tests/ControllerTestSupport.h"
#include "Tessarine/tests/TessarineTestSupport.h"
#include "Tessarine/tests/TitlePanelAnswers.h"

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A class model of one class "Part" with a name, as the meta controller stores class models.
constexpr const char* partsModel = "({name = Part; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});})";

// Appended to assertion messages, so that a failure shows what the program logged on the way.
std::string loggedLines(const LogCapture& log)
{
    std::string all;
    for (const auto& line : log.lines)
        all += line + "\n";
    return all;
}

// Copies by length, so the zero bytes of an SQLite file survive. A file that can't be read gives
// the same empty string as an empty one.
std::string fileText(const std::string& path)
{
    Ref<Data> bytes = FileManager::defaultManager().contentsAtPath(*String::withUTF8(path));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->bytes()), bytes->length()) : std::string();
}

// Follows an embedded database between three places: the dbcontents of its record, a cache file in
// the home folder, and the program's own SQLite file in which the record is saved. The manager
// writes the cache file from the record, and after a save in the embedded database reads that file
// back into the record. The helpers look at both ends, contentsOf and partsIn at the record in
// memory and storedContentsOf at the row on disk, so a test can tell a changed record from a saved
// one. Tests with forms queue their panel and alert answers before the call that asks for them.
class ImbeddedDatabaseTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        collectMessages();
        context = controller->editingContext();
        ASSERT_TRUE(context);
    }

    // Saves the whole context, so changes pending on other records are written along with the new
    // one.
    Ref<OVObject> savedRecord(const char* entityName, const char* name)
    {
        Ref<OVObject> record = context->createObjectForEntity(context->entityNamed(*text(entityName), true).get());
        EXPECT_TRUE(record && context->insertObject(*record));
        record->takeValueForKey(text(name).get(), *text("name"));
        context->saveChanges();
        return record;
    }

    // A master holding a database brought up with the class model "Part".
    Ref<OVObject> masterWithParts(const char* name)
    {
        Ref<OVObject> master = savedRecord("SDM_ImbeddedDatabaseMaster", name);
        // The database has to exist before a class model can be written to it. Writing the model
        // then creates the table "Part", which is why partsIn gives 0 and not -1 for this record.
        EXPECT_TRUE(manager().connectionDictionaryBringingUp(master.get()));
        auto model = PropertyList::propertyListFromString(*text(partsModel));
        EXPECT_TRUE(manager().writeOrvantaDictionaryForImbeddedDatabase(*Dictionary::withEntries({{text("obmodel"), model}}), master.get()));
        return master;
    }

    // A master named in the input panel of the list form's Add, its viewer shown and saved there; nil
    // when no viewer came.
    SDMImbeddedDatabaseMasterController* addedMaster(SDMImbeddedDatabasesController& databases, const char* name)
    {
        // The answer waits in the queue before add() runs the panel. The viewer is then found by
        // its window title, which is the name typed.
        answerTitlePanel(windowAnswers, name);
        databases.add();
        if (!runUntil([name] { return visibleWindowTitled(name) != nullptr; }))
            return nullptr;
        auto* viewer = as<FBMarkupController>(visibleWindowTitled(name)->delegate());
        // Sent to the viewer by selector with a nil sender, as a menu item or button would reach
        // it; after it the master is in the program's file.
        viewer->perform(Selector("save:"), {Ref<Object>()});
        return as<SDMImbeddedDatabaseMasterController>(viewer->filesOwner());
    }

    static SDMImbeddedDatabaseManager& manager() { return SDMImbeddedDatabaseManager::sharedManager(); }

    static std::string cachePath(OVObject& record) { return SDMImbeddedDatabaseManager::dbPathForImbeddedDatabase(&record)->utf8(); }

    // Returns a plain pointer into the record. A test that compares before and after wraps it in a
    // Ref, as the record may let go of the old data when it takes new.
    static Data* contentsOf(OVObject& record) { return as<Data>(record.valueForKey(*text("dbcontents")).get()); }

    // Lower-case digits, to match the lower(hex(...)) that storedContentsOf selects: the byte 0x5a
    // has the high half 5 and the low half 10, which gives "5a".
    static std::string hexOf(const Data& bytes)
    {
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        for (size_t index = 0; index < bytes.length(); ++index) {
            const auto byte = static_cast<const unsigned char*>(bytes.bytes())[index];
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        return hex;
    }

    // Keeps the permission bits alone. A missing file gives 0, so a comparison with 0600 or 0700
    // also shows that the path exists.
    static unsigned modeOf(const std::string& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    // The first column of the query's first row in the database the record holds, read with
    // SQLite from a copy of its contents: "(no database)" without contents, "(none)" without a
    // row or when the query fails, "(null)" for no value.
    std::string firstValueIn(OVObject& record, const char* sql)
    {
        Data* contents = contentsOf(record);
        if (!contents)
            return "(no database)";
        // SQLite is given a copy so that this look into the database can't touch the cache file
        // under test. The name is fixed, so each call overwrites the copy of the one before.
        std::string copy = (folder / "copy.sqlite")->utf8();
        contents->writeToFile(*String::withUTF8(copy), false);
        sqlite3* database = nullptr;
        std::string value = "(none)";
        if (sqlite3_open_v2(copy.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            // A query on a table that doesn't exist already fails in the prepare step, so "(none)"
            // stands both for a missing table and for a result without rows.
            if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* column = sqlite3_column_text(statement, 0);
                // The text belongs to the statement, so it is copied into the string before the
                // statement is finalized.
                value = column ? reinterpret_cast<const char*>(column) : "(null)";
            }
            // Both this and the close below accept a null pointer, and SQLite wants a handle
            // closed even when opening it failed, so neither depends on what succeeded above.
            sqlite3_finalize(statement);
        }
        sqlite3_close(database);
        return value;
    }

    // The rows of the class model's entity "Part" in the database the record holds; -1 when it
    // holds no such table.
    long long partsIn(OVObject& record)
    {
        const std::string count = firstValueIn(record, "SELECT count(*) FROM Part");
        // The text has to be digits throughout: "0" becomes 0 and "12" becomes 12, while "(none)"
        // and "(no database)" give -1 instead of an exception from stoll.
        return count.find_first_not_of("0123456789") == std::string::npos && !count.empty() ? std::stoll(count) : -1;
    }

    // The stored contents of the embedded database of that name in the program's SQLite file, in
    // hexadecimal digits; "(none)" without such a row.
    std::string storedContentsOf(const char* name) const
    {
        // Masters and other embedded databases are stored in different tables, so both are tried
        // in turn. A table is named "C" and its class number, a column "A" and its property
        // number; with class 7 and name property 12 the row is looked up in C7 by A12.
        for (const char* identification : {"SDM.ImbeddedDatabase", "SDM.ImbeddedDatabaseMaster"}) {
            const std::string table = "C" + textInFile(std::string("SELECT TXCLASSID FROM TXCLASS WHERE IDENTIFICATION = '") + identification + "'");
            const std::string nameColumn = "A" + textInFile("SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'SDM.ImbeddedDatabase.name'");
            const std::string contentsColumn = "A" + textInFile("SELECT TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = 'SDM.ImbeddedDatabase.dbcontents'");
            // The name is put into the statement as it stands, so names used with this helper must
            // not contain a single quote.
            const std::string stored = textInFile("SELECT lower(hex(" + contentsColumn + ")) FROM " + table + " WHERE " + nameColumn + " = '" + name + "'");
            // A class without an entry yields the table name "C(none)", which is no table, so the
            // loop goes on to the other class.
            if (stored != "(none)" && table != "C(none)")
                return stored;
        }
        return "(none)";
    }

    OVEditingContext* context = nullptr;
};

} // namespace

TEST_F(ImbeddedDatabaseTest, TheCacheFileIsPrivateAndCarriesThePrimaryKey)
{
    Ref<OVObject> record = savedRecord("SDM_ImbeddedDatabaseMaster", "Parts");
    const std::string path = cachePath(*record);
    const std::string folderPath = folder.path->utf8() + "/Library/SQLite/Cache";
    EXPECT_EQ(path, folderPath + "/ImbeddedDatabase_" + textOfValue(record->primaryKey().get()) + ".slb");
    EXPECT_EQ(modeOf(folderPath), 0700u);

    // Compared after the database was brought up: neither the two refusals nor the opening may
    // beep.
    const unsigned long beeps = Application::beepCount();
    EXPECT_FALSE(manager().writeFileSystemDatabaseForImbeddedDatabase(record.get())) << "no contents, no file";
    EXPECT_FALSE(manager().readAndSaveFileSystemDatabaseForImbeddedDatabase(record.get())) << "no file kept";
    // The refused calls must not leave an empty file behind, which a later call could take for a
    // database.
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*String::withUTF8(path)));

    // This one call creates the cache file, reads it back into the record's dbcontents and saves
    // the record; the checks below take these steps one after the other.
    Ref<MutableDictionary> opened = manager().connectionDictionaryBringingUp(record.get());
    ASSERT_TRUE(opened) << loggedLines(log);
    EXPECT_EQ(textOfValue(opened->objectForKey("pathToDatabase")), path);
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_TRUE(contentsOf(*record));
    // Byte for byte, so the record holds the file as it is on disk and not an earlier state of it.
    EXPECT_TRUE(contentsOf(*record)->isEqual(FileManager::defaultManager().contentsAtPath(*String::withUTF8(path)).get())) << "read back";
    EXPECT_FALSE(context->hasChanges()) << "and saved";
    EXPECT_EQ(Application::beepCount(), beeps);

    manager().closeAndRemoveFileSystemDatabaseForImbeddedDatabase(record.get());
    // Closing makes the record forget its path, although the file itself is left in the folder.
    EXPECT_FALSE(record->iVarObjectForKey(*text("tempDatabasePath")));
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*String::withUTF8(path))) << "the file stays";
    // The call answers with the path it wrote, or nil as in the refusal above, so comparing the
    // text checks both.
    EXPECT_EQ(textOfValue(manager().writeFileSystemDatabaseForImbeddedDatabase(record.get()).get()), path) << "written again from the record";
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(ImbeddedDatabaseTest, TheOpenedDatabaseIsSavedBackIntoItsRecord)
{
    Ref<OVObject> master = masterWithParts("Parts");
    ASSERT_EQ(partsIn(*master), 0) << "the schema came with the class model";

    // A manager of its own for this record, apart from the shared one. It brings a second editing
    // context: "parts" holds the rows inside the embedded database, while "context" holds the
    // record that carries the database.
    auto opened = make<SDMImbeddedDatabaseManager>();
    ASSERT_TRUE(opened->initWithImbeddedDatabase(*master)) << loggedLines(log);
    EXPECT_EQ(opened->imbeddedDatabase().get(), master.get());
    OVEditingContext* parts = opened->imbeddedDatabaseContext();
    ASSERT_TRUE(parts && parts->model()->entityNamed(*text("Part")));
    Ref<OVObject> part = parts->createObjectForEntity(parts->entityNamed(*text("Part"), true).get());
    ASSERT_TRUE(part && parts->insertObject(*part));
    part->takeValueForKey(text("Bolt").get(), *text("name"));
    // One save runs through all the places: the row goes into the cache file, the file into the
    // record, and the record into the program's file. The checks below follow that order.
    parts->saveChanges();
    EXPECT_EQ(partsIn(*master), 1) << "the save was read back into the record";
    EXPECT_FALSE(context->hasChanges()) << "and the record saved";
    EXPECT_EQ(storedContentsOf("Parts"), hexOf(*contentsOf(*master))) << "saved in the program's file";

    // With other unsaved changes in the program's context the record takes the file, unsaved.
    Ref<OVObject> other = savedRecord("SDM_ImbeddedDatabaseMaster", "Other");
    // Leaves a change pending in the program's context. Saving the record now would write this
    // change too, so the read-back has to stop at the record.
    other->takeValueForKey(text("Changed").get(), *text("name"));
    // This part gets no name, which the class model allows with allowsNull = 1.
    part = parts->createObjectForEntity(parts->entityNamed(*text("Part"), true).get());
    ASSERT_TRUE(part && parts->insertObject(*part));
    parts->saveChanges();
    EXPECT_EQ(partsIn(*master), 2);
    EXPECT_TRUE(context->hasChanges()) << "stored, not saved";
}

TEST_F(ImbeddedDatabaseTest, OnlyAnSQLiteFileWithinTheLimitIsReadBack)
{
    Ref<OVObject> master = masterWithParts("Parts");
    // Holds the old bytes on its own, so that the comparison still has them if the record were
    // given others.
    Ref<Data> before = Ref<Data>(contentsOf(*master));
    const Ref<String> path = text(cachePath(*master).c_str());
    struct Case {
        const char* name;
        std::string bytes;
        long long limit;
    };
    // Each case fails for one reason. The first has no SQLite header. The second begins with the
    // 16 header bytes, the closing zero included, and is as long as the real database, so only the
    // limit of 64 bytes can refuse it. A limit of 0 means that the case sets none.
    const Case refused[] = {
        {"other bytes", "not a database at all, but long enough", 0},
        {"an SQLite header beyond the limit", std::string(before->length(), 'x').replace(0, 16, std::string("SQLite format 3\0", 16)), 64},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Data::withBytes(c.bytes.data(), c.bytes.size())->writeToFile(*path, true));
        // The optional lets a case run without a limit of its own, and it ends with each turn of
        // the loop.
        std::optional<ScopedUserDefault> limit;
        if (c.limit)
            limit.emplace(SDMImbeddedDatabaseSizeLimitKey, Number::numberWithLongLong(c.limit));
        // Gives false although the file exists, unlike the refusal for a missing file, and must
        // leave the record as it was.
        EXPECT_FALSE(manager().readAndSaveFileSystemDatabaseForImbeddedDatabase(master.get()));
        EXPECT_TRUE(contentsOf(*master)->isEqual(before.get())) << "nothing changed";
    }
}

TEST_F(ImbeddedDatabaseTest, OnlyAMissingCacheFileOfARecordIsWrittenAgain)
{
    Ref<OVObject> master = masterWithParts("Parts");
    const std::string path = cachePath(*master);
    const std::string key = textOfValue(master->primaryKey().get());
    // With the file gone, its return shows that a call has written it.
    ASSERT_TRUE(FileManager::defaultManager().removeItemAtPath(*String::withUTF8(path)));
    const Selector secure("secureExistenceOfImbeddedDatabaseFileSystemRepresentationForPathToDatabase:");
    // The method is the record's own and takes a path, but the path is used to recognise the
    // record, not as the place to write to.
    ASSERT_TRUE(master->respondsToSelector(secure));
    // Each path breaks a different rule: another folder, a number that is 1 only when cut to 32
    // bits (4294967297 is 4294967296 + 1), a letter after the number, another prefix, another
    // ending, and no number at all.
    const char* ignored[] = {"/tmp/ImbeddedDatabase_1.slb", "/x/SQLite/ImbeddedDatabase_4294967297.slb", "/x/SQLite/ImbeddedDatabase_1x.slb",
        "/x/SQLite/Database_1.slb", "/x/SQLite/ImbeddedDatabase_1.sqlite", "/x/SQLite/ImbeddedDatabase_.slb"};
    const std::string ownName = "/ImbeddedDatabase_" + key + ".slb";
    // The first path carries this record's own number but lies in no SQLite folder; the last is
    // well formed but carries the number of another record. Neither may bring the file back.
    for (const std::string pathGiven : {std::string("/tmp") + ownName, std::string(ignored[1]), std::string(ignored[2]), std::string(ignored[3]),
             std::string(ignored[4]), std::string(ignored[5]), std::string("/x/SQLite/ImbeddedDatabase_999999.slb")}) {
        SCOPED_TRACE(pathGiven);
        master->perform(secure, {text(pathGiven.c_str())});
        EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*String::withUTF8(path)));
    }
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*text("/tmp/ImbeddedDatabase_1.slb")));
    // Folder, prefix, number and ending are all as expected here, though the folder doesn't exist.
    // The file appears at the record's own path and not at the one given.
    master->perform(secure, {text(("/elsewhere/SQLite/Cache" + ownName).c_str())});
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*String::withUTF8(path))) << "written to the record's own cache path";
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*text(("/elsewhere/SQLite/Cache" + ownName).c_str())));
}

TEST_F(ImbeddedDatabaseTest, ACacheFileHoldingTheDatabaseStaysAndAnyOtherIsReplaced)
{
    Ref<OVObject> master = masterWithParts("Parts");
    Ref<Data> contents(contentsOf(*master));
    const std::string path = cachePath(*master);
    // Tells a file that was kept from one that was replaced: a new file put under the same name
    // has another inode, even when its bytes are equal.
    const auto inode = [&path] {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    // An exclusive-or with a value other than zero is sure to change the byte and leaves the
    // length alone, so the difference shows only when the contents are compared.
    const auto changeLastByte = [&path] {
        const int descriptor = ::open(path.c_str(), O_RDWR);
        char last = 0;
        const off_t end = ::lseek(descriptor, -1, SEEK_END);
        ASSERT_TRUE(descriptor >= 0 && ::pread(descriptor, &last, 1, end) == 1);
        last = static_cast<char>(last ^ 0x5a);
        ASSERT_EQ(::pwrite(descriptor, &last, 1, end), 1);
        ::close(descriptor);
    };
    const std::string secondName = (folder / "second-name.slb")->utf8();
    // The change is made to the cache file before the next write; kept says whether that write has
    // to leave the same file in place.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool kept;
    };
    // A file with the right bytes is kept and just gets its permissions back. The others go:
    // different bytes or a different length are not the record's database, SQLite would apply a
    // log found beside the file when opening it, and a hard link would let the same file be
    // changed under its other name.
    const Case cases[] = {
        {"the same bytes, readable by others", [&] { ::chmod(path.c_str(), 0644); }, true},
        {"the last byte another", changeLastByte, false},
        {"one byte more",
            [&] {
                const std::string longer = fileText(path) + "x";
                ASSERT_TRUE(Data::withBytes(longer.data(), longer.size())->writeToFile(*text(path.c_str()), false));
            },
            false},
        {"a write-ahead log beside it", [&] { ASSERT_TRUE(text("frames")->writeToFile(*text((path + "-wal").c_str()), false, StringEncoding::UTF8)); },
            false},
        {"a second name", [&] { ASSERT_EQ(::link(path.c_str(), secondName.c_str()), 0); }, false},
    };
    // Every case starts from a correct file: this write provides the first, and the write inside
    // the loop restores it for the case that follows.
    ASSERT_TRUE(manager().writeFileSystemDatabaseForImbeddedDatabase(master.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the change and compared after the write, so the inode covers both steps.
        const auto before = inode();
        c.change();
        EXPECT_EQ(textOfValue(manager().writeFileSystemDatabaseForImbeddedDatabase(master.get()).get()), path);
        EXPECT_EQ(inode() == before, c.kept);
        EXPECT_EQ(modeOf(path), 0600u);
        // Holds whether the file was kept or replaced: after the write its bytes are the record's.
        EXPECT_TRUE(contents->isEqual(FileManager::defaultManager().contentsAtPath(*text(path.c_str())).get()));
        ::unlink((path + "-wal").c_str());
    }
    // Replacing the cache file takes away one name only; the linked file is still reachable under
    // the other.
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*text(secondName.c_str()))) << "the other name stays";
}

TEST_F(ImbeddedDatabaseTest, AMasterAndItsCloneAreMadeInTheFormsAndTheCloneTakesOverTheSchema)
{
    auto* list = openMenuForm("Demo", "Texts and Imbedded Databases", "SDM-IMBEDDED-DATABASES");
    ASSERT_TRUE(list);
    auto* databases = as<SDMImbeddedDatabasesController>(list->filesOwner());
    ASSERT_TRUE(databases);
    // A null answer cancels the panel. The list is still empty at this point, so a count of 0
    // shows that no record was made.
    answerTitlePanel(windowAnswers, nullptr);
    databases->add();
    EXPECT_EQ(databases->imbeddedDatabaseDisplayGroup()->displayedObjects().count(), 0u) << "Cancel makes none";
    auto* masterController = addedMaster(*databases, "Parts");
    ASSERT_TRUE(masterController);
    auto* masterForm = as<FBMarkupController>(visibleWindowTitled("Parts")->delegate());
    EXPECT_NE(storedContentsOf("Parts"), "(none)");

    // The master's database, brought up and given the class model "Part".
    auto* master = masterController->selectedImbeddedDatabase();
    ASSERT_TRUE(master);
    // Asking for the database controller brings the master's database up, which has to come before
    // a class model is written to it.
    ASSERT_TRUE(masterController->databaseController()) << loggedLines(log);
    ASSERT_TRUE(manager().writeOrvantaDictionaryForImbeddedDatabase(
        *Dictionary::withEntries({{text("obmodel"), PropertyList::propertyListFromString(*text(partsModel))}}), master));

    answerTitlePanel(windowAnswers, "Parts copy");
    // The clone's title comes from the panel answer queued above, and its viewer is found by that
    // title.
    masterController->createClone();
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Parts copy") != nullptr; }));
    auto* cloneForm = as<FBMarkupController>(visibleWindowTitled("Parts copy")->delegate());
    auto* cloneController = as<SDMImbeddedDatabaseCloneController>(cloneForm->filesOwner());
    ASSERT_TRUE(cloneController) << "a clone opens in the clone's viewer";
    // The clone was made from the master's form, so saving there is what puts it into the
    // program's file.
    masterForm->perform(Selector("save:"), {Ref<Object>()});
    EXPECT_NE(storedContentsOf("Parts copy"), "(none)");
    auto* clone = cloneController->selectedImbeddedDatabase();
    ASSERT_TRUE(clone);
    ASSERT_TRUE(cloneController->databaseController()) << "the clone's own database, empty";
    // A database without the table "Part" gives -1, an empty table 0. The change from -1 here to 0
    // after updateSchema shows that the schema has arrived while no rows came with it.
    EXPECT_EQ(partsIn(*clone), -1);

    cloneController->updateSchema();
    EXPECT_EQ(partsIn(*clone), 0) << "the master's schema came into the clone's file" << loggedLines(log);
    // Saved again before the comparison, so that the row on disk and the record in memory are both
    // taken after the schema change.
    masterForm->perform(Selector("save:"), {Ref<Object>()});
    EXPECT_EQ(storedContentsOf("Parts copy"), hexOf(*contentsOf(*clone)));
}

TEST_F(ImbeddedDatabaseTest, ACodeProjectMadeInTheMastersViewerOpensItsInspector)
{
    auto* list = openMenuForm("Demo", "Texts and Imbedded Databases", "SDM-IMBEDDED-DATABASES");
    ASSERT_TRUE(list);
    auto* masterController = addedMaster(*as<SDMImbeddedDatabasesController>(list->filesOwner()), "Parts");
    ASSERT_TRUE(masterController);
    CreateCodingProjectController& dialog = CreateCodingProjectController::controller();
    // The dialog runs inside createCodingProject, so the press on OK has to be queued first. It
    // finds the button in the shared dialog controller's own window.
    windowAnswers.push_back([&dialog](Window&) { buttonTitled(*dialog.mainWin()->contentView(), "OK")->performClick(nullptr); });
    const unsigned long beeps = Application::beepCount();
    masterController->createCodingProject();
    EXPECT_TRUE(windowAnswers.empty()) << "the dialog was run";
    EXPECT_EQ(Application::beepCount(), beeps) << loggedLines(log);
    // The inspector is recognised by the class of its form's owner, since its window title is not
    // relied on here.
    const auto inspectorShown = [] {
        for (const Ref<Window>& shown : Application::sharedApplication().windows()) {
            auto* viewer = shown->isVisible() ? as<FBMarkupController>(shown->delegate()) : nullptr;
            if (viewer && as<SDMCodingProjectInspectorController>(viewer->filesOwner()))
                return true;
        }
        return false;
    };
    // The window may appear some events after the dialog has closed, so it is waited for.
    EXPECT_TRUE(runUntil(inspectorShown)) << loggedLines(log);
}

TEST_F(ImbeddedDatabaseTest, AnUpdatedSchemaOfAnEarlierDatabaseIsConfirmedFirst)
{
    Ref<OVObject> master = masterWithParts("Parts");
    Ref<OVObject> clone = savedRecord("SDM_ImbeddedDatabase", "Parts copy");
    // The clone gets a database of its own but no class model, so the table "Part" is still
    // missing when the schema is written later.
    ASSERT_TRUE(manager().connectionDictionaryBringingUp(clone.get()));
    // Ties the clone to its master under the master's "clones"; it is saved below so that the tie
    // is still there after the restart.
    master->addObjectToBothSidesOfRelationshipWithKey(clone.get(), *text("clones"));
    context->saveChanges();
    // Only the schema changes of a database made before this start are asked for.
    quit();
    // Quitting and launching again makes both databases older than the running program, the
    // condition for being asked.
    launch();
    // The context fetched in SetUp belonged to the program that has quit, so it is replaced before
    // anything else uses it.
    context = controller->editingContext();
    ASSERT_TRUE(context);
    // The old record objects now serve only for their IDs; the records worked on from here are
    // fetched anew through the new context.
    Ref<OVObject> storedMaster = context->objectForObjectID(*master->objectID());
    Ref<OVObject> storedClone = context->objectForObjectID(*clone->objectID());
    ASSERT_TRUE(storedMaster && storedClone);
    // Walks back from the clone to its master and on to the name, which shows that the
    // relationship was stored and not just held in memory.
    ASSERT_EQ(textOfValue(storedClone->valueForKey(*text("backTo_ImbeddedDatabaseMaster_clones.name")).get()), "Parts");
    Ref<Dictionary> masters = manager().orvantaDictionaryForImbeddedDatabase(storedMaster.get());
    ASSERT_TRUE(masters);

    // The answer is queued before the call because the alert is run inside it.
    alertButtons.push_back("Cancel");
    EXPECT_FALSE(manager().writeOrvantaDictionaryForImbeddedDatabase(*masters, storedClone.get()));
    // Exactly one alert, so the statements are confirmed together and not one by one.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("CREATE TABLE"), std::string::npos) << "the statements are shown: " << alerts[0];
    EXPECT_EQ(partsIn(*storedClone), -1) << "Cancel changed nothing";
    alertButtons.push_back("OK");
    EXPECT_TRUE(manager().writeOrvantaDictionaryForImbeddedDatabase(*masters, storedClone.get()));
    // The table exists now and is empty; after Cancel the same question gave -1.
    EXPECT_EQ(partsIn(*storedClone), 0);
    EXPECT_EQ(storedContentsOf("Parts copy"), hexOf(*contentsOf(*storedClone))) << "saved";
}

namespace {

// An editing program as a code project builds one: it writes its three arguments into a file
// beside it and adds a row to the database it was given, with SQLite.
void writeEditingProgram(const std::string& applications, const char* name)
{
    // Laid out as the manager looks for it: the folder Name.app holds an executable called Name.
    const std::string folder = applications + "/" + name + ".app";
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*String::withUTF8(folder), true));
    const std::string program = folder + "/" + name;
    // The arguments are written under a temporary name and moved to the final one as the last
    // step. A test that sees the final file can therefore count on complete arguments and on the
    // row "Nut" being in the database already.
    const std::string script = "#!/bin/sh\n"
                               "printf '%s\\n' \"$1\" \"$2\" \"$3\" > \"$0.arguments.tmp\"\n"
                               "/usr/bin/python3 -c 'import sqlite3, sys; d = sqlite3.connect(sys.argv[1]); d.execute(\"INSERT INTO Part (name) VALUES (?)\", (\"Nut\",)); d.commit()' \"$1\"\n"
                               "mv \"$0.arguments.tmp\" \"$0.arguments\"\n";
    ASSERT_TRUE(text(script.c_str())->writeToFile(*String::withUTF8(program), true, StringEncoding::UTF8));
    // The text is written as an ordinary file; without the execute permission the script could not
    // be started.
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
}

} // namespace

TEST_F(ImbeddedDatabaseTest, AnEditingProgramStartedOnTheDatabaseReportsItsSavesBack)
{
    const std::string applications = folder.path->utf8() + "/Applications";
    writeEditingProgram(applications, "Editor");
    ScopedUserDefault applicationsFolder(SDMEditingApplicationsFolderKey, text(applications.c_str()));
    // Port 0 lets the system choose a free one, so that runs beside each other don't collide. The
    // number really used is asked for after the start.
    ScopedUserDefault freePort(SDMImbeddedDatabaseFeedbackPortKey, Number::numberWithInt(0));
    Ref<OVObject> master = masterWithParts("Parts");
    // Has a database like the first record but gets no program started on it, so a report in its
    // name has to be ignored.
    Ref<OVObject> other = masterWithParts("Other");
    Ref<Data> before(contentsOf(*master));

    // Names that are no plain file names start nothing.
    const unsigned long beeps = Application::beepCount();
    // Each name would lead out of the folder, look like an option, or form no single file name: a
    // slash, a parent folder, nothing, or a line break.
    for (const char* name : {"../x", "-x", "a/b", "..", "", "a\nb"})
        EXPECT_FALSE(manager().startEditingApplication(*master, *text(name))) << name;
    EXPECT_FALSE(manager().startEditingApplication(*master, *text("Missing"))) << "no such program";
    EXPECT_EQ(Application::beepCount(), beeps) << "the manager only answers; the form beeps";

    ASSERT_TRUE(manager().startEditingApplication(*master, *text("Editor"))) << loggedLines(log);
    const int port = manager().feedbackPort();
    EXPECT_GT(port, 0);
    const std::string argumentsFile = applications + "/Editor.app/Editor.arguments";
    // Starting a shell and Python can take a while, hence the longer limit of 20 seconds.
    ASSERT_TRUE(runUntil([&] { return FileManager::defaultManager().fileExistsAtPath(*String::withUTF8(argumentsFile)); }, 20));
    const std::string identity = master->globalID()->stringRepresentation()->utf8();
    // One argument to a line, in the order database path, port, record identity; the identity is
    // what the program later sends back to say which record was saved.
    EXPECT_EQ(fileText(argumentsFile), cachePath(*master) + "\n" + std::to_string(port) + "\n" + identity + "\n");

    // The master's viewer hears the reports.
    auto* list = openMenuForm("Demo", "Texts and Imbedded Databases", "SDM-IMBEDDED-DATABASES");
    ASSERT_TRUE(list);
    // Opened after the program has added its row, but no report has come yet, so the viewer still
    // shows the contents from before.
    list->openViewerForObject(master.get(), nullptr, false);
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Parts") != nullptr; }));
    auto* masterController = as<SDMImbeddedDatabaseMasterController>(as<FBMarkupController>(visibleWindowTitled("Parts")->delegate())->filesOwner());
    ASSERT_TRUE(masterController);
    // The record as the viewer's form holds it. The read-back is watched on this object and not on
    // "master".
    OVObject* shown = masterController->selectedImbeddedDatabase();
    ASSERT_TRUE(shown);
    Ref<Data> shownBefore(contentsOf(*shown));

    // Reports for a record without a started program, or in no identity form, change nothing.
    for (const std::string& report : {other->globalID()->stringRepresentation()->utf8(), std::string("SDM_ImbeddedDatabase#1#x")})
        manager().storeDidSaveForImbeddedDatabaseID(text(report.c_str()).get());
    // Nothing to wait for, so the events are simply run for 0.2 seconds; a change that came late
    // would show by then.
    runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(contentsOf(*shown)->isEqual(shownBefore.get()));

    // The program's report, sent over the feedback port as the program would.
    std::atomic<int> clientStep {0};
    // The client needs a thread of its own: this thread has to keep running events to answer it,
    // which it does in runUntil below.
    std::thread client([port, identity, &clientStep] {
        Ref<SRConnection> connection = SRConnection::initWithPort(port, *text("127.0.0.1"));
        clientStep = connection ? 1 : -1;
        Ref<SRProxy> root = connection ? connection->rootProxy() : nullptr;
        clientStep = root ? 2 : -2;
        if (!root)
            return;
        // The proxy is told the protocol before the message is forwarded through it.
        root->setProtocolForProxy(SRProtocol::named("ImbeddedDatatbaseFeedbackProtocol"));
        root->forwardInvocation(Selector("storeDidSaveForImbeddedDatabaseID:"), {text(identity.c_str())});
        clientStep = 3;
        connection->closeClientConnection();
    });
    // Kept in a variable and not asserted at once, because leaving the test before the join would
    // destroy a running thread and end the whole process.
    const bool readBack = runUntil([&] { return !contentsOf(*shown)->isEqual(shownBefore.get()); }, 20);
    client.join();
    ASSERT_TRUE(readBack) << "client step " << clientStep.load() << loggedLines(log);
    // The record had no parts before, so the one counted is the row "Nut" that the program
    // inserted.
    EXPECT_EQ(partsIn(*shown), 1) << "the program's row came back into the record";
    EXPECT_TRUE(contentsOf(*shown)->isEqual(FileManager::defaultManager().contentsAtPath(*text(cachePath(*master).c_str())).get()));

    // A cache file replaced by other bytes is not read back.
    ASSERT_TRUE(text("other bytes")->writeToFile(*text(cachePath(*master).c_str()), true, StringEncoding::UTF8));
    Ref<Data> kept(contentsOf(*shown));
    // The same identity that was accepted above, so the refusal now is due to the file, which has
    // no SQLite header.
    manager().storeDidSaveForImbeddedDatabaseID(text(identity.c_str()).get());
    EXPECT_TRUE(contentsOf(*shown)->isEqual(kept.get()));
}

TEST_F(ImbeddedDatabaseTest, AFormMadeInTheModelEditorOfADatabaseRunsOverItsRecordsAndEachSaveReachesTheRecord)
{
    auto* list = openMenuForm("Demo", "Texts and Imbedded Databases", "SDM-IMBEDDED-DATABASES");
    ASSERT_TRUE(list);
    auto* databases = as<SDMImbeddedDatabasesController>(list->filesOwner());
    ASSERT_TRUE(databases);
    auto* masterController = addedMaster(*databases, "Formulas");
    ASSERT_TRUE(masterController);
    OVObject* master = masterController->selectedImbeddedDatabase();
    ASSERT_TRUE(master);

    // Model: the database's model editor takes a class "Identity" and the form "Identities"
    // naming the identity formula editor from a model file, and saves them.
    masterController->openModel();
    SRDatabaseController* database = masterController->databaseController();
    ASSERT_TRUE(database);
    auto* editor = as<ModelEditorController>(database->anyConnectionControllerWithKindOfClassName(*text("FBModelController")));
    ASSERT_TRUE(editor) << loggedLines(log);
    // The model comes from a fixture file; reading it only fills the editor, and saving the editor
    // below is what creates the table.
    ASSERT_TRUE(editor->readFromFile(*text(TEST_FIXTURES_DIR "/Identities.orvanta")));
    ASSERT_TRUE(editor->saveEditor()) << loggedLines(log);
    // "0" means that the table is there and empty; a missing table would give "(none)".
    EXPECT_EQ(firstValueIn(*master, "SELECT count(*) FROM Identity"), "0") << "the class's table, read back into the record" << loggedLines(log);
    EXPECT_EQ(storedContentsOf("Formulas"), hexOf(*contentsOf(*master))) << "and the record saved";
    editor->mainWin()->performClose(nullptr);
    // Waits until the database no longer counts the editor among its controllers, so the form is
    // run after the editor has gone.
    ASSERT_TRUE(runUntil([database] { return !database->anyConnectionControllerWithKindOfClassName(*text("FBModelController")); }));

    // Run: the form over the database's records; a record inserted, named and its formula typed.
    masterController->run();
    ASSERT_TRUE(runUntil([] { return visibleWindowTitled("Identities") != nullptr; })) << loggedLines(log);
    Window& form = *visibleWindowTitled("Identities");
    Button* insert = buttonIn(form, "Insert");
    ASSERT_TRUE(insert);
    insert->performClick(nullptr);
    std::vector<TextField*> fields = fieldsIn(form);
    ASSERT_EQ(fields.size(), 1u);
    // The name field is locked until a record is there to be edited, so the typing has to wait for
    // the insertion to take effect.
    ASSERT_TRUE(runUntil([&fields] { return fields[0]->isEnabled(); })) << "the new record's name can be typed";
    form.makeFirstResponder(fields[0]);
    postText(form, "Sum");
    // Tab leaves the field, which ends the editing and hands the typed name to the record.
    postKey(form, Qt::Key_Tab);
    // Posted input just waits in the queue; it has to be delivered before the focus is moved to
    // the formula.
    deliverPostedInput();
    std::vector<SDMDocumentScrollView*> scrollViews = viewsIn<SDMDocumentScrollView>(form);
    ASSERT_EQ(scrollViews.size(), 1u);
    SDMDocumentTextView& formula = scrollViews[0]->textView();
    form.makeFirstResponder(&formula);
    // Puts the cursor behind the first character, where the formula sits in the text. The Left key
    // then moves into the formula and not past it, so the typing below edits the formula and not
    // the text around it.
    formula.setSelectedRange(Range {1, 0});
    pressKey(form, Qt::Key_Left);
    ASSERT_TRUE(formula.currentFormula()) << "the new record's empty formula is entered";
    postText(form, "x+1");
    deliverPostedInput();
    buttonIn(form, "Save")->performClick(nullptr);
    EXPECT_EQ(firstValueIn(*master, "SELECT count(*) FROM Identity"), "1") << "saved in the database and read back into the record" << loggedLines(log);
    EXPECT_EQ(firstValueIn(*master, "SELECT name FROM Identity"), "Sum");
    // What is stored is the structure of the formula and not the characters typed: "x+1" becomes
    // plus applied to the identifier x and the number 1.
    EXPECT_EQ(firstValueIn(*master, "SELECT mathml FROM Identity"), "<apply><plus/><ci>x</ci><cn>1</cn></apply>");
    // The one click on Save has gone all the way: into the embedded database, from there into the
    // record, and with the record into the program's file.
    EXPECT_EQ(storedContentsOf("Formulas"), hexOf(*contentsOf(*master))) << "the record saved";
}
