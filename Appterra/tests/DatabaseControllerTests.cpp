/*
 * Checks how database controllers name, start, stop, watch and delete their databases, and how the
 * databases manager keeps aimed databases, hosts and shared connections, without a database
 * server. A scripted host manager hands the controllers their statuses one call at a time, and a
 * reporting channel accepts or refuses the stop. Waiting, asking and logging on go through
 * replaceable process-wide steps, where the tests put counters and prepared answers. Those steps
 * and the shared manager outlive a single test, so whatever a test installs there has to be taken
 * out again before it ends.
 */
#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/OVHostManagerLocalExtension.h"
#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Connections/FBLogOnPanel.h"
#include "Appterra/Framework/FBProgressPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/Adaptors/OVDatabaseChannel.h"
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
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Values are stored as strings, numbers such as a port included. A key given twice keeps its last
// value.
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
    // The script alone decides, whatever the name and whether or not a start was asked for: with
    // {1, 1, 2} the calls give 1, 1, 2 and then 2 each time. Every question uses up an entry, so
    // an extra call by the controller shifts the rest.
    int32_t statusForDatabaseWithQualifiedDatabaseName(const String&) override
    {
        if (script.empty())
            return last;
        last = script.front();
        script.pop_front();
        return last;
    }
    // Accepts the start without touching the status, so the database counts as running only when
    // the script says so.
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
    // Made together with the controller, so it is there whenever a host manager is asked for, and
    // a test can change the script of the very object the controller uses.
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
    // The step holds the address of this object, so the object must stay where it is and the
    // destructor must take the step out before the vector goes. Each wait returns at once, and ten
    // seconds of waiting cost no time.
    CountedWaits()
    {
        setDatabaseWaitStep([this](double seconds) { waited.push_back(seconds); });
    }
    ~CountedWaits() { setDatabaseWaitStep(nullptr); }
    std::vector<double> waited;
};

// Host and database name are both given because a controller with a host but no database name gets
// no host manager, and the script would never be asked.
Ref<ScriptedDatabaseController> scriptedServerDatabase()
{
    auto controller = make<ScriptedDatabaseController>();
    controller->initWithConnectionDic(*dictionaryOf({{"adaptorName", "FrontBase"}, {"hostName", "db.example"}, {"databaseName", "Sales"}}), false);
    return controller;
}

// A server channel whose stop is accepted, and which reports the status it is given: the server
// behind it cannot run here.
class ReportingChannel : public OVDatabaseChannel {
    OBJECT_CLASS(ReportingChannel)
public:
    // Host and database name are what a controller can compare with its own to tell whether the
    // channel speaks of its database. The status is set by hand and needs no log-on.
    static Ref<ReportingChannel> on(const char* host, const char* database, int32_t status)
    {
        auto channel = make<ReportingChannel>();
        channel->initWithConnectionDictionary(*dictionaryOf({{"hostName", host}, {"databaseName", database}}), false, OptimisticMode);
        channel->reportedStatus = status;
        return channel;
    }
    int32_t status() override { return reportedStatus; }
    bool stopDatabase() override
    {
        ++stops;
        return acceptsStop;
    }

    int32_t reportedStatus = 0;
    bool acceptsStop = true;
    int stops = 0;
};

// A scripted database whose server operations go through a reporting channel.
class ChannelDatabaseController : public ScriptedDatabaseController {
    OBJECT_CLASS(ChannelDatabaseController)
public:
    // Names the same host and database as the controller made in the stopping test. The same
    // channel is handed out at each call, so its count of stops covers the whole operation.
    Ref<ReportingChannel> channel = ReportingChannel::on("db.example", "Sales", 0);
    Ref<OVDatabaseChannel> databaseChannel() override { return channel; }
};

// The log-on panel with the user's answers given beforehand.
class ScriptedLogOnPanel : public Object, public FBLogOnPanel {
    OBJECT_CLASS(ScriptedLogOnPanel)
public:
    void setHostDatabasePort(Object* host, Object* database, Object* port) override
    {
        preset = {descriptionOf(host)->utf8(), descriptionOf(database)->utf8(), port ? descriptionOf(port)->utf8() : "(nil)"};
    }
    bool runModal() override
    {
        ++runs;
        return confirms;
    }
    Ref<String> username() override { return "ROOT"_s; }
    Ref<String> password() override { return "secret"_s; }

    bool confirms = true;
    int runs = 0;
    std::vector<std::string> preset;
};

// Answers every alert with the given button and keeps the questions.
struct ScriptedAlerts {
    // Stores each question as title, message, default and alternate button joined by bars, so one
    // comparison covers the wording and the order of the buttons. The step points at this object
    // and is therefore removed in the destructor; two of these must not overlap, since the first
    // to go would remove the step of the other.
    explicit ScriptedAlerts(SRAlertPanel::Answer answer)
    {
        SRAlertPanel::setAskStep([this, answer](const String& title, const String& message, const String& defaultButton, const String& alternateButton) {
            asked.push_back(title.utf8() + "|" + message.utf8() + "|" + defaultButton.utf8() + "|" + alternateButton.utf8());
            return answer;
        });
    }
    ~ScriptedAlerts() { SRAlertPanel::setAskStep(nullptr); }
    std::vector<std::string> asked;
};

// A progress panel that counts how often it was shown.
class CountingProgressPanel : public Object, public FBProgressPanel {
    OBJECT_CLASS(CountingProgressPanel)
public:
    void orderFront() override { ++shown; }
    int shown = 0;
};

} // namespace

DEFINE_CLASS(CountingProgressPanel, Object, c.adopts<FBProgressPanel>(););
DEFINE_CLASS(ScriptedHostManager, SRHostManager, );
DEFINE_CLASS(ScriptedDatabaseController, FBDatabaseController, );
DEFINE_CLASS(PlainConnectionController, FBConnectionController, );
DEFINE_CLASS(ReportingChannel, OVDatabaseChannel, );
DEFINE_CLASS(ChannelDatabaseController, ScriptedDatabaseController, );
DEFINE_CLASS(ScriptedLogOnPanel, Object, c.adopts<FBLogOnPanel>(););

TEST(DatabaseController, ADictionaryWithoutAdaptorNameIsRefused)
{
    auto controller = make<FBDatabaseController>();
    try {
        controller->initWithConnectionDic(*dictionaryOf({{"databaseName", "Sales"}}), false);
        // Reached only without an exception. FAIL leaves the test by returning, so the handler
        // below does not see it.
        FAIL() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "connectionDic must contain an entry for adaptorName");
    }
}

// The database name wins over the port, and the port or the file name serves where no database
// name is given.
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
    // The free function drops the extension of the file, giving Sales, where the controller above
    // keeps Sales.db. The two names are therefore not interchangeable for a database known by its
    // path alone.
    EXPECT_EQ(qualifiedDatabaseNameForConnectionDic(*dictionaryOf({{"pathToDatabase", "/data/Sales.db"}}), *"SQLite"_s)->utf8(), "[SQLite]::Sales");
    EXPECT_EQ(qualifiedDatabaseNameForConnectionDic(*dictionaryOf({{"databaseName", "Stock"}, {"pathToDatabase", "/data/Sales.db"}}), *"SQLite"_s)->utf8(),
        "[SQLite]::Stock");
}

TEST(DatabaseController, DescriptionsMaskTheCredentials)
{
    auto controller = make<FBDatabaseController>();
    controller->initWithConnectionDic(*dictionaryOf({{"adaptorName", "SQLite"}, {"pathToDatabase", "/data/Sales.db"}}), false);
    // Set after the initialiser, into the dictionary the controller really uses. Both values begin
    // with secret, so a single search finds either of them.
    controller->connectionDictionary().setObjectForKey("secret-1"_s.get(), "password");
    controller->connectionDictionary().setObjectForKey("secret-2"_s.get(), "databasePassword");
    std::string description = controller->description()->utf8();
    EXPECT_EQ(description.find("secret"), std::string::npos) << description;
    // The path must still be readable, or an empty description would pass the check above.
    EXPECT_NE(description.find("Sales.db"), std::string::npos) << description;
    auto* password = as<String>(controller->connectionDictionary().objectForKey("password"));
    EXPECT_EQ(password ? password->utf8() : "(nil)", "secret-1") << "only the description is masked";
}

TEST(DatabaseController, StartingWaitsASecondAtATimeUntilTheServerRunsAtMostTenTimes)
{
    CountedWaits waits;
    // A tool shows no progress panel, even with one installed.
    auto progress = make<CountingProgressPanel>();
    setProgressPanel(progress.get());
    auto removeProgress = ScopeGuard([] { setProgressPanel(nullptr); });
    auto file = make<FBDatabaseController>();
    file->initWithConnectionDic(*dictionaryOf({{"adaptorName", "SQLite"}, {"pathToDatabase", "/data/Sales.db"}}), false);
    // A database known by its file has no host manager and reports 0, the status of a stopped
    // server, yet starting it succeeds without a wait.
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
    // With {1, 1, 2} the first two answers cost a wait each and the third ends the loop, so there
    // are two waits. With {1} the last answer repeats, and the controller gives up after ten.
    const Case cases[] = {
        {"running at the third question", {1, 1, 2}, true, 2},
        {"never running", {1}, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = scriptedServerDatabase();
        // Answered from the initial 2. The script is put in afterwards, so that no entry is used
        // up before the start.
        ASSERT_TRUE(server->isRunning());
        server->scripted->script = c.script;
        waits.waited.clear();
        EXPECT_EQ(server->startDatabaseAndWait(), c.started);
        EXPECT_EQ(server->scripted->starts, 1);
        EXPECT_EQ(waits.waited, std::vector<double>(c.waits, 1.0));
    }
    EXPECT_EQ(progress->shown, 0);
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
    // The alternate button agrees to a further connection, so the same call that was just declined
    // now gives a second one.
    SRAlertPanel::setAskStep([](const String&, const String&, const String&, const String&) { return SRAlertPanel::Answer::AlternateButton; });
    auto restore = ScopeGuard([] { SRAlertPanel::setAskStep(nullptr); });
    auto second = server->newConnectionControllerOfClassNamed(*"PlainConnectionController"_s);
    ASSERT_TRUE(second);
    ASSERT_EQ(server->connectionControllers().size(), 2u);

    // Holds the number of open connections at the moment of each notification, as a count taken
    // afterwards could not show whether they were closed before or after it was posted.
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
    // The test still holds both connections, so they can be asked after the shutdown; they have
    // let go of their database controller.
    EXPECT_FALSE(first->databaseController());
    EXPECT_FALSE(second->databaseController());
}

TEST(DatabasesManager, AimedDatabasesAreKeptOnceInTheDefaultsAndHostsOnlyWhenReachable)
{
    // The manager is shared by the whole process, so it is made to read the emptied defaults
    // before names are added; otherwise names kept from earlier could turn up in the comparison.
    ScopedUserDefault aimed("AimedDatabases", Array::array());
    auto& manager = SRDatabasesManager::sharedManager();
    manager.readAimedDatabasesFromDefaults();
    // The same name and host added twice give the same answer but a single entry in the defaults.
    for (int time = 0; time < 2; ++time)
        EXPECT_EQ(manager.addAimedQualifiedDatabaseName(*"[SQLite]::Stock"_s, *"db.example"_s)->utf8(), "[SQLite]::Stock@db.example");
    manager.addAimedQualifiedDatabaseName(*"[FrontBase]::Sales"_s, *"localhost"_s);
    // Read afresh from the defaults at each call, so the checks see what was written there and not
    // what the manager remembers.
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
    // A refused initialiser leaves the record usable, and the same one is filled with all three
    // parts next.
    EXPECT_FALSE(record->initWithDatabaseController(server.get(), connection.get(), nullptr));
    ASSERT_TRUE(record->initWithDatabaseController(server.get(), connection.get(), context.get()));
    auto& manager = SRDatabasesManager::sharedManager();
    manager.registerDatabaseConnection(*record, *"4711-document"_s);
    // The very context that was registered comes back, compared by address. An unknown
    // identification and null both give nothing.
    EXPECT_EQ(manager.sharedEditingContextForUniqueIdent("4711-document"_s.get()), context.get());
    EXPECT_FALSE(manager.sharedEditingContextForUniqueIdent("4712-document"_s.get()));
    EXPECT_FALSE(manager.sharedEditingContextForUniqueIdent(nullptr));
}

TEST(DatabaseController, TheFrontBaseInitialisersAndTheItemProtocol)
{
    auto named = make<ScriptedDatabaseController>();
    named->initWithHost("db.example"_s.get(), "Sales"_s.get(), nullptr, true);
    EXPECT_EQ(named->adaptorName()->utf8(), "FrontBase");
    EXPECT_EQ(named->qualifiedDatabaseName()->utf8(), "[FrontBase]::Sales");
    // The second form takes a port number in place of a name, and the port then stands in the
    // qualified name.
    auto onPort = make<ScriptedDatabaseController>();
    onPort->initWithHost("db.example"_s.get(), Number::numberWithInt(20020).get(), "-cache=100"_s.get());
    EXPECT_EQ(onPort->qualifiedDatabaseName()->utf8(), "[FrontBase]::20020");
    EXPECT_EQ(descriptionOf(onPort->connectionDictionary().objectForKey("options"))->utf8(), "-cache=100");
    EXPECT_FALSE(onPort->hostManager()) << "a host without a database name gets no host manager";

    // Items of a container view are asked by name.
    EXPECT_EQ(descriptionOf(named->perform(Selector("itemTitle")).get())->utf8(), "Sales\ndb.example");
    EXPECT_FALSE(named->perform(Selector("itemImage")));
    std::vector<std::string> output;
    SRErrorManager::setOutputStep([&](const String& message) { output.push_back(message.utf8()); });
    auto restoreOutput = ScopeGuard([] { SRErrorManager::setOutputStep(nullptr); });
    // The class name is a setting of the class, not of one controller. Without it a double click
    // reports an error and opens nothing; with it the click opens a connection and shows it once.
    FBDatabaseController::setConnectionControllerClassName(nullptr);
    named->perform(Selector("itemDoubleClicked"));
    EXPECT_EQ(output, std::vector<std::string> {"ConnectionControllerClass has not been set yet!"});
    FBDatabaseController::setConnectionControllerClassName("PlainConnectionController"_s.get());
    auto restoreClass = ScopeGuard([] { FBDatabaseController::setConnectionControllerClassName(nullptr); });
    named->perform(Selector("itemDoubleClicked"));
    ASSERT_EQ(named->connectionControllers().size(), 1u);
    EXPECT_EQ(as<PlainConnectionController>(named->connectionControllers().front().get())->shown, 1);
    named->shutdown();
}

TEST(DatabaseController, StoppingWaitsUpToFiveSecondsForTheServerToReportTheStop)
{
    CountedWaits waits;
    std::vector<std::string> output;
    SRErrorManager::setOutputStep([&](const String& message) { output.push_back(message.utf8()); });
    auto restoreOutput = ScopeGuard([] { SRErrorManager::setOutputStep(nullptr); });
    struct Case {
        const char* name;
        bool acceptsStop;
        std::deque<int32_t> script;
        bool stopped;
        size_t waits;
        bool reported;
    };
    // With {3, 3, 0} two answers cost a wait each and the third ends it; with {3} the controller
    // gives up after five waits and reports. In the refused case the script would answer 0 at
    // once, so the false result comes from the refused stop alone, without waiting or reporting.
    const Case cases[] = {
        {"stopped at once", true, {0}, true, 0, false},
        {"stopped at the third question", true, {3, 3, 0}, true, 2, false},
        {"never stopped", true, {3}, false, 5, true},
        {"stop refused", false, {0}, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the stop count starts at 0. The channel reports 0 in each
        // case, which leaves the differing results to the script and to acceptsStop.
        auto server = make<ChannelDatabaseController>();
        server->initWithConnectionDic(*dictionaryOf({{"adaptorName", "FrontBase"}, {"hostName", "db.example"}, {"databaseName", "Sales"}}), false);
        server->channel->acceptsStop = c.acceptsStop;
        server->scripted->script = c.script;
        waits.waited.clear();
        output.clear();
        EXPECT_EQ(server->stopDatabase(), c.stopped);
        EXPECT_EQ(server->channel->stops, 1);
        EXPECT_EQ(waits.waited, std::vector<double>(c.waits, 1.0));
        EXPECT_EQ(output, c.reported ? std::vector<std::string> {"The database Sales did not stop."} : std::vector<std::string> {});
    }
}

// Deleting passes two gates, the question and then the log-on panel; only when both agree do the
// file and the connections go.
TEST(DatabaseController, DeletingAsksAndTakesTheConnectionsAlongOnlyWhenConfirmed)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    auto file = folder / "Stock";
    runInFile(*file, "CREATE TABLE items (id INTEGER);");
    auto panel = make<ScriptedLogOnPanel>();
    setLogOnPanel(panel.get());
    auto removePanel = ScopeGuard([] { setLogOnPanel(nullptr); });

    struct Case {
        const char* name;
        SRAlertPanel::Answer answer;
        bool panelConfirms;
        bool deleted;
        int panelRuns;
    };
    // No is the default button and Yes the alternate one. The cases share one file, so the case
    // that deletes it has to be the last.
    const Case cases[] = {
        {"answered No", SRAlertPanel::Answer::DefaultButton, true, false, 0},
        {"log-on cancelled", SRAlertPanel::Answer::AlternateButton, false, false, 1},
        {"answered Yes", SRAlertPanel::Answer::AlternateButton, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAlerts alerts(c.answer);
        auto database = make<ScriptedDatabaseController>();
        database->initWithConnectionDic(*dictionaryOf({{"adaptorName", "SQLite"}, {"hostName", "db.example"}, {"databaseName", "Stock"}, {"pathToDatabase", file->utf8().c_str()}}), false);
        auto connection = database->newConnectionControllerOfClassNamed(*"PlainConnectionController"_s);
        ASSERT_TRUE(connection);
        panel->confirms = c.panelConfirms;
        panel->runs = 0;
        EXPECT_EQ(database->deleteDatabase(), c.deleted);
        EXPECT_EQ(alerts.asked, std::vector<std::string> {"Delete Database|Do you really want to delete database [SQLite]::Stock@db.example?|No|Yes"});
        EXPECT_EQ(panel->runs, c.panelRuns);
        EXPECT_EQ(FileManager::defaultManager().fileExistsAtPath(*file), !c.deleted);
        EXPECT_EQ(connection->databaseController() != nullptr, !c.deleted) << "the connections go with the database only";
        database->shutdown();
    }
    // The panel outlives the loop and keeps what was preset last. No port is in the dictionary,
    // hence (nil).
    EXPECT_EQ(panel->preset, (std::vector<std::string> {"db.example", "Stock", "(nil)"}));

    // Installed after the ones of the loop are gone. It would answer Yes, so the false result
    // below cannot come from a declined question.
    ScriptedAlerts alerts(SRAlertPanel::Answer::AlternateButton);
    auto withoutHost = make<FBDatabaseController>();
    withoutHost->initWithConnectionDic(*dictionaryOf({{"adaptorName", "SQLite"}, {"databaseName", "Stock"}, {"pathToDatabase", file->utf8().c_str()}}), false);
    EXPECT_FALSE(withoutHost->deleteDatabase());
    EXPECT_TRUE(alerts.asked.empty()) << "nobody is asked about a database without a host";
}

TEST(DatabaseController, AChannelReportingTheStatusOfTheSameDatabaseIsFollowed)
{
    auto server = scriptedServerDatabase();
    ASSERT_TRUE(server->newConnectionControllerOfClassNamed(*"PlainConnectionController"_s));
    std::vector<size_t> openAtNotification;
    auto observation = NotificationCenter::defaultCenter().observe(&FBMDatabaseStatusChangedNotification, server.get(),
        [&](Notification&) { openAtNotification.push_back(server->connectionControllers().size()); });
    struct Case {
        const char* host;
        const char* database;
        int32_t status;
        std::vector<size_t> expected;
    };
    // The list of counts grows over the cases and is never cleared: the two foreign channels add
    // nothing, status 1 adds 1 with the connection still open, and status 0 adds 0 after it was
    // closed.
    const Case cases[] = {
        {"other.example", "Sales", 0, {}},
        {"db.example", "Stock", 0, {}},
        {"db.example", "Sales", 1, {1}},
        {"db.example", "Sales", 0, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.database + " " + std::to_string(c.status));
        auto channel = ReportingChannel::on(c.host, c.database, c.status);
        // The notification carries no more than the channel, so host, database name and status
        // have to be read from it.
        NotificationCenter::defaultCenter().postNotificationName(OVDatabaseChannelStatusChangedNotification, channel.get());
        EXPECT_EQ(openAtNotification, c.expected);
        // Even after a channel reported 0 the scripted host manager would still answer 2, and the
        // stored status stays with it.
        EXPECT_EQ(server->status(), DatabaseRunning) << "the stored status is the host manager's";
    }
    EXPECT_TRUE(server->connectionControllers().empty());
}
