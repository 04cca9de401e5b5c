// Connection controllers of a tool on an SQLite file whose class model the meta controller stored.

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Connections/ModelCacheFile.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Appterra/tests/ShopDatabaseTestSupport.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Objekto/ClassModel/OBModel.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Date.h"

#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Each name is followed by a space, so a model with the one class Customer gives "Customer ", and
// a model without a property list gives an empty text. The entries are taken as dictionaries
// without a check.
std::string classNamesOf(const OBModel& model)
{
    std::string names;
    auto list = model.propertyList();
    for (const auto& entry : list ? list->elements() : Array::Elements {})
        names += textOfValue(as<Dictionary>(entry.get())->objectForKey("name")) + " ";
    return names;
}

// A connection that asks for the stored model when it is newer, as told.
class DownloadingConnectionController : public FBConnectionController {
    OBJECT_CLASS(DownloadingConnectionController)
public:
    bool downloadModelFromDatabase() override { return download; }
    // The cases set it between log-on and readModel, so the question has to be answered while the
    // model is read, not during the log-on.
    bool download = false;
};

// A log-on panel that counts its runs and cancels.
class CountingLogOnPanel : public Object, public FBLogOnPanel {
    OBJECT_CLASS(CountingLogOnPanel)
public:
    bool runModal() override
    {
        ++runs;
        return false;
    }
    int runs = 0;
};

// Gives each test a shop database of its own whose stored class model holds Customer. SetUp builds
// the database and its controller, and logOn opens connections on it.
class ConnectionControllerTest : public ::testing::Test {
protected:
    // The adaptor is loaded before the database is built. When no stored date comes back, the
    // assertion leaves SetUp before a database controller exists, and the test framework then
    // skips the test body.
    void SetUp() override
    {
        loadSQLiteAdaptor();
        storedDate = bringUpShopDatabase(folder, "Customer");
        ASSERT_TRUE(storedDate);
        database = make<FBDatabaseController>();
        database->initWithConnectionDic(*connection, false);
    }

    // The result of the initialiser decides: a refused log-on gives null. The user is fixed to
    // ROOT, so only the password makes the difference.
    Ref<DownloadingConnectionController> logOn(const char* password)
    {
        auto controller = make<DownloadingConnectionController>();
        return controller->initWithDatabaseController(*database, text("ROOT").get(), text(password).get(), nullptr) ? controller : nullptr;
    }

    // Declared first because home and connection are initialised from it. Members are destroyed in
    // reverse order, so the folder also outlives them.
    ScratchFolder folder;
    ScopedHome home {*folder.path};
    ScopedUserDefault suppressed {"SuppressSQLAffirmation", "YES"_s.get()};
    Ref<Dictionary> connection = shopConnection(folder);
    Ref<Date> storedDate;
    Ref<FBDatabaseController> database;
};

} // namespace

DEFINE_CLASS(DownloadingConnectionController, FBConnectionController, );
DEFINE_CLASS(CountingLogOnPanel, Object, c.adopts<FBLogOnPanel>(););

TEST_F(ConnectionControllerTest, AToolLogsOnOnceWithTheGivenCredentialsAndReadsTheStoredModel)
{
    auto panel = make<CountingLogOnPanel>();
    setLogOnPanel(panel.get());
    // The panel belongs to this test, so it has to be uninstalled on every way out, a failed
    // assertion included. The guard runs before the panel declared above it is released.
    auto restore = ScopeGuard([] { setLogOnPanel(nullptr); });

    EXPECT_FALSE(logOn("falsch")) << "a refused log-on";
    EXPECT_EQ(panel->runs, 0) << "a tool shows no panel";

    auto controller = logOn("geheim");
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->metaController());
    EXPECT_TRUE(controller->isRootSession());
    EXPECT_EQ(textOfValue(controller->connectionDictionary().objectForKey("userName")), "ROOT");
    EXPECT_TRUE(controller->readModel());
    EXPECT_EQ(classNamesOf(controller->obmodel()), "Customer ");
    OVModel* model = controller->fbmodel();
    ASSERT_TRUE(model);
    EXPECT_EQ(controller->fbmodel(), model) << "kept until the class model changes";
    // A controller that has its database controller takes no other, not even the same one again.
    // Null is accepted further down and detaches it.
    EXPECT_THROW(controller->setDatabaseController(database.get()), InternalInconsistencyException);

    // Without credentials of its own a connection logs on as the user its dictionary names.
    database->connectionDictionary().setObjectForKey("falsch"_s.get(), "password");
    // The wrong password goes in first: the refusal shows that the password is read from the
    // dictionary at this log-on and not taken over from the session already open.
    EXPECT_FALSE(FBConnectionController::connectionWithDatabaseController(*database));
    database->connectionDictionary().setObjectForKey("geheim"_s.get(), "password");
    auto fromDictionary = FBConnectionController::connectionWithDatabaseController(*database);
    ASSERT_TRUE(fromDictionary);
    EXPECT_TRUE(fromDictionary->isRootSession());
    EXPECT_TRUE(database->connectionControllers().empty()) << "the database controller does not keep it";
    controller->setDatabaseController(nullptr);
    EXPECT_FALSE(controller->databaseController());
}

// Each case writes a cache file with a chosen age, logs on afresh and reads the model. The class
// name tells the source: Cached stands only in the file, Customer only in the database.
TEST_F(ConnectionControllerTest, TheModelCacheIsReadUnlessTheStoredModelIsNewerAndTheConnectionAsksForIt)
{
    // Every test process of the build shares the main bundle, and processes of this program run
    // side by side: this one's cache file carries a process name of its own, and only that file goes.
    // The main bundle is found from the program's own name, so it is asked before the name changes.
    auto cacheFolder = Bundle::mainBundle().resourcePath()->stringByAppendingPathComponent(*"Cache"_s);
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*cacheFolder, true));
    std::vector<std::string> arguments;
    auto givenArguments = ProcessInfo::processInfo().arguments();
    for (const auto& argument : *givenArguments)
        arguments.push_back(static_cast<String*>(argument.get())->utf8());
    const std::string ownName = "CacheReader-" + std::to_string(::getpid());
    const char* ownArguments[] = {ownName.c_str()};
    ProcessInfo::setArguments(1, ownArguments);
    auto restoreName = ScopeGuard([&] {
        std::vector<const char*> given;
        for (const auto& argument : arguments)
            given.push_back(argument.c_str());
        ProcessInfo::setArguments(int(given.size()), given.data());
    });
    // Built after the arguments were changed, since the file is named after the process: with
    // process id 4711 it is CacheReader-4711.orvanta. The path is kept, so it stays right when the
    // name is put back.
    auto cacheFile = cacheFolder->stringByAppendingPathComponent(*String::format("%@.orvanta", ProcessInfo::processInfo().processName()));
    auto removeCache = ScopeGuard([&] {
        FileManager::defaultManager().removeItemAtPath(*cacheFile);
        ::rmdir(cacheFolder->utf8().c_str()); // only when no other process keeps a cache there
    });
    // Null contents stand for a cache without a class model, written as plain text. The file time
    // is set last because writing would set it to the present. A failed assertion in here leaves
    // only the lambda, and the loop goes on.
    auto writeCache = [&](const Dictionary* contents, double secondsAfterStoredModel) {
        if (contents)
            ASSERT_TRUE(writeModelCache(*cacheFile, *contents));
        else
            std::ofstream(cacheFile->utf8()) << "{other = 1;}";
        double when = storedDate->timeIntervalSince1970() + secondsAfterStoredModel;
        struct timeval times[2] = {{long(when), 0}, {long(when), 0}};
        ASSERT_EQ(::utimes(cacheFile->utf8().c_str(), times), 0);
    };
    // A session's cache of a database: its class model and forms, and the identity of the database.
    auto cacheOf = [&](const Dictionary& connectionDictionary) {
        return Dictionary::withEntries({{"obmodel"_s, PropertyList::propertyListFromString(*text(classesNamed("Cached").c_str()))},
            {"formDic"_s, Dictionary::dictionary()}, {"database"_s, databaseIdentity(&connectionDictionary)}});
    };
    const Ref<Dictionary> cached = cacheOf(database->connectionDictionary());
    auto elsewhere = MutableDictionary::withDictionary(database->connectionDictionary());
    elsewhere->setObjectForKey(text("/elsewhere/Other").get(), "pathToDatabase");
    const Ref<Dictionary> otherDatabases = cacheOf(*elsewhere);

    struct Case {
        const char* name;
        const Dictionary* cache;
        double secondsAfterStoredModel;
        bool download;
        const char* classes;
        bool reported;
    };
    // The second and third case share a cache one hour older than the stored model and differ only
    // in download: false keeps Cached, true fetches Customer. The last two fall back to the
    // database although their files are newer, but only the one without a class model is reported.
    const Case cases[] = {
        {"a newer cache, even when the connection would download", cached.get(), 3600, true, "Cached ", false},
        {"a newer stored model, not asked for", cached.get(), -3600, false, "Cached ", false},
        {"a newer stored model, asked for", cached.get(), -3600, true, "Customer ", false},
        {"a cache without a class model", nullptr, 3600, false, "Customer ", true},
        {"a newer cache of another database", otherDatabases.get(), 3600, false, "Customer ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeCache(c.cache, c.secondsAfterStoredModel);
        auto controller = logOn("geheim");
        ASSERT_TRUE(controller);
        controller->download = c.download;
        // Errors are collected instead of raised while the model is read, so the fourth case can
        // finish and its message be looked at. The message is fetched before raising is switched
        // on again. The last case expects none, so the message before it must not linger.
        SRErrorManager::setRaiseImmediately(false);
        EXPECT_TRUE(controller->readModel());
        std::string reported = SRErrorManager::errorMessage()->utf8();
        SRErrorManager::setRaiseImmediately(true);
        EXPECT_EQ(classNamesOf(controller->obmodel()), c.classes);
        EXPECT_EQ(!reported.empty(), c.reported) << reported;
    }
}
