// Sessions on a database file reading their model, forms and boxes from the database or from the
// model cache file in a "Cache" folder of their own, and writing them back.

#include "Appterra/Databases/FBDatabaseController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"
#include "Quarivo/CarrierForms/FBFormController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Sessions/FBSessionController.h"
#include "Quarivo/tests/FormStoreTestSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>

namespace {

// Which of the two class models the session holds: the stored one or the cached one.
std::string classModelOf(OBModel& model)
{
    // A session that merged the two models would hold both classes and must count as neither.
    if (model.numberOfClasses() != 1)
        return "other";
    return model.classWithPath(*"Customer"_s) ? "stored" : model.classWithPath(*"Cached"_s) ? "cached" : "other";
}

// The main bundle's "Cache" folder with this process's cache file, under a process name of its
// own; removed afterwards. Test processes run side by side and share the main bundle: each holds
// a lock on the folder for its test, since a test makes it unwritable and removes it.
class ScopedModelCacheFolder {
public:
    ScopedModelCacheFolder()
    {
        // The lock file lies outside the folder it guards, because that folder is made unwritable
        // and removed. O_CLOEXEC keeps the descriptor from programs started meanwhile; a copy held
        // by one of them would keep the lock after this process closed its own.
        lockDescriptor = ::open(TEST_BINARY_DIR "/model-cache-folder.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // Waits until the other process has finished its test. When the lock file cannot be
        // opened, the test runs without a lock.
        if (lockDescriptor >= 0)
            ::flock(lockDescriptor, LOCK_EX);
        // The main bundle is found from the program's name, so it is asked before the name changes.
        folder = Bundle::mainBundle().resourcePath()->stringByAppendingPathComponent(*"Cache"_s);
        // An earlier test may have removed the folder in its destructor, so it is made again each
        // time.
        FileManager::defaultManager().createDirectoryAtPath(*folder, true);
        auto arguments = ProcessInfo::processInfo().arguments();
        // The texts are copied into this object, since the destructor needs them after the
        // arguments have been replaced.
        for (const auto& argument : *arguments)
            givenArguments.push_back(static_cast<String*>(argument.get())->utf8());
        // Two running processes have different ids, so their cache files in the shared folder have
        // different names, such as SessionCache-4711 and SessionCache-4712.
        ownName = "SessionCache-" + std::to_string(::getpid());
        // The name is a member, so its characters stay valid for as long as this object lives, not
        // just during the constructor.
        const char* ownArguments[] = {ownName.c_str()};
        ProcessInfo::setArguments(1, ownArguments);
        // The cache file is named after the process, so its path is asked after the new name is
        // set. Asked earlier, it would be the path for the program's usual name.
        file = FBConnectionController::modelCacheFile();
    }
    ~ScopedModelCacheFolder()
    {
        // First of all, because no file can be removed from a folder that is read-only or
        // immutable.
        makeWritable();
        FileManager::defaultManager().removeItemAtPath(*file);
        ::rmdir(folder->utf8().c_str()); // only when no other process keeps a cache there
        std::vector<const char*> given;
        for (const auto& argument : givenArguments)
            given.push_back(argument.c_str());
        ProcessInfo::setArguments(int(given.size()), given.data());
        // Closing the descriptor gives up the lock. It comes last, so the next process finds the
        // folder writable and this test's file gone.
        if (lockDescriptor >= 0)
            ::close(lockDescriptor);
    }

    bool exists() const { return FileManager::defaultManager().fileExistsAtPath(*file); }
    Ref<Dictionary> contents() const
    {
        // Null both for a missing file and for one whose contents are not a dictionary.
        auto data = FileManager::defaultManager().contentsAtPath(*file);
        return data ? as<Dictionary>(PropertyList::propertyListFromData(*data)) : nullptr;
    }
    // Writes the cache and sets its file time relative to the date, as the session judges a cache
    // by its age. With -3600 the file is an hour older than the stored model, with 3600 an hour
    // newer.
    void write(const Dictionary& contents, double secondsAfter, const Date& date) const
    {
        // The stream is a temporary and closes at the end of this statement. Were it still open,
        // its last write could come after utimes and set the file's time to now.
        std::ofstream(file->utf8()) << PropertyList::openStepText(&contents)->utf8();
        double when = date.timeIntervalSince1970() + secondsAfter;
        // The first entry is the time of access, the second that of modification. Fractions of a
        // second are cut off, which does not matter at distances of an hour.
        struct timeval times[2] = {{long(when), 0}, {long(when), 0}};
        ASSERT_EQ(::utimes(file->utf8().c_str(), times), 0);
    }
    // NO when the folder stays writable (a user whom no file mode stops, on a file system
    // without the immutable flag).
    bool makeUnwritable()
    {
        ::chmod(folder->utf8().c_str(), 0555);
        // The mode is enough for an ordinary user. For root, access still reports the folder as
        // writable, and the immutable flag is tried next.
        if (::access(folder->utf8().c_str(), W_OK) != 0)
            return true;
        setImmutable(true);
        // Asked again, since setImmutable reports no failure: the file system may lack the flag or
        // the process the right to set it.
        return ::access(folder->utf8().c_str(), W_OK) != 0;
    }
    void makeWritable()
    {
        // The flag goes before the mode, because chmod is refused on an immutable folder.
        setImmutable(false);
        ::chmod(folder->utf8().c_str(), 0755);
    }

    Ref<String> folder;
    Ref<String> file;

private:
    // Failures are passed over in silence here; makeUnwritable finds out by testing the folder
    // itself.
    void setImmutable(bool immutable)
    {
        int descriptor = ::open(folder->utf8().c_str(), O_RDONLY | O_DIRECTORY);
        if (descriptor < 0)
            return;
        int flags = 0;
        if (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
            // The flags are read, changed in one bit and written back, so the folder's other
            // attributes stay as they were.
            flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        }
        ::close(descriptor);
    }

    std::vector<std::string> givenArguments;
    std::string ownName;
    // Stays -1 when the lock file could not be opened, and then there is nothing to lock or close.
    int lockDescriptor = -1;
};

class SessionTest : public FormStoreTest {
protected:
    void SetUp() override
    {
        FormStoreTest::SetUp();
        ASSERT_TRUE(store);
        // Tests refer to these by index: 0 opens in the designer's window, 1 is resizable and
        // opens in the markup window, and 2 is a viewer form of the class Customer, which the
        // session reads but does not list for the user.
        forms = Array::withObjects({formNamed("Orders", "Sales"), formNamed("Customers", "Sales", true), formNamed("Viewer", "Sales", false, "Customer")});
        store->setUIForms(*forms);
        store->setUIBoxes(*Array::withObjects({formNamed("Address", "", false, "Customer")}));
        // Taken after the forms and boxes are stored, so the age of a cache is reckoned from the
        // database as the session will find it.
        storedDate = store->propertyListDate();
        database = make<FBDatabaseController>();
        database->initWithConnectionDic(*formsConnection(folder), false);
    }

    // Sessions of one test share the database controller but each reads its model anew, so a
    // second one can show what the first left in the cache. Null when the session refuses to
    // start.
    Ref<FBSessionController> openSession(bool showForms = true)
    {
        auto session = make<FBSessionController>();
        if (!session->initWithDatabaseController(*database, text("ROOT").get(), text("").get(), nullptr))
            return nullptr;
        session->setShowForms(showForms);
        return session;
    }

    UIForm* form(size_t index) const { return static_cast<UIForm*>(forms->objectAtIndex(index)); }

    // A cache of the class "Cached" holding the first form under another name, of this database
    // unless told otherwise.
    Ref<Dictionary> cacheContents(bool withForms = true, const char* databaseName = "Forms") const
    {
        // The copy has the stored form's identifier and another name, so a form's name alone tells
        // which source it came from.
        auto cached = formNamed("Orders (cached)", "Sales");
        cached->setIdentifier(form(0)->identifier());
        auto contents = MutableDictionary::dictionary();
        contents->setObjectForKey(classModelNamed("Cached")->propertyList().get(), "obmodel");
        if (withForms)
            contents->setObjectForKey(Dictionary::withEntries({{Ref<Object>(form(0)->identifier()), Ref<Object>(cached->propertyList())}}).get(), "formDic");
        // The cache names the database it was made from. Giving another databaseName while path
        // and adaptor stay the same tests that the name alone is enough to reject it.
        contents->setObjectForKey(Dictionary::withEntries({{text("databaseName"), text(databaseName)}, {text("pathToDatabase"), folder / "Forms.sqlite"},
                                      {text("adaptorName"), text("SQLite")}}).get(), "database");
        return contents;
    }

    Ref<Array> forms;
    Ref<Date> storedDate;
    Ref<FBDatabaseController> database;
    // Made with the fixture, before SetUp, and destroyed after TearDown, so the folder is locked
    // and the process renamed for the whole test.
    ScopedModelCacheFolder cache;
};

} // namespace

TEST_F(SessionTest, WithoutCacheTheSessionDownloadsAndWritesTheCache)
{
    ScopedUserDefault downloads {"DownloadNewOrvantaFile", text("1")};
    auto session = openSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->queryController()->className(), "QuarivoController");
    ASSERT_TRUE(session->readModel());

    EXPECT_EQ(classModelOf(session->obmodel()), "stored");
    EXPECT_EQ(namesOfForms(session->sortedForms()), (std::vector<std::string> {"Customers", "Orders", "Viewer"}));
    // The viewer form is among the sorted forms but left out of those offered to the user.
    EXPECT_EQ(valuesOfKey(session->userForms(), "name"), (std::vector<std::string> {"Customers", "Orders"})) << "no viewer forms";
    EXPECT_EQ(session->boxDic().count(), 1u);
    EXPECT_FALSE(session->designatedForm());

    auto written = cache.contents();
    ASSERT_TRUE(written);
    EXPECT_TRUE(as<Array>(written->objectForKey("obmodel")));
    auto* formDic = as<Dictionary>(written->objectForKey("formDic"));
    ASSERT_TRUE(formDic);
    // All three forms are cached, the viewer form too; the user's shorter list is made from them
    // afterwards.
    EXPECT_EQ(formDic->count(), 3u);
    EXPECT_TRUE(formDic->objectForKey(*form(0)->identifier()));
    EXPECT_EQ(as<Dictionary>(written->objectForKey("boxDic"))->count(), 1u);
    auto* identity = as<Dictionary>(written->objectForKey("database"));
    ASSERT_TRUE(identity);
    EXPECT_EQ(textOfValue(identity->objectForKey("databaseName")), "Forms");
    // The whole description is searched, so the login's keys are noticed at whatever depth they
    // stand in the file.
    EXPECT_EQ(written->description()->utf8().find("password"), std::string::npos);
    EXPECT_EQ(written->description()->utf8().find("userName"), std::string::npos);

    // The next session reads that cache; without forms shown it takes the boxes only.
    auto boxesOnly = openSession(false);
    // The forms are in the cache file, yet this session holds none: what was asked for decides,
    // not what the file offers.
    ASSERT_TRUE(boxesOnly->readModel());
    EXPECT_EQ(classModelOf(boxesOnly->obmodel()), "stored");
    EXPECT_TRUE(boxesOnly->sortedForms().isEmpty());
    EXPECT_EQ(boxesOnly->boxDic().count(), 1u);
}

TEST_F(SessionTest, ACacheIsReadUnlessUnusableOrOutdatedWithDownloadsAllowed)
{
    struct Case {
        const char* name;
        Ref<Dictionary> contents;
        double secondsAfterStoredModel;
        const char* downloads;
        bool storedDateCleared;
        const char* classes;
    };
    // The cases run in this order on one database file. The fourth clears the stored date for
    // good, so the two after it also run without one; they allow no downloads and fail for reasons
    // that have nothing to do with age.
    const Case cases[] = {
        {"an older cache, downloads not allowed", cacheContents(), -3600, "0", false, "cached"},
        {"an older cache, downloads allowed", cacheContents(), -3600, "1", false, "stored"},
        {"a newer cache, downloads allowed", cacheContents(), 3600, "1", false, "cached"},
        {"a model row without date", cacheContents(), -3600, "1", true, "cached"},
        {"a newer cache without forms", cacheContents(false), 3600, "0", false, "stored"},
        {"a newer cache of another database", cacheContents(true, "Elsewhere"), 3600, "0", false, "stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.storedDateCleared)
            runInFile(*(folder / "Forms.sqlite"), "UPDATE META__MODEL_ SET DATE = NULL");
        // Written anew for each case, because a download in the case before has replaced the file.
        cache.write(*c.contents, c.secondsAfterStoredModel, *storedDate);
        ScopedUserDefault downloads {"DownloadNewOrvantaFile", text(c.downloads)};
        auto session = openSession();
        ASSERT_TRUE(session);
        ASSERT_TRUE(session->readModel());
        EXPECT_EQ(classModelOf(session->obmodel()), c.classes);
        // Classes and forms must come from the same source; a session that mixed cached classes
        // with stored forms would fail one of the two checks.
        const bool fromCache = std::string(c.classes) == "cached";
        const std::vector<std::string> cachedForms {"Orders (cached)"}, storedForms {"Customers", "Orders", "Viewer"};
        EXPECT_EQ(namesOfForms(session->sortedForms()), fromCache ? cachedForms : storedForms);
        auto now = cache.contents();
        ASSERT_TRUE(now) << "the file is kept";
        // For the cache of "Elsewhere" this shows the rewriting: the file now names the database
        // the session was opened on.
        EXPECT_EQ(textOfValue(as<Dictionary>(now->objectForKey("database"))->objectForKey("databaseName")), "Forms");
        // The prepared cache holds one form, so 1 means the file was left alone and 3 that the
        // stored forms were written over it.
        EXPECT_EQ(as<Dictionary>(now->objectForKey("formDic"))->count(), fromCache ? 1u : 3u) << "a download rewrites it";
    }
}

TEST_F(SessionTest, AnUnwritableCacheFolderIsNeverWritten)
{
    // Downloads are allowed, so it is the folder that keeps the cache from being written or
    // replaced.
    ScopedUserDefault downloads {"DownloadNewOrvantaFile", text("1")};
    if (!cache.makeUnwritable())
        GTEST_SKIP() << "the cache folder cannot be made unwritable here";
    auto session = openSession();
    ASSERT_TRUE(session->readModel());
    EXPECT_EQ(classModelOf(session->obmodel()), "stored");
    EXPECT_FALSE(cache.exists());

    // An outdated cache is used as it is.
    cache.makeWritable();
    // The folder must be writable for a moment to put the old cache there. In a writable folder
    // the same age and setting lead to a download; here the cache is used, as its replacement
    // could not be stored.
    cache.write(*cacheContents(), -3600, *storedDate);
    auto before = cache.contents();
    // An assertion instead of a skip: it worked at the start of this test, so failing now is an
    // error.
    ASSERT_TRUE(cache.makeUnwritable());
    auto outdated = openSession();
    ASSERT_TRUE(outdated->readModel());
    EXPECT_EQ(classModelOf(outdated->obmodel()), "cached");
    // Compared as a whole, so a partial rewriting would also be noticed.
    EXPECT_TRUE(cache.contents()->isEqual(before.get()));
}

TEST_F(SessionTest, ARefusedModelWriteShowsNothingAndKeepsTheEditedFlags)
{
    // Set to NO so that schema changes ask for confirmation; otherwise the step below would not be
    // reached and nothing could be refused.
    ScopedUserDefault confirmationAsked {"SuppressSQLAffirmation", "NO"_s.get()};
    // The step holds this by reference, so one variable turns the refusal into consent between the
    // two saves.
    bool confirm = false;
    OVDatabaseChannel::setSchemaConfirmation([&confirm](const String&, const String&, const String&) { return confirm; });
    int alerts = 0;
    SRAlertPanel::setAskStep([&alerts](const String&, const String&, const String&, const String&) {
        ++alerts;
        return SRAlertPanel::Answer {};
    });
    int outputs = 0;
    SRErrorManager::setOutputStep([&outputs](const String&) { ++outputs; });
    // The steps refer to local variables of this test. The guard takes them off on each way out,
    // also when an assertion ends the test early.
    auto restore = ScopeGuard([] {
        OVDatabaseChannel::setSchemaConfirmation(nullptr);
        SRAlertPanel::setAskStep(nullptr);
        SRErrorManager::setOutputStep(nullptr);
    });

    auto session = openSession();
    ASSERT_TRUE(session->readModel());
    session->obmodel().setPropertyList(*classModelNamed("Supplier")->propertyList());
    // The test changes the model and the form directly, so it sets the edited flags itself; save
    // goes by them.
    session->setModelEdited(true);
    session->formWithIdentifier(*form(0)->identifier())->setName(text("Renamed").get());
    session->formWithIdentifier(*form(0)->identifier())->setFormEdited(true);
    session->setFormsEdited(true);

    // A save may succeed in part: the forms are written although the model is refused. The result
    // is false, and the flag still set tells what is left to save.
    EXPECT_FALSE(session->save());
    EXPECT_TRUE(session->isModelEdited());
    EXPECT_FALSE(session->isFormsEdited()) << "the forms were written";
    // The person has just declined the change, so neither an alert nor a message follows.
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(outputs, 0);
    EXPECT_EQ(store->fbmodel()->entityNamed(*"Supplier"_s), nullptr);

    confirm = true;
    // The forms' flag is already down, so it is the model that this second save has left to write.
    EXPECT_TRUE(session->save());
    EXPECT_FALSE(session->isModelEdited());
    // Makes the store drop the model it holds, so the next line checks what was written to the
    // database.
    store->invalidateSOModel();
    EXPECT_TRUE(store->fbmodel()->entityNamed(*"Supplier"_s));
    // "Renamed" has taken the place of "Orders", so the form was replaced and not added as a
    // fourth.
    EXPECT_EQ(valuesOfKey(*store->formDics(), "name"), (std::vector<std::string> {"Customers", "Renamed", "Viewer"}));
}

TEST_F(SessionTest, FormWindowsOpenOnlyForListedFormsAndOncePerForm)
{
    auto session = openSession();
    ASSERT_TRUE(session->readModel());
    // The session has read this form, yet gives no window for it: being read is not enough, it
    // must be among the forms listed for the user.
    EXPECT_FALSE(session->controllerForFormWithIdentifier(*form(2)->identifier())) << "a viewer form is not listed";
    EXPECT_FALSE(session->formWithIdentifierIsOpen(*form(0)->identifier()));

    FBWindowController* window = session->controllerForFormWithIdentifier(*form(1)->identifier());
    ASSERT_TRUE(window);
    EXPECT_TRUE(as<FBMarkupController>(window));
    EXPECT_EQ(textOfValue(window->identifier().get()), textOfValue(form(1)->identifier()));
    EXPECT_TRUE(session->formWithIdentifierIsOpen(*form(1)->identifier()));
    // The window is found again by the form's identifier, so a second request must give the same
    // pointer.
    EXPECT_EQ(session->controllerForFormWithIdentifier(*form(1)->identifier()), window);

    FBWindowController* designer = session->controllerForFormWithIdentifier(*form(0)->identifier());
    ASSERT_TRUE(designer) << "a form that is not resizable opens in the designer's window";
    EXPECT_TRUE(as<FBFormController>(designer));
    EXPECT_TRUE(session->formWithIdentifierIsOpen(*form(0)->identifier()));
    EXPECT_EQ(session->controllerForFormWithIdentifier(*form(0)->identifier()), designer);
    // Five requests leave two windows: the viewer form added none, and the repeated requests gave
    // the windows already open.
    EXPECT_EQ(session->numberOfWindowControllers(), 2u);
    session->shutdown();
}
