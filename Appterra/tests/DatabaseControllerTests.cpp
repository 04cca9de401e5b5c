#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/OVHostManagerLocalExtension.h"
#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

Ref<Dictionary> dictionaryOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    auto dictionary = MutableDictionary::dictionary();
    for (const auto& [key, value] : entries)
        dictionary->setObjectForKey(String::withUTF8(value).get(), key);
    return dictionary;
}

// A host whose database answers the statuses of a script once it was asked to start (the last one
// again when the script is used up), and 2 before, as a running server.
class ScriptedHostManager : public SRHostManager {
    OBJECT_CLASS(ScriptedHostManager)
public:
    int32_t statusForDatabaseWithQualifiedDatabaseName(const String&) override
    {
        if (script.empty())
            return last;
        last = script.front();
        script.pop_front();
        return last;
    }
    bool startDatabaseWithQualifiedDatabaseName(const String&) override
    {
        ++starts;
        return true;
    }

    std::deque<int32_t> script;
    int32_t last = 2;
    int starts = 0;
};

// A database controller on a scripted host.
class ScriptedDatabaseController : public FBDatabaseController {
    OBJECT_CLASS(ScriptedDatabaseController)
public:
    Ref<ScriptedHostManager> scripted = make<ScriptedHostManager>();

protected:
    Ref<SRHostManager> makeHostManager(const String&) override { return scripted; }
};

// A connection that needs no meta controller, so it logs on to any running database.
class PlainConnectionController : public FBConnectionController {
    OBJECT_CLASS(PlainConnectionController)
public:
    bool shouldCreateMetaController() override { return false; }
    void showMainWin() override { ++shown; }
    int shown = 0;
};

// The waits of the database controllers, counted instead of slept.
struct CountedWaits {
    CountedWaits()
    {
        setDatabaseWaitStep([this](double seconds) { waited.push_back(seconds); });
    }
    ~CountedWaits() { setDatabaseWaitStep(nullptr); }
    std::vector<double> waited;
};

Ref<ScriptedDatabaseController> scriptedServerDatabase()
{
    auto controller = make<ScriptedDatabaseController>();
    controller->initWithConnectionDic(*dictionaryOf({{"adaptorName", "FrontBase"}, {"hostName", "db.example"}, {"databaseName", "Sales"}}), false);
    return controller;
}

} // namespace

DEFINE_CLASS(ScriptedHostManager, SRHostManager, );
DEFINE_CLASS(ScriptedDatabaseController, FBDatabaseController, );
DEFINE_CLASS(PlainConnectionController, FBConnectionController, );

TEST(DatabaseController, ADictionaryWithoutAdaptorNameIsRefused)
{
    auto controller = make<FBDatabaseController>();
    try {
        controller->initWithConnectionDic(*dictionaryOf({{"databaseName", "Sales"}}), false);
        FAIL() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason(), "connectionDic must contain an entry for adaptorName");
    }
}

TEST(DatabaseController, QualifiedNamesComeFromTheDatabaseThePortOrTheFile)
{
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> dictionary;
        const char* qualified;
    };
    const Case cases[] = {
        {{{"adaptorName", "FrontBase"}, {"port", "20020"}}, "[FrontBase]::20020"},
        {{{"adaptorName", "SQLite"}, {"databaseName", "Stock"}, {"port", "20020"}}, "[SQLite]::Stock"},
        {{{"adaptorName", "SQLite"}, {"pathToDatabase", "/data/Sales.db"}}, "[SQLite]::Sales.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qualified);
        auto controller = make<FBDatabaseController>();
        controller->initWithConnectionDic(*dictionaryOf(c.dictionary), false);
        EXPECT_EQ(controller->qualifiedDatabaseName()->utf8(), c.qualified);
    }
    EXPECT_EQ(qualifiedDatabaseNameForConnectionDic(*dictionaryOf({{"pathToDatabase", "/data/Sales.db"}}), *"SQLite"_s)->utf8(), "[SQLite]::Sales");
    EXPECT_EQ(qualifiedDatabaseNameForConnectionDic(*dictionaryOf({{"databaseName", "Stock"}, {"pathToDatabase", "/data/Sales.db"}}), *"SQLite"_s)->utf8(),
        "[SQLite]::Stock");
}

TEST(DatabaseController, DescriptionsMaskTheCredentials)
{
    auto controller = make<FBDatabaseController>();
    controller->initWithConnectionDic(*dictionaryOf({{"adaptorName", "SQLite"}, {"pathToDatabase", "/data/Sales.db"}}), false);
    controller->connectionDictionary().setObjectForKey("secret-1"_s.get(), "password");
    controller->connectionDictionary().setObjectForKey("secret-2"_s.get(), "databasePassword");
    std::string description = controller->description()->utf8();
    EXPECT_EQ(description.find("secret"), std::string::npos) << description;
    EXPECT_NE(description.find("Sales.db"), std::string::npos) << description;
    auto* password = as<String>(controller->connectionDictionary().objectForKey("password"));
    EXPECT_EQ(password ? password->utf8() : "(nil)", "secret-1") << "only the description is masked";
}

TEST(DatabaseController, StartingWaitsASecondAtATimeUntilTheServerRunsAtMostTenTimes)
{
    CountedWaits waits;
    auto file = make<FBDatabaseController>();
    file->initWithConnectionDic(*dictionaryOf({{"adaptorName", "SQLite"}, {"pathToDatabase", "/data/Sales.db"}}), false);
    EXPECT_FALSE(file->hostManager());
    EXPECT_EQ(file->status(), 0);
    EXPECT_TRUE(file->startDatabaseAndWait()) << "a database file needs no server";
    auto named = make<FBDatabaseController>();
    named->initWithConnectionDic(*dictionaryOf({{"adaptorName", "SQLite"}, {"databaseName", "Sales"}, {"pathToDatabase", "/data/Sales.db"}}), false);
    EXPECT_NE(named->status(), 0) << "no status was read";
    EXPECT_TRUE(named->startDatabaseAndWait()) << "nor does a named one";
    EXPECT_TRUE(waits.waited.empty());

    struct Case {
        const char* name;
        std::deque<int32_t> script;
        bool started;
        size_t waits;
    };
    const Case cases[] = {
        {"running at the third question", {1, 1, 2}, true, 2},
        {"never running", {1}, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = scriptedServerDatabase();
        ASSERT_TRUE(server->isRunning());
        server->scripted->script = c.script;
        waits.waited.clear();
        EXPECT_EQ(server->startDatabaseAndWait(), c.started);
        EXPECT_EQ(server->scripted->starts, 1);
        EXPECT_EQ(waits.waited, std::vector<double>(c.waits, 1.0));
    }
}

TEST(DatabaseController, OnlyAStopThatWasReadShutsTheConnectionsDown)
{
    auto server = scriptedServerDatabase();
    auto first = server->newConnectionControllerOfClassNamed(*"PlainConnectionController"_s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->databaseController(), server.get());
    EXPECT_EQ(server->anyConnectionControllerWithKindOfClassName(*"PlainConnectionController"_s), first.get());
    EXPECT_FALSE(server->anyConnectionControllerWithKindOfClassName(*"FBConnectionController"_s)) << "the exact class only";

    // Another connection is asked for; the default answer declines it.
    EXPECT_FALSE(server->newConnectionControllerOfClassNamed(*"PlainConnectionController"_s));
    EXPECT_EQ(as<PlainConnectionController>(first.get())->shown, 1) << "the open connection came to the front";
    SRAlertPanel::setAskStep([](const String&, const String&, const String&, const String&) { return SRAlertPanel::Answer::AlternateButton; });
    auto restore = ScopeGuard([] { SRAlertPanel::setAskStep(nullptr); });
    auto second = server->newConnectionControllerOfClassNamed(*"PlainConnectionController"_s);
    ASSERT_TRUE(second);
    ASSERT_EQ(server->connectionControllers().size(), 2u);

    std::vector<size_t> openAtNotification;
    auto observation = NotificationCenter::defaultCenter().observe(&FBMDatabaseStatusChangedNotification, server.get(),
        [&](Notification&) { openAtNotification.push_back(server->connectionControllers().size()); });
    for (int32_t unreadable : {-1, 1, 3}) {
        server->scripted->script = {unreadable};
        server->updateStatus();
    }
    EXPECT_EQ(openAtNotification, (std::vector<size_t> {2, 2, 2})) << "a status that is not a stop keeps every connection";
    server->scripted->script = {0};
    server->updateStatus();
    EXPECT_EQ(openAtNotification.back(), 0u) << "the connections went before the notification";
    EXPECT_FALSE(first->databaseController());
    EXPECT_FALSE(second->databaseController());
}

TEST(DatabasesManager, AimedDatabasesAreKeptOnceInTheDefaultsAndHostsOnlyWhenReachable)
{
    ScopedUserDefault aimed("AimedDatabases", Array::array());
    auto& manager = SRDatabasesManager::sharedManager();
    manager.readAimedDatabasesFromDefaults();
    for (int time = 0; time < 2; ++time)
        EXPECT_EQ(manager.addAimedQualifiedDatabaseName(*"[SQLite]::Stock"_s, *"db.example"_s)->utf8(), "[SQLite]::Stock@db.example");
    manager.addAimedQualifiedDatabaseName(*"[FrontBase]::Sales"_s, *"localhost"_s);
    auto stored = [] { return textsOf(as<Array>(UserDefaults::standardUserDefaults().objectForKey(*"AimedDatabases"_s).get())); };
    EXPECT_EQ(stored(), (std::vector<std::string> {"[SQLite]::Stock@db.example", "[FrontBase]::Sales@localhost"}));
    manager.removeAimedQualifiedDatabaseName(*"[SQLite]::Stock"_s, *"db.example"_s);
    EXPECT_EQ(stored(), (std::vector<std::string> {"[FrontBase]::Sales@localhost"}));

    // The local host goes through the object framework's host manager, never through another way.
    ASSERT_TRUE(manager.hostManagerForHost(*"localhost"_s));
    manager.addMonitoredHost(*"localhost"_s);
    manager.addMonitoredHost(*""_s);
    EXPECT_EQ(textsOf(manager.monitoredHosts().get()), (std::vector<std::string> {"localhost"}));
    manager.removeMonitoredHost(*"localhost"_s);
    EXPECT_EQ(manager.monitoredHosts()->count(), 0u);
    EXPECT_FALSE(manager.availableQualifiedDatabaseNamesOnHost(*"localhost"_s)) << "nil for a host that is not watched";
}

TEST(DatabasesManager, ASharedConnectionIsFoundByItsIdentificationAndNeedsAllThreeParts)
{
    auto server = scriptedServerDatabase();
    auto connection = server->newConnectionControllerOfClassNamed(*"PlainConnectionController"_s);
    ASSERT_TRUE(connection);
    auto context = make<OVEditingContext>();
    auto record = make<SRDatabaseConnection>();
    EXPECT_FALSE(record->initWithDatabaseController(server.get(), connection.get(), nullptr));
    ASSERT_TRUE(record->initWithDatabaseController(server.get(), connection.get(), context.get()));
    auto& manager = SRDatabasesManager::sharedManager();
    manager.registerDatabaseConnection(*record, *"4711-document"_s);
    EXPECT_EQ(manager.sharedEditingContextForUniqueIdent("4711-document"_s.get()), context.get());
    EXPECT_FALSE(manager.sharedEditingContextForUniqueIdent("4712-document"_s.get()));
    EXPECT_FALSE(manager.sharedEditingContextForUniqueIdent(nullptr));
}
