// The database windows over the exec service stand-in on a loopback address of its own, with its
// folder of SQLite databases: the host and database browser, the creation panel and the
// databases overview, in offscreen windows.

#include "Quarivo/tests/FormViewsTestSupport.h"
#include "Quarivo/tests/FormWindowsTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesTableViewController.h"
#include "Appterra/tests/WindowTestConnection.h"
#include "Baserik/Defaults/SRUserDefaults.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/tests/ChannelTestSupport.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/DatabaseWindows/SRCreateDatabaseController.h"
#include "Quarivo/DatabaseWindows/SRDatabaseController.h"
#include "Quarivo/DatabaseWindows/SRDatabasesOverviewController.h"
#include "Quarivo/DatabaseWindows/SRDatabasesTableViewController.h"
#include "Quarivo/DatabaseWindows/SRSelectDatabaseController.h"
#include "Quarivo/Preferences/SRConnectionPreferencesPageController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives the database window controllers against a live service process and checks what they
// return, show and store. Every fixture test starts with two files, "Stock" and "Sales", in the
// service's folder, each of which the service offers as an SQLite database. Modal panels block in
// runModal, so a test first sets up a ModalAnswer whose callback types and clicks while the panel
// runs, then checks the returned name, the shared manager's aimed list and the files. The
// controllers and managers are shared between tests, which is why the fixture empties the
// manager's lists on both sides of each test. The row test replaces the host manager with a
// scripted one to reach statuses the service would not give on demand.
constexpr const char* servedHost = "127.0.0.3";

// A null array gives an empty vector, so a missing list compares equal to an empty one. The
// conditional yields a temporary that the range-for keeps alive for the whole loop.
std::vector<std::string> databaseTextsOf(const Array* texts)
{
    std::vector<std::string> found;
    for (const auto& text : texts ? texts->elements() : Array::Elements {})
        found.push_back(descriptionOf(text.get())->utf8());
    return found;
}

// A host manager whose statuses are set by the test.
class ScriptedStatusHost : public SRHostManager {
    OBJECT_CLASS(ScriptedStatusHost)
public:
    // Ignores the name, so the status a test writes is the answer for any database.
    int32_t statusForDatabaseWithQualifiedDatabaseName(const String&) override { return status; }
    int32_t status = DatabaseStatusNotDetermined;
};

class ScriptedStatusDatabase : public SRDatabaseController {
    OBJECT_CLASS(ScriptedStatusDatabase)
public:
    // Public so that a test can change the status after the row has been initialised; the row
    // keeps asking this same object.
    Ref<ScriptedStatusHost> host = make<ScriptedStatusHost>();

protected:
    // Returns the one scripted host whatever host name is passed, so a row named "...@elsewhere"
    // needs no machine of that name.
    Ref<SRHostManager> makeHostManager(const String&) override { return host; }
};

// What the overview's Connect sends to its target.
class ConnectTarget : public Object {
    OBJECT_CLASS(ConnectTarget)
public:
    // Raises before recording, so a refused connection leaves the list of connected objects as it
    // was.
    void connectTo(Object* database)
    {
        if (raises)
            throw InternalInconsistencyException("the connection was refused"_s);
        connected.push_back(database);
    }
    // Plain pointers kept for comparing identity; they do not keep the rows alive.
    std::vector<Object*> connected;
    bool raises = false;
};

// The exec service on its own loopback address with the databases "Sales" and "Stock"; the shared
// databases manager watches no host and aims at no database before and after each test.
class DatabaseWindowsTest : public ::testing::Test {
protected:
    // The order matters: the adaptor is loaded and the service's port is stored before the manager
    // is touched. A failed port assertion leaves SetUp early and skips the test body, but
    // GoogleTest still calls TearDown, so forgetAll has to work without the later steps having
    // run.
    void SetUp() override
    {
        ensureQuarivo();
        loadSQLiteAdaptor();
        ASSERT_NE(service.port(), 0);
        // The port is known only once the service runs, so it is stored here and not in a member
        // initialiser. The scoped default ends with the fixture.
        port = std::make_unique<ScopedUserDefault>("ExecService_PORT", Number::numberWithInt(service.port()));
        std::filesystem::create_directories(databasesFolder());
        // Opening the stream is enough to create an empty file. The files are made as Stock, then
        // Sales, while the browser test expects Sales first, so the order of the listing does not
        // come from the order of creation.
        for (const char* name : {"Stock", "Sales"})
            std::ofstream(databasesFolder() / name) << "";
        // Puts a step that does nothing into the database wait. The setting is global, so TearDown
        // sets it back to nullptr.
        setDatabaseWaitStep([](double) {});
        forgetAll();
    }
    void TearDown() override
    {
        forgetAll();
        setDatabaseWaitStep(nullptr);
    }
    // Takes both lists first, then removes each entry through the manager's own methods, so the
    // shared object itself is emptied and not just the stored default. Runs before and after each
    // test, because a failed assertion can leave a test before its own removals.
    static void forgetAll()
    {
        SRDatabasesManager& manager = SRDatabasesManager::sharedManager();
        const Ref<Array> aimedNames = manager.fullyQualifiedAimedDatabaseNames();
        const Ref<Array> hosts = manager.monitoredHosts();
        for (const auto& name : aimedNames->elements()) {
            Ref<String> qualified;
            Ref<String> host;
            OVHostManager::qualifiedDatabaseName(&qualified, &host, *as<String>(name.get()));
            manager.removeAimedQualifiedDatabaseName(*qualified, *host);
        }
        for (const auto& host : hosts->elements())
            manager.removeMonitoredHost(*as<String>(host.get()));
    }
    // Has to name the same directory as the --folder argument built for the service below; files
    // put here are what the service offers.
    std::filesystem::path databasesFolder() const { return service.folder() / "service"; }

    // Constructed before SetUp and destroyed after TearDown, so the removals in forgetAll happen
    // while this default is still scoped.
    ScopedUserDefault aimed {"AimedDatabases", nullptr};
    // The callback turns the port, port file and folder handed to it into the program's command
    // line. The address is servedHost, the same name the tests type as host.
    ServiceProcess service {EXEC_SERVICE_PROGRAM, [](int port, const std::string& portFile, const std::string& folder) {
        return std::vector<std::string> {"--folder", folder + "/service", "--address", servedHost, "--port", std::to_string(port), "--port-file", portFile};
    }};
    // Declared after the service, so it is destroyed first and the stored port goes before the
    // process does.
    std::unique_ptr<ScopedUserDefault> port;
};

} // namespace

DEFINE_CLASS(ScriptedStatusHost, SRHostManager, );
DEFINE_CLASS(ScriptedStatusDatabase, SRDatabaseController, );
// Registers the method under the name that Selector("connectTo:") looks up; without it the
// overview could not reach the target.
DEFINE_CLASS(ConnectTarget, Object, c.method("connectTo:", &ConnectTarget::connectTo););

TEST_F(DatabaseWindowsTest, TheBrowserOffersTheServedDatabasesAndAimsAtTheChosenOne)
{
    SRSelectDatabaseController& browser = SRSelectDatabaseController::controller();
    ASSERT_TRUE(browser.panel()) << "the form loads";
    std::vector<std::string> hosts;
    std::vector<std::string> offered;
    // A column without a matrix gives no titles, which is how a host that offers nothing shows up
    // in the second half of the test.
    auto columnTitles = [&](long column) {
        std::vector<std::string> titles;
        Matrix* cells = browser.browser()->matrixInColumn(column);
        for (long row = 0; cells && row < cells->numberOfRows(); ++row)
            titles.push_back(cells->cellAtRowColumn(row, 0)->title()->utf8());
        return titles;
    };
    std::string redrawnTitle;
    // Both flags start at the opposite of what is expected, so a callback that never ran makes the
    // checks fail.
    bool enabledBeforeChoice = true;
    bool enabledAfterChoice = false;
    {
        ModalAnswer answer([&] {
            GSPanel& panel = *browser.panel();
            EXPECT_FALSE(browser.selectButton()->isEnabled()) << "nothing offered yet";
            panel.makeFirstResponder(browser.hostNameField());
            postText(panel, servedHost);
            // Return in the host field fills both columns: the host in column 0 and its databases
            // in column 1, with no click in between.
            pressKey(panel, Qt::Key_Return);
            hosts = columnTitles(0);
            offered = columnTitles(1);
            // A database that comes after the column was filled does not shift its cells.
            std::ofstream(databasesFolder() / "Archive") << "";
            auto redrawn = make<BrowserCell>();
            // Asks for row 0 of the database column again while "Archive" exists. Archive would
            // come before Sales in a fresh sorted listing, so a title of "[SQLite]::Sales" shows
            // that the cell comes from the list the column was filled with.
            browser.browserWillDisplayCellAtRowColumn(browser.browser(), redrawn.get(), 0, 1);
            redrawnTitle = redrawn->title()->utf8();
            // Taken away again before the host is clicked. If the column were read anew with
            // Archive in it, row 1 would be Sales and no longer Stock.
            std::filesystem::remove(databasesFolder() / "Archive");
            browser.browser()->selectRowInColumn(0, 0);
            // The selection is made in code, so the browser's action is called by hand to let the
            // controller react.
            browser.browserHit(browser.browser());
            enabledBeforeChoice = browser.selectButton()->isEnabled();
            browser.browser()->selectRowInColumn(1, 1);
            browser.browserHit(browser.browser());
            enabledAfterChoice = browser.selectButton()->isEnabled();
            browser.selectButton()->performClick(nullptr);
        });
        auto chosen = browser.runModal();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->utf8(), std::string("[SQLite]::Stock@") + servedHost);
    }
    EXPECT_EQ(hosts, std::vector<std::string> {servedHost});
    EXPECT_EQ(offered, (std::vector<std::string> {"[SQLite]::Sales", "[SQLite]::Stock"}));
    EXPECT_EQ(redrawnTitle, "[SQLite]::Sales");
    EXPECT_FALSE(enabledBeforeChoice) << "a click in the host column";
    EXPECT_TRUE(enabledAfterChoice);
    // Choosing also has a lasting effect: the returned name is now the manager's one aimed
    // database.
    EXPECT_EQ(databaseTextsOf(SRDatabasesManager::sharedManager().fullyQualifiedAimedDatabaseNames().get()),
        std::vector<std::string> {std::string("[SQLite]::Stock@") + servedHost});

    // Cancel adds nothing; a host that offers no database leaves Select disabled.
    std::filesystem::remove(databasesFolder() / "Stock");
    std::filesystem::remove(databasesFolder() / "Sales");
    bool enabledWithoutDatabases = true;
    {
        ModalAnswer answer([&] {
            browser.browser()->selectRowInColumn(0, 0);
            // The host is still listed from the first run; clicking it again reads its databases
            // anew, and by now both files are gone.
            browser.browserHit(browser.browser());
            offered = columnTitles(1);
            enabledWithoutDatabases = browser.selectButton()->isEnabled();
            buttonTitled(*browser.panel()->contentView(), "Cancel")->performClick(nullptr);
        });
        // Cancel makes runModal return null, and the aimed count checked below stays at the 1 left
        // by the first choice.
        EXPECT_FALSE(browser.runModal());
    }
    EXPECT_TRUE(offered.empty());
    EXPECT_FALSE(enabledWithoutDatabases);
    EXPECT_EQ(SRDatabasesManager::sharedManager().fullyQualifiedAimedDatabaseNames()->count(), 1u);
}

TEST_F(DatabaseWindowsTest, TheCreationPanelMakesTheDatabaseOnTheHostAndAimsAtIt)
{
    SRCreateDatabaseController& creation = SRCreateDatabaseController::controller();
    ASSERT_TRUE(creation.mainWin()) << "the form loads";
    EXPECT_EQ(creation.mainWin()->title()->utf8(), "New Database");
    std::vector<std::string> adaptors;
    for (const auto& title : creation.adaptorPopUp()->itemTitles())
        adaptors.push_back(title->utf8());
    // An assertion and not an expectation, because the cases below pick adaptors by index: 0 is
    // FrontBase and 1 is SQLite.
    ASSERT_EQ(adaptors, (std::vector<std::string> {"FrontBase", "SQLite"}));
    SRDatabasesManager::sharedManager().addMonitoredHost(*String::withUTF8(servedHost));

    struct Case {
        const char* name;
        const char* host;
        size_t adaptor;
        const char* answer;
    };
    const std::string created = std::string("[SQLite]::Orders@") + servedHost;
    const Case cases[] = {
        {"Orders", servedHost, 1, nullptr}, // the second adaptor's databases are on this machine
        {"Orders", servedHost, 0, nullptr}, // the service makes no FrontBase database
        {"../Escape", servedHost, 0, nullptr},
    };
    std::string localHost;
    // Each case presses OK, and each must end with no name returned. The host text is read back
    // after the adaptor is picked and before OK is pressed.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ModalAnswer answer([&] {
            creation.databaseNameField().setStringValue(*String::withUTF8(each.name));
            creation.hostComboBox().setStringValue(*String::withUTF8(each.host));
            creation.adaptorPopUp()->selectItemAtIndex(each.adaptor);
            creation.adaptorPopUpClicked();
            localHost = creation.hostComboBox().stringValue()->utf8();
            creation.okButton()->performClick(nullptr);
        });
        EXPECT_FALSE(creation.runModal());
        EXPECT_EQ(localHost, each.adaptor == 1 ? "localhost" : each.host);
    }
    // From the databases folder, "../Escape" would resolve to the folder above it, so that is
    // where a stray file is looked for.
    EXPECT_FALSE(std::filesystem::exists(service.folder() / "Escape"));

    // The host keeps it: Return in the name creates the database with the second adaptor.
    ModalAnswer answer([&] {
        creation.adaptorPopUp()->selectItemAtIndex(1);
        creation.hostComboBox().setStringValue(*String::withUTF8(servedHost));
        GSPanel& panel = *creation.mainWin();
        panel.makeFirstResponder(&creation.databaseNameField());
        postText(panel, "Orders");
        pressKey(panel, Qt::Key_Return);
    });
    // The name comes back fully qualified, and the same string must then be in the aimed list,
    // with a regular file in the service's folder behind it.
    auto made = creation.runModal();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->utf8(), created);
    EXPECT_TRUE(std::filesystem::is_regular_file(databasesFolder() / "Orders"));
    EXPECT_EQ(databaseTextsOf(SRDatabasesManager::sharedManager().fullyQualifiedAimedDatabaseNames().get()), std::vector<std::string> {created});
}

TEST_F(DatabaseWindowsTest, ARowAnswersItsNamesAndTheLightOfItsStatus)
{
    auto row = make<SRDatabaseController>();
    row->initWithFullyQualifiedDatabaseName(*String::format("[SQLite]::Stock@%s", servedHost));
    const std::pair<const char*, std::string> keys[] = {
        {"hostName", servedHost},
        {"databaseName", "Stock"},
        {"adaptorName", "SQLite"},
        {"qualifiedDatabaseName", "[SQLite]::Stock"},
    };
    for (const auto& [key, value] : keys)
        EXPECT_EQ(descriptionOf(row->valueForKey(*String::withUTF8(key)).get())->utf8(), value) << key;
    EXPECT_FALSE(row->valueForKey(*"status"_s)) << "no other key";
    // Stock is a served file, so its light is the running one, although the test has not called
    // validateState on this row.
    EXPECT_EQ(row->valueForKey(*"state"_s).get(), FBDatabasesTableViewController::statusImage(DatabaseRunning));

    auto scripted = make<ScriptedStatusDatabase>();
    scripted->initWithFullyQualifiedDatabaseName(*"[SQLite]::Sales@elsewhere"_s);
    // The host's answer, and the light it shows.
    const std::pair<int32_t, int32_t> lights[] = {
        {DatabaseStopped, DatabaseStopped}, {DatabaseStarting, DatabaseStarting}, {DatabaseRunning, DatabaseRunning},
        {DatabaseStopping, DatabaseStopping}, {DatabaseStatusNotDetermined, DatabaseStatusNotDetermined}, {7, DatabaseStatusNotDetermined},
    };
    auto light = FBDatabasesTableViewController::statusImage;
    // Six pairs are tried but five images are expected, since the unknown status 7 shares the
    // light of DatabaseStatusNotDetermined.
    std::set<Image*> distinct;
    for (const auto& [status, shown] : lights) {
        scripted->host->status = status;
        // The light follows the host's answer only after this call, so each new scripted status is
        // followed by a validation before the image is read.
        scripted->validateState();
        EXPECT_EQ(scripted->valueForKey(*"state"_s).get(), light(shown)) << status;
        distinct.insert(light(shown));
    }

    EXPECT_EQ(distinct.size(), 5u) << "a light of its own for each status";

    auto hostless = make<ScriptedStatusDatabase>();
    // Set to running before the row is initialised, so that asking the host at any point would
    // show up as DatabaseRunning in the last check.
    hostless->host->status = DatabaseRunning;
    hostless->initWithFullyQualifiedDatabaseName(*"[SQLite]::Alone"_s);
    EXPECT_FALSE(hostless->valueForKey(*"hostName"_s));
    EXPECT_EQ(hostless->valueForKey(*"databaseName"_s).get()->description()->utf8(), "Alone");
    hostless->validateState();
    EXPECT_NE(hostless->status(), DatabaseRunning) << "a name without host is not asked for";
}

TEST_F(DatabaseWindowsTest, TheOverviewListsTheAimedDatabasesAndConnectsTheSelectedOne)
{
    SRDatabasesManager& manager = SRDatabasesManager::sharedManager();
    const auto host = String::withUTF8(servedHost);
    manager.addAimedQualifiedDatabaseName(*"[SQLite]::Stock"_s, *host);
    // No file of this name exists yet, which gives the list one running row and one whose status
    // cannot be determined.
    manager.addAimedQualifiedDatabaseName(*"[SQLite]::Gone"_s, *host);
    SRDatabasesOverviewController& overview = SRDatabasesOverviewController::sharedController();
    ASSERT_TRUE(overview.mainWin() && overview.tableView()) << "the form loads";
    EXPECT_EQ(overview.mainWin()->title()->utf8(), "Databases Manager");
    overview.validateStates();
    overview.showMainWin();
    TableView& table = *overview.tableView();
    // Reads the values through the table at the time of the call, so a changed status is seen
    // without waiting for a redraw. Images are compared by address, which works because
    // statusImage hands out the same object for the same status. An unknown column gives an empty
    // vector.
    auto column = [&](const char* identifier) {
        std::vector<Object*> values;
        TableColumn* shown = table.tableColumnWithIdentifier(*String::withUTF8(identifier));
        for (long row = 0; shown && row < table.numberOfRows(); ++row)
            values.push_back(table.objectValueForColumnRow(*shown, row).get());
        return values;
    };
    EXPECT_EQ(overview.displayGroup().numberOfDisplayedObjects(), 2u);
    // The display group already holds both rows, but the table catches up through the run loop, so
    // it is given time before its rows are counted.
    runUntil([&] { return table.numberOfRows() == 2; }, 2);
    ASSERT_EQ(table.numberOfRows(), 2);
    std::vector<std::string> names;
    for (Object* name : column("databaseName"))
        names.push_back(descriptionOf(name)->utf8());
    EXPECT_EQ(names, (std::vector<std::string> {"Stock", "Gone"}));
    auto light = FBDatabasesTableViewController::statusImage;
    EXPECT_EQ(column("state"), (std::vector<Object*> {light(DatabaseRunning), light(DatabaseStatusNotDetermined)}));
    EXPECT_EQ(table.tableColumnWithIdentifier(*"state"_s)->width(), 18);

    // The file comes: the next revalidation shows it running.
    std::ofstream(databasesFolder() / "Gone") << "";
    overview.validateStates();
    EXPECT_EQ(column("state")[1], light(DatabaseRunning));

    auto target = make<ConnectTarget>();
    overview.setConnectTarget(target.get(), Selector("connectTo:"));
    // Connect acts on the selected row, so Stock at index 0 is selected first; the target must
    // then receive that very row controller.
    overview.displayGroup().selectObject(overview.displayGroup().displayedObjects().objectAtIndex(0));
    buttonTitled(*overview.mainWin()->contentView(), "Connect")->performClick(nullptr);
    ASSERT_EQ(target->connected.size(), 1u);
    EXPECT_EQ(target->connected[0], overview.selectedDatabaseController());
    {
        AlertAnswers alerts;
        alerts.answer({"OK"});
        // The exception thrown by the target must end as one alert carrying its text, and must not
        // leave connectDatabase. The target records nothing this time, so its list stays at one
        // entry.
        target->raises = true;
        overview.connectDatabase();
        EXPECT_EQ(alerts.shown, 1);
        ASSERT_EQ(alerts.texts.size(), 1u);
        EXPECT_NE(alerts.texts[0].find("the connection was refused"), std::string::npos) << alerts.texts[0];
    }

    // Without a target the row opens a connection window with forms, of the class the program
    // names; while it names none, the kit tells so and opens nothing.
    overview.setConnectTarget(nullptr, Selector("connectTo:"));
    SRDatabaseController* selected = overview.selectedDatabaseController();
    ASSERT_TRUE(selected);
    // The class name is a static setting; the guard clears it even when an assertion below leaves
    // the test early.
    auto forgetClass = ScopeGuard([] { FBDatabaseController::setConnectionControllerClassName(nullptr); });
    FBDatabaseController::setConnectionControllerClassName("WindowTestConnection"_s.get());
    // Switched off first, so that formsShown being true later proves that Connect turned the forms
    // on.
    selected->setShowForms(false);
    buttonTitled(*overview.mainWin()->contentView(), "Connect")->performClick(nullptr);
    ASSERT_EQ(selected->connectionControllers().size(), 1u);
    auto* opened = as<WindowTestConnection>(selected->connectionControllers().front().get());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->shown, 1);
    EXPECT_TRUE(opened->formsShown);
    EXPECT_EQ(target->connected.size(), 1u) << "the target no longer";
    // Empties the list so that the check after the next attempt, made with no class named, speaks
    // for that attempt alone.
    selected->removeAllConnectionControllers();

    FBDatabaseController::setConnectionControllerClassName(nullptr);
    std::vector<std::string> told;
    // The step captures a local vector by reference, so it is taken out again right after the one
    // call it is meant to observe.
    SRErrorManager::setOutputStep([&](const String& message) { told.push_back(message.utf8()); });
    overview.connectDatabase();
    SRErrorManager::setOutputStep(nullptr);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("ConnectionControllerClass has not been set"), std::string::npos) << told[0];
    EXPECT_TRUE(selected->connectionControllers().empty());

    // Index 0 is selected afresh on each pass because the list shrinks: the first pass removes
    // Stock and the second removes Gone.
    for (int removed = 0; removed < 2; ++removed) {
        overview.displayGroup().selectObject(overview.displayGroup().displayedObjects().objectAtIndex(0));
        buttonTitled(*overview.mainWin()->contentView(), "Remove")->performClick(nullptr);
    }
    EXPECT_EQ(overview.displayGroup().numberOfDisplayedObjects(), 0u) << "removing the last aimed database empties the list at once";
    // The display group is empty at once, while the table follows through the run loop.
    EXPECT_TRUE(runUntil([&] { return table.numberOfRows() == 0; }, 2));
    EXPECT_EQ(manager.fullyQualifiedAimedDatabaseNames()->count(), 0u);
    overview.mainWin()->orderOut(nullptr);
}

TEST_F(DatabaseWindowsTest, TheConnectionPageTakesTheDatabaseChosenInTheBrowserAndAnnouncesIt)
{
    ScratchFolder home;
    // The settings file is written and read under this scratch home, so the test does not touch
    // the user's own.
    ScopedHome scopedHome(*home.path);
    ScopedUserDefault settings[] = {{"host", "old.example"_s}, {"usesDatabaseName", "NO"_s}, {"database", nullptr}, {"port", "20020"_s},
        {"adaptorName", "FrontBase"_s}, {"application", nullptr}, {"readOnlyServer", nullptr}, {"readOnlyDatabase", nullptr},
        {"DownloadNewOrvantaFile", nullptr}};
    // With the host monitored beforehand, the browser lists it in row 0 of its first column and
    // nothing has to be typed.
    SRDatabasesManager::sharedManager().addMonitoredHost(*String::withUTF8(servedHost));
    SRConnectionPreferencesPageController& page = SRConnectionPreferencesPageController::controller();
    ASSERT_TRUE(page.pageView());
    page.loadPreferences();
    std::vector<std::string> announced;
    ObserverToken observer = NotificationCenter::defaultCenter().observe(&SRConnectionPreferencePageDatabaseWasSetNotification, &page,
        [&](Notification& notification) { announced.push_back(textOfValue(notification.userInfo()->objectForKey("fullyQualifiedDatabaseName"))); });

    // Cancelled: nothing changes.
    SRSelectDatabaseController& browser = SRSelectDatabaseController::controller();
    {
        ModalAnswer answer([&] { buttonTitled(*browser.panel()->contentView(), "Cancel")->performClick(nullptr); });
        // Runs the shared browser modally, so it returns only after the callback has pressed a
        // button. With Cancel, no notification goes out and the host field keeps its text.
        page.set(nullptr);
    }
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(page.hostField()->stringValue()->utf8(), "old.example");

    {
        ModalAnswer answer([&] {
            browser.browser()->selectRowInColumn(0, 0);
            browser.browserHit(browser.browser());
            browser.browser()->selectRowInColumn(1, 1);
            browser.browserHit(browser.browser());
            browser.selectButton()->performClick(nullptr);
        });
        page.set(nullptr);
    }
    const std::string chosen = std::string("[SQLite]::Stock@") + servedHost;
    EXPECT_EQ(announced, std::vector<std::string> {chosen});
    EXPECT_TRUE(page.usesDatabaseName());
    EXPECT_EQ(page.useLabel()->stringValue()->utf8(), "Database:");
    const std::pair<const char*, std::string> stored[] = {
        {"host", servedHost}, {"database", "Stock"}, {"adaptorName", "SQLite"}, {"usesDatabaseName", "YES"}, {"port", ""}};
    // Each key is checked twice, in the live defaults and in the settings file, since a value
    // could reach the one without the other.
    for (const auto& [key, value] : stored) {
        EXPECT_EQ(textOfValue(UserDefaults::standardUserDefaults().objectForKey(*String::withUTF8(key)).get()), value) << key;
        EXPECT_EQ(textOfValue(SRUserDefaults::withFile(*SRUserDefaults::processFilePath())->objectForKey(*String::withUTF8(key)).get()), value)
            << key << " in the settings file";
    }
}

TEST_F(DatabaseWindowsTest, TheMonitorIsBuiltFromItsFormAndActsOnTheSelectedDatabase)
{
    ScopedUserDefault monitored("MonitoredDatabases", nullptr);
    FBDatabasesManager& manager = FBDatabasesManager::sharedManager();
    ASSERT_TRUE(manager.addMonitoredDatabase(*"Stock"_s, *String::withUTF8(servedHost), nullptr, "SQLite"_s.get()));
    SRDatabasesTableViewController& monitor = SRDatabasesTableViewController::sharedController();
    monitor.showMainWin(nullptr);
    ASSERT_TRUE(as<GSWindow>(monitor.mainWin())) << "the window of the form";
    EXPECT_EQ(monitor.mainWin()->title()->utf8(), "Database Monitor");
    TableView& table = *monitor.tableView();
    EXPECT_EQ(table.dataSource(), static_cast<Object*>(&monitor));
    // The columns are identified by digits: "0" holds the status light, "1" the database name and
    // "2" the host.
    TableColumn* status = table.tableColumnWithIdentifier(*"0"_s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->width(), 18);
    EXPECT_EQ(status->resizingMask(), TableColumnNoResizing);
    ASSERT_EQ(table.numberOfRows(), 1);
    EXPECT_EQ(textOfValue(monitor.tableViewObjectValueForTableColumnRow(&table, table.tableColumnWithIdentifier(*"1"_s), 0)), "Stock");
    EXPECT_EQ(textOfValue(monitor.tableViewObjectValueForTableColumnRow(&table, table.tableColumnWithIdentifier(*"2"_s), 0)), servedHost);
    EXPECT_TRUE(as<Image>(monitor.tableViewObjectValueForTableColumnRow(&table, status, 0))) << "the status light";

    EXPECT_FALSE(monitor.demonitorButton()->isEnabled()) << "nothing selected";
    // Selecting the row must enable both buttons at once; no run loop turn is allowed for it.
    table.selectRow(0, false);
    EXPECT_TRUE(monitor.demonitorButton()->isEnabled());
    EXPECT_TRUE(monitor.connectButton()->isEnabled());
    monitor.demonitorButton()->performClick(nullptr);
    // The row disappears through the run loop, so the table is polled before the manager's list is
    // read.
    EXPECT_TRUE(runUntil([&] { return table.numberOfRows() == 0; }, 2)) << "the form's Remove takes the database off the monitor";
    const Ref<Array> left = manager.monitoredDatabasesOnHost(*String::withUTF8(servedHost));
    // A null list counts as zero, so the check holds whether the manager keeps an empty list for
    // the host or none.
    EXPECT_EQ(left ? left->count() : 0u, 0u);
    // Taking the database off the monitor is separate from dropping its host, so the host is
    // removed here to leave the shared manager without it.
    manager.removeMonitoredHost(*String::withUTF8(servedHost));
    monitor.mainWin()->orderOut(nullptr);
}
