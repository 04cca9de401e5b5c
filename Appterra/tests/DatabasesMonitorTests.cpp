// The databases monitor on the local host's database folder (in a scratch home) and the exec
// passwords asked per host.

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Databases/FBExecPasswordPanel.h"
#include "Appterra/Databases/FBHostController.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A missing array gives an empty list, just as an empty array does. Tests that must tell a host
// without a record from a host without databases therefore check the returned array itself as
// well.
std::vector<std::string> monitorTexts(const Array* texts)
{
    std::vector<std::string> result;
    if (texts) {
        for (const auto& text : *texts)
            result.push_back(descriptionOf(text.get())->utf8());
    }
    return result;
}

// Reads the user default anew at each call, so a test sees what has been written up to that
// moment. The Ref keeps the dictionary alive after the temporary result of objectForKey is gone.
Ref<Dictionary> storedMonitoredDatabases()
{
    return Ref<Dictionary>(as<Dictionary>(UserDefaults::standardUserDefaults().objectForKey(*"MonitoredDatabases"_s).get()));
}

// A fresh monitor over a scratch home whose SQLite folder holds the databases Sales and Stock.
class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSQLiteAdaptor();
        auto databases = folder.path->utf8() + "/Library/SQLite/Databases";
        std::filesystem::create_directories(databases);
        for (const char* name : {"Sales", "Stock"})
            runInFile(*String::withUTF8(databases + "/" + name), "CREATE TABLE items (id INTEGER);");
        // The observation is limited to this monitor as sender, so a change in another monitor,
        // such as the shared one, does not raise the count.
        observation = std::make_unique<ObserverToken>(NotificationCenter::defaultCenter().observe(
            &FBMMonitoredDatabasesChangedNotification, monitor.get(), [this](Notification&) { ++notifications; }));
    }

    // The order of the members matters. The home needs the folder's path, and the monitor is made
    // with the scratch home and an empty list of hosts in place. Destruction runs backwards: the
    // observation goes before the monitor it names, and the folder goes last.
    ScratchFolder folder;
    ScopedHome home {*folder.path};
    ScopedUserDefault homeBased {"SQLiteHomeBased", "YES"_s.get()};
    ScopedUserDefault stored {"MonitoredDatabases", Dictionary::dictionary()};
    Ref<FBDatabasesManager> monitor = make<FBDatabasesManager>();
    // Held by pointer because the token can only be made in SetUp, when the monitor exists.
    std::unique_ptr<ObserverToken> observation;
    int notifications = 0;
};

// The exec-password panel with the user's answer given beforehand.
class ScriptedExecPasswordPanel : public Object, public FBExecPasswordPanel {
    OBJECT_CLASS(ScriptedExecPasswordPanel)
public:
    bool runModalForHost(String* host) override
    {
        // Written down before the answer is given, so a cancelled question counts as asked too.
        asked.push_back(descriptionOf(host)->utf8());
        return confirms;
    }
    // Reads the typed text at the moment of the call, so a test changes the next answer by
    // assigning typed between two questions.
    Ref<String> password() override { return String::withUTF8(typed); }

    bool confirms = true;
    std::string typed;
    std::vector<std::string> asked;
};

} // namespace

DEFINE_CLASS(ScriptedExecPasswordPanel, Object, c.adopts<FBExecPasswordPanel>(););

TEST_F(MonitorTest, EachHostsDatabasesAreKeptOnceAndWrittenSorted)
{
    for (const char* host : {"localhost", "127.0.0.3"})
        EXPECT_TRUE(monitor->addMonitoredHost(*String::withUTF8(host)));
    EXPECT_FALSE(monitor->addMonitoredHost(*""_s));
    EXPECT_EQ(monitorTexts(monitor->monitoredHosts().get()), (std::vector<std::string> {"127.0.0.3", "localhost"}));
    EXPECT_EQ(notifications, 0) << "adding a host posts nothing";

    // Asking for a controller is enough to have the database monitored: Stock is never added
    // explicitly, yet with Sales the count below is 2.
    auto* stock = monitor->databaseControllerForDatabase(*"Stock"_s, *"localhost"_s, "SQLite"_s.get());
    ASSERT_TRUE(stock);
    EXPECT_EQ(stock->host()->utf8(), "localhost");
    ASSERT_TRUE(monitor->addMonitoredDatabase(*"Sales"_s, *"localhost"_s, nullptr, "FrontBase"_s.get()));
    EXPECT_EQ(monitor->databaseControllerForDatabase(*"Stock"_s, *"localhost"_s, "SQLite"_s.get()), stock) << "added twice, one controller";
    EXPECT_EQ(monitor->databaseControllers()->count(), 2u);
    EXPECT_EQ(notifications, 0) << "not before the next pass";
    // The count is 0 before this pass and 3 after it, so the notifications wait for the run loop.
    // The stored dictionary is read only after the pass.
    RunLoop::main().runOnce(0);
    EXPECT_EQ(notifications, 3) << "one per change";
    auto written = storedMonitoredDatabases();
    ASSERT_TRUE(written);
    // Each database is written as its adaptor in brackets, two colons and its name. Stock came
    // first into the monitor, but Sales is written first.
    EXPECT_EQ(monitorTexts(as<Array>(written->objectForKey("localhost"))), (std::vector<std::string> {"[FrontBase]::Sales", "[SQLite]::Stock"}));
    EXPECT_EQ(monitorTexts(as<Array>(written->objectForKey("127.0.0.3"))), std::vector<std::string> {});
    EXPECT_TRUE(monitor->monitoredDatabasesOnHost(*"127.0.0.3"_s)) << "a host is kept without databases";
    EXPECT_FALSE(monitor->monitoredDatabasesOnHost(*"127.0.0.4"_s)) << "asking makes no record";

    // The order of arguments differs from addMonitoredDatabase: here the adaptor comes second and
    // the host last. Name and host are both texts, so the compiler does not notice when they are
    // exchanged.
    monitor->removeMonitoredDatabase(*"Stock"_s, "SQLite"_s.get(), *"localhost"_s);
    monitor->removeMonitoredDatabase(*"Sales"_s, "FrontBase"_s.get(), *"localhost"_s);
    RunLoop::main().runOnce(0);
    EXPECT_EQ(monitorTexts(as<Array>(storedMonitoredDatabases()->objectForKey("localhost"))), std::vector<std::string> {})
        << "the host stays with an empty list";
    // Removing the host takes its key out of the stored dictionary, whereas removing its last
    // database above left the key with an empty list.
    monitor->removeMonitoredHost(*"127.0.0.3"_s);
    RunLoop::main().runOnce(0);
    EXPECT_FALSE(storedMonitoredDatabases()->objectForKey("127.0.0.3"));
    EXPECT_FALSE(monitor->monitoredDatabasesOnHost(*"127.0.0.3"_s));
    EXPECT_EQ(monitorTexts(monitor->monitoredHosts().get()), std::vector<std::string> {"localhost"});
}

TEST_F(MonitorTest, AStatusObserverMayAskForTheSharedMonitorWhileItReadsTheDefaults)
{
    auto hosts = MutableDictionary::dictionary();
    hosts->setObjectForKey(Array::withObjects({"[SQLite]::Stock"_s}).get(), "localhost");
    // Must be stored before the first call of sharedManager, because the shared monitor reads the
    // default while it is being made.
    UserDefaults::standardUserDefaults().setObjectForKey(hosts.get(), *"MonitoredDatabases"_s);
    std::vector<FBDatabasesManager*> seen;
    // Without a sender the observer hears every monitor, which is needed because the shared one
    // has no address yet. The token is declared after the list it fills and so is released before
    // it.
    auto observation = NotificationCenter::defaultCenter().observe(&FBMDatabaseStatusChangedNotification, nullptr,
        [&seen](Notification&) { seen.push_back(&FBDatabasesManager::sharedManager()); });
    // The observer calls sharedManager again while this outer call is still at work. The instance
    // must therefore be reachable before it starts reading, or the inner call could not answer
    // with the same address.
    FBDatabasesManager& shared = FBDatabasesManager::sharedManager();
    ASSERT_FALSE(seen.empty()) << "reading the database posted its status";
    EXPECT_EQ(seen.front(), &shared) << "the monitor being made, not a second one";
    EXPECT_EQ(monitorTexts(shared.monitoredDatabasesOnHost(*"localhost"_s).get()), std::vector<std::string> {"[SQLite]::Stock"});
    // Gives queued work a pass while the scratch home and the prepared default are still in place.
    RunLoop::main().runOnce(0);
}

TEST_F(MonitorTest, RestoringSkipsAHostWithoutDatabasesAndReadsTheOthers)
{
    auto hosts = MutableDictionary::dictionary();
    hosts->setObjectForKey(Array::array().get(), "127.0.0.3");
    hosts->setObjectForKey(Array::withObjects({"[SQLite]::Stock"_s, "Sales"_s}).get(), "localhost");
    UserDefaults::standardUserDefaults().setObjectForKey(hosts.get(), *"MonitoredDatabases"_s);
    // Called by hand because the fixture made its monitor before this test stored the hosts.
    monitor->readMonitoredDatabasesFromDefaults();
    EXPECT_EQ(monitorTexts(monitor->monitoredDatabasesOnHost(*"localhost"_s).get()), (std::vector<std::string> {"[FrontBase]::Sales", "[SQLite]::Stock"}))
        << "a name without adaptor is a FrontBase database";
    // An empty list is written for a host but not read back: in a running monitor such a host has
    // a record, after restoring it has none.
    EXPECT_FALSE(monitor->monitoredDatabasesOnHost(*"127.0.0.3"_s));

    Ref<String> adaptorName;
    // Both databases are monitored already, and still a name comes back. It is the bare name of
    // the second entry, with its adaptor in the out parameter; an empty list gives null.
    EXPECT_EQ(monitor->addMonitoredDatabases(*Array::withObjects({"[FrontBase]::Sales"_s, "[SQLite]::Stock"_s}), *"localhost"_s, &adaptorName)->utf8(), "Stock");
    EXPECT_EQ(adaptorName->utf8(), "SQLite");
    EXPECT_FALSE(monitor->addMonitoredDatabases(*Array::array(), *"localhost"_s, &adaptorName));
}

TEST_F(MonitorTest, TheDatabasesToChooseFromLeaveOutTheMonitoredOnesUnlessAllAreAsked)
{
    ASSERT_TRUE(monitor->addMonitoredDatabase(*"Stock"_s, *"localhost"_s, nullptr, "SQLite"_s.get()));
    // Other adaptors may offer databases on the same host, so only entries that begin with the
    // SQLite prefix are compared. Searching backwards from position 0 can match at the very start
    // only.
    auto sqliteOnly = [](std::vector<std::string> names) {
        std::erase_if(names, [](const std::string& name) { return name.rfind("[SQLite]::", 0) != 0; });
        return names;
    };
    EXPECT_EQ(sqliteOnly(monitorTexts(monitor->availableDatabasesOnHost(*"localhost"_s, false).get())), std::vector<std::string> {"[SQLite]::Sales"});
    EXPECT_EQ(sqliteOnly(monitorTexts(monitor->availableDatabasesOnHost(*"localhost"_s, true).get())),
        (std::vector<std::string> {"[SQLite]::Sales", "[SQLite]::Stock"}));
    // The same filter for the dictionary form, where adaptor and name are separate entries and the
    // name has no prefix.
    auto dictionaryNames = [](const Array* dictionaries) {
        std::vector<std::string> names;
        for (const auto& entry : *dictionaries) {
            auto* dictionary = as<Dictionary>(entry.get());
            if (descriptionOf(dictionary->objectForKey("adaptorName"))->utf8() == "SQLite")
                names.push_back(descriptionOf(dictionary->objectForKey("databaseName"))->utf8());
        }
        return names;
    };
    EXPECT_EQ(dictionaryNames(monitor->availableDatabaseDicsOnHost(*"localhost"_s, false).get()), std::vector<std::string> {"Sales"});
    EXPECT_EQ(dictionaryNames(monitor->availableDatabaseDicsOnHost(*"localhost"_s, true).get()), (std::vector<std::string> {"Sales", "Stock"}));
}

TEST(ExecPasswords, AHostIsAskedOnceUntilItsPasswordIsRemoved)
{
    EXPECT_FALSE(FBHostController::passwordForHost("db-1.example"_s.get())) << "nobody to ask";
    auto panel = make<ScriptedExecPasswordPanel>();
    setExecPasswordPanel(panel.get());
    // Guards run in reverse order: the passwords are forgotten first, then the panel is taken out,
    // and only then is the panel itself released. The passwords are kept per process, so without
    // the first guard they would reach later tests.
    auto removePanel = ScopeGuard([] { setExecPasswordPanel(nullptr); });
    auto forget = ScopeGuard([] {
        FBHostController::removePasswordForHost(*"db-1.example"_s);
        FBHostController::removePasswordForHost(*"db-2.example"_s);
    });

    panel->confirms = false;
    EXPECT_FALSE(FBHostController::passwordForHost("db-1.example"_s.get()));
    panel->confirms = true;
    panel->typed = "first";
    EXPECT_EQ(FBHostController::passwordForHost("db-1.example"_s.get())->utf8(), "first") << "a cancel stored nothing";
    panel->typed = "second";
    // The panel would now answer "second", so "first" can only come from the kept password.
    EXPECT_EQ(FBHostController::passwordForHost("db-1.example"_s.get())->utf8(), "first");
    panel->typed = "";
    EXPECT_EQ(FBHostController::passwordForHost("db-2.example"_s.get())->utf8(), "") << "an empty password is an answer";
    EXPECT_EQ(FBHostController::passwordForHost("db-2.example"_s.get())->utf8(), "");
    EXPECT_FALSE(FBHostController::passwordForHost(nullptr));
    // Three questions for seven lookups with a panel set, counting the null host: the cancelled
    // one and the answered one for db-1, and one for db-2. The repeated lookups and the null host
    // ask nothing.
    EXPECT_EQ(panel->asked, (std::vector<std::string> {"db-1.example", "db-1.example", "db-2.example"}));

    FBHostController::removePasswordForHost(*"db-1.example"_s);
    panel->typed = "third";
    EXPECT_EQ(FBHostController::passwordForHost("db-1.example"_s.get())->utf8(), "third");
    EXPECT_EQ(panel->asked.size(), 4u);
}
