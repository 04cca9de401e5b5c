// The databases window offscreen over a monitor read from "MonitoredDatabases": SQLite files of a
// scratch home on two local host names and FrontBase databases of the throwaway cluster, one of
// them stopped. The table and container variants, their buttons, menu items and actions.

#include "DesktopTestSupport.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/Administration/DatabaseManager.h"
#include "Appterra/tests/WindowTestConnection.h"
#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Desktop/DatabaseWindows/FBCreateDatabaseController.h"
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesContainerViewController.h"
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesTableViewController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"
#include "Platform/FBAccess/FBExecHandler.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Containers/TabView.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Platform/Gui/Windows/Window.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// A connection whose log-on raises, as a broken model bundle would.
class RaisingTestConnection : public FBConnectionController {
    // The macro pairs with DEFINE_CLASS below the unnamed namespace. The class has to be known by
    // name because a test hands it to setConnectionControllerClassName as a string, not as a type.
    OBJECT_CLASS(RaisingTestConnection)
public:
    // Throwing here, instead of answering false, lets the exception travel up through the window's
    // connect action, where AnActionThatRaisesShowsTheReasonUnderTheProcessName expects it to end
    // as an alert.
    bool shouldCreateMetaController() override { throw InternalInconsistencyException("the model bundle is broken"); }
};

// Answers every alert with the given button and keeps the questions.
struct AnsweredAlerts {
    // The ask step is one slot shared by the whole process, so a second AnsweredAlerts replaces
    // the first. The installed function captures this, so the object must stay where it was built.
    explicit AnsweredAlerts(SRAlertPanel::Answer answer)
    {
        SRAlertPanel::setAskStep([this, answer](const String& title, const String& message, const String& defaultButton, const String& alternateButton) {
            // One entry is title, message, default button and alternate button joined by bars. An
            // empty alternate title still leaves its bar, as in "name|reason|OK|".
            asked.push_back(title.utf8() + "|" + message.utf8() + "|" + defaultButton.utf8() + "|" + alternateButton.utf8());
            return answer;
        });
    }
    // Clears the slot, as the installed function would otherwise point at a destroyed object. It
    // does not bring back an earlier step, so these objects cannot be nested.
    ~AnsweredAlerts() { SRAlertPanel::setAskStep(nullptr); }
    std::vector<std::string> asked;
};

// A null value becomes "(nil)", so a missing cell shows up as a readable mismatch in a comparison.
std::vector<std::string> descriptions(const std::vector<Object*>& values)
{
    std::vector<std::string> texts;
    for (Object* value : values)
        texts.push_back(value ? descriptionOf(value)->utf8() : "(nil)");
    return texts;
}

// Whether start, stop, remove, delete and connect are enabled.
struct ButtonStates {
    // Tests fill this by position, so the order here must match the one in buttons() and in the
    // expected values. With {true, false, true, true, true} stop alone is disabled, the state of
    // one stopped database.
    bool start, stop, remove, del, connect;
    bool operator==(const ButtonStates&) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// ButtonStates. Without it a failed comparison would print raw bytes.
void PrintTo(const ButtonStates& states, std::ostream* out)
{
    *out << "start " << states.start << ", stop " << states.stop << ", remove " << states.remove << ", delete " << states.del
         << ", connect " << states.connect;
}

// Each test starts with five rows: Orders at 0, Missing at 1, Stock at 2, the running FrontBase
// database at 3 and the stopped one at 4. The window is a shared controller that outlives the
// test, while the monitor belongs to the fixture, so SetUp joins them and TearDown has to part
// them again.
class DatabasesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktopApplication();
        loadSQLiteAdaptor();
        loadFrontBaseAdaptor();
        // A fatal failure in SetUp skips the test body, but TearDown still runs and must cope with
        // a half-built fixture.
        ASSERT_TRUE(PostgresTestCluster::shared().isRunning()) << PostgresTestCluster::shared().failure();
        runningDatabase = createTestDatabase("winrunning");
        stoppedDatabase = createTestDatabase("winstopped");
        // The database is stopped before the monitor reads its list, so it is first seen as
        // stopped. It still exists, which lets tests start or delete it.
        auto exec = FBExecHandler::handlerForHost(*"127.0.0.1"_s);
        ASSERT_TRUE(exec && exec->killDatabaseNamed(*String::withUTF8(stoppedDatabase)));

        // An empty file is a valid empty SQLite database, so Orders and Stock count as running. No
        // file is made for Missing, which leaves its status undetermined.
        auto files = std::filesystem::path(home.path->utf8()) / "Library/SQLite/Databases";
        std::filesystem::create_directories(files);
        for (const char* name : {"Orders", "Stock"})
            std::ofstream(files / name) << "";
        // The default maps a host name to entries of the form "[adaptor]::database". The entries
        // under localhost are not in the order the window shows, so the row tests prove that
        // sorting takes place.
        auto hosts = MutableDictionary::dictionary();
        hosts->setObjectForKey(Array::withObjects({String::withUTF8("[FrontBase]::" + stoppedDatabase), "[SQLite]::Stock"_s,
                                                      String::withUTF8("[FrontBase]::" + runningDatabase), "[SQLite]::Missing"_s})
                                   .get(),
            "localhost");
        hosts->setObjectForKey(Array::withObjects({"[SQLite]::Orders"_s}).get(), "127.0.0.1");
        // The default has to be written before the monitor is told to read it on the next line.
        UserDefaults::standardUserDefaults().setObjectForKey(hosts.get(), *"MonitoredDatabases"_s);
        monitor->readMonitoredDatabasesFromDefaults();
        // Four entries under localhost and one under 127.0.0.1. The row numbers used by the tests
        // rest on this count.
        ASSERT_EQ(monitor->databaseControllers()->count(), 5u);

        window.setDatabasesManager(monitor.get());
        window.showMainWin(nullptr);
        ASSERT_TRUE(window.isVisible());
    }

    void TearDown() override
    {
        // There may be no window yet if SetUp stopped early. The selection is cleared while the
        // manager is still set, so the next test does not inherit it from the shared controller.
        if (window.mainWin()) {
            window.mainWin()->orderOut(nullptr);
            window.tableView()->deselectAll(nullptr);
        }
        // The shared window must let go of the monitor before the fixture's reference to it goes
        // away.
        window.setDatabasesManager(nullptr);
        // The class name is static state too; left in place, it would decide which connections
        // later tests open.
        FBDatabaseController::setConnectionControllerClassName(nullptr);
    }

    // The values of a column, top row first.
    std::vector<Object*> column(const char* identifier)
    {
        // Asks the window's data source method directly, so the result is what the table would be
        // given now, not what was last drawn. The pointers are not owned. An unknown identifier
        // gives an empty list.
        TableView& table = *window.tableView();
        TableColumn* shown = table.tableColumnWithIdentifier(*String::withUTF8(identifier));
        std::vector<Object*> values;
        for (long row = 0; shown && row < table.numberOfRows(); ++row)
            values.push_back(window.tableViewObjectValueForTableColumnRow(&table, shown, row));
        return values;
    }

    // Looks the name up in column "1", the database names, and gives -1 when it is not listed.
    // Rows shift as databases come and go, so ask again after a change; callers that index with
    // the result need the database to be present.
    long rowOf(const std::string& database)
    {
        auto names = descriptions(column("1"));
        auto found = std::find(names.begin(), names.end(), database);
        return found == names.end() ? -1 : long(found - names.begin());
    }

    void select(const std::set<long>& rows)
    {
        // Clearing first means that an empty set selects nothing, and that choosing the same row
        // again still passes through an empty selection.
        window.tableView()->deselectAll(nullptr);
        window.tableView()->selectRowIndexes(rows, false);
    }

    // Reads the live buttons in the field order of ButtonStates; removal is the button the window
    // calls demonitor.
    ButtonStates buttons() const
    {
        return {window.startButton()->isEnabled(), window.stopButton()->isEnabled(), window.demonitorButton()->isEnabled(),
            window.delButton()->isEnabled(), window.connectButton()->isEnabled()};
    }

    // Declaration order matters from here on: the scoped home uses the folder's path, and the
    // monitor is made after the home and defaults are in place. Destruction runs the other way
    // round.
    ScratchFolder home;
    ScopedHome scopedHome {*home.path};
    ScopedUserDefault homeBased {"SQLiteHomeBased", "YES"_s.get()};
    ScopedUserDefault monitored {"MonitoredDatabases", nullptr};
    Ref<FBDatabasesManager> monitor = make<FBDatabasesManager>();
    // A reference to the one shared controller, so anything a test changes in it lasts until
    // something undoes it.
    FBDatabasesTableViewController& window = FBDatabasesTableViewController::sharedController();
    std::string runningDatabase;
    std::string stoppedDatabase;
};

} // namespace

// Stands at global scope, where the names of the unnamed namespace above are still visible.
DEFINE_CLASS(RaisingTestConnection, FBConnectionController, );

TEST_F(DatabasesWindowTest, RowsAreSortedByHostAndDatabaseWithTheirStatusLights)
{
    EXPECT_EQ(window.nibName()->utf8(), "FBDatabasesTableView");
    EXPECT_EQ(&FBDatabasesTableViewController::sharedController(), &window);
    EXPECT_TRUE(Class::named("FBDatabasesTableViewController") && Class::named("FBDatabasesContainerViewController") && Class::named("FBCreateDatabaseController"));
    // A set of pointers counts distinct image objects: two statuses sharing one image would bring
    // the size below five.
    std::set<Image*> lights;
    for (int32_t status : {0, 1, 2, 3, -1})
        lights.insert(FBDatabasesTableViewController::statusImage(status));
    EXPECT_EQ(lights.size(), 5u) << "a light of its own for each status";
    EXPECT_FALSE(lights.contains(nullptr));
    // A status outside the known values falls back to the image of -1.
    EXPECT_EQ(FBDatabasesTableViewController::statusImage(7), FBDatabasesTableViewController::statusImage(-1));

    EXPECT_EQ(descriptions(column("2")), (std::vector<std::string> {"127.0.0.1", "localhost", "localhost", "localhost", "localhost"}));
    EXPECT_EQ(descriptions(column("1")), (std::vector<std::string> {"Orders", "Missing", "Stock", runningDatabase, stoppedDatabase}))
        << "by host, then by database, letter case aside";
    EXPECT_EQ(descriptions(column("3")), (std::vector<std::string> {"SQLite", "SQLite", "SQLite", "FrontBase", "FrontBase"}));
    // The lights are compared by address, which works because statusImage hands out the same
    // object for the same status.
    auto light = FBDatabasesTableViewController::statusImage;
    EXPECT_EQ(column("0"), (std::vector<Object*> {light(DatabaseRunning), light(DatabaseStatusNotDetermined), light(DatabaseRunning),
                               light(DatabaseRunning), light(DatabaseStopped)}));
    EXPECT_TRUE(as<ImageCell>(window.tableView()->tableColumnWithIdentifier(*"0"_s)->dataCell())) << "the status column shows images";

    // Shown again, the window comes to the front and tells that it became key.
    int becameKey = 0;
    auto observation = NotificationCenter::defaultCenter().observe(&DatabasesViewControllerDidBecomeKeyNotification, &window, [&](Notification&) { ++becameKey; });
    window.mainWin()->orderOut(nullptr);
    EXPECT_FALSE(window.isVisible());
    window.showMainWin(nullptr);
    EXPECT_TRUE(window.isVisible());
    // Becoming key is reported through the event loop, so the test waits for it instead of
    // checking at once.
    EXPECT_TRUE(runUntil([&] { return becameKey > 0; }));
}

TEST_F(DatabasesWindowTest, TheStartButtonStartsTheSelectedStoppedDatabaseWithoutOptionsAndItsRowFollows)
{
    select({rowOf(stoppedDatabase)});
    ASSERT_TRUE(window.startButton()->isEnabled());
    // Kept so that the test can show, after the table has refreshed, that the same controller is
    // still selected.
    auto* stopped = window.selectedDatabaseController();
    ASSERT_TRUE(stopped);
    window.startButton()->performClick(nullptr);
    // The database is monitored under localhost but asked about through 127.0.0.1. Both names
    // reach the same cluster, so this checks the real state apart from the window.
    auto exec = FBExecHandler::handlerForHost(*"127.0.0.1"_s);
    ASSERT_TRUE(exec);
    EXPECT_EQ(exec->statusForDatabaseNamed(*String::withUTF8(stoppedDatabase)), DatabaseRunning);
    EXPECT_EQ(descriptionOf(stopped->connectionDictionary().objectForKey("options"))->utf8(), "");
    EXPECT_EQ(column("0")[size_t(rowOf(stoppedDatabase))], FBDatabasesTableViewController::statusImage(DatabaseRunning));
    EXPECT_EQ(window.selectedDatabaseController(), stopped);
    // Start and stop have changed places compared with the stopped state; the other three stay
    // enabled.
    EXPECT_EQ(buttons(), (ButtonStates {false, true, true, true, true}));
}

TEST_F(DatabasesWindowTest, ButtonsFollowTheSelectionWhileStartStopAndConnectMenuItemsStayOff)
{
    // The rows can be looked up once, because no case below adds or removes a database.
    long stopped = rowOf(stoppedDatabase), running = rowOf(runningDatabase), stock = rowOf("Stock"), missing = rowOf("Missing");
    struct Case {
        const char* name;
        std::set<long> rows;
        ButtonStates expected;
    };
    // Start is enabled when the selection is stopped and stop when it is running. A mixed
    // selection or an undetermined status disables both, while remove, delete and connect just
    // need a selection.
    const std::vector<Case> cases = {
        {"nothing", {}, {false, false, false, false, false}},
        {"one stopped", {stopped}, {true, false, true, true, true}},
        {"two running", {running, stock}, {false, true, true, true, true}},
        {"one stopped and one running", {stopped, running}, {false, false, true, true, true}},
        {"status not determined", {missing}, {false, false, true, true, true}},
    };
    auto menuItem = [](const char* action) { return make<MenuItem>(*"Item"_s, Selector(action), *""_s); };
    for (const auto& c : cases) {
        select(c.rows);
        EXPECT_EQ(buttons(), c.expected) << c.name;
        // These three validate as off even where the matching button is on, for example
        // startDatabase: with one stopped database selected.
        for (const char* action : {"startDatabase:", "stopDatabase:", "connect:"})
            EXPECT_FALSE(window.validateMenuItem(menuItem(action).get())) << c.name << " " << action;
        for (const char* action : {"demonitorDatabase:", "delete:", "administer:"})
            EXPECT_EQ(window.validateMenuItem(menuItem(action).get()), !c.rows.empty()) << c.name << " " << action;
        // Creating a database does not depend on the selection, so this item is valid with nothing
        // selected as well.
        EXPECT_TRUE(window.validateMenuItem(menuItem("newDatabase:").get())) << c.name;
    }
}

TEST_F(DatabasesWindowTest, AStatusNotificationRefreshesTheWholeTableAndTheButtons)
{
    long running = rowOf(runningDatabase);
    select({running});
    ASSERT_EQ(buttons(), (ButtonStates {false, true, true, true, true}));
    // Stopped behind the window's back; another database joins the monitor, whose own notice is
    // still to come.
    auto exec = FBExecHandler::handlerForHost(*"127.0.0.1"_s);
    // The kill goes straight to the cluster, so the window keeps its old light until the
    // controller updates its status.
    ASSERT_TRUE(exec && exec->killDatabaseNamed(*String::withUTF8(runningDatabase)));
    ASSERT_TRUE(monitor->addMonitoredDatabase(*"Archive"_s, *"127.0.0.1"_s, nullptr, "SQLite"_s.get()));
    // The monitor already holds six databases, but its notice waits for the run loop, which has
    // not turned yet.
    ASSERT_EQ(window.tableView()->numberOfRows(), 5);

    FBDatabaseController* controller = monitor->databaseControllerForDatabase(*String::withUTF8(runningDatabase), *"localhost"_s, "FrontBase"_s.get());
    ASSERT_TRUE(controller);
    // The checks that follow run without a turn of the run loop, so the refresh has to happen
    // within this call.
    controller->updateStatus();
    EXPECT_EQ(window.tableView()->numberOfRows(), 6) << "the whole list was read again";
    EXPECT_EQ(descriptions(column("1")).front(), "Archive");
    EXPECT_EQ(column("0")[size_t(rowOf(runningDatabase))], FBDatabasesTableViewController::statusImage(DatabaseStopped));
    select({rowOf(runningDatabase)});
    EXPECT_EQ(buttons(), (ButtonStates {true, false, true, true, true}));
}

TEST_F(DatabasesWindowTest, ADoubleClickConnectsWithFormsAndConnectToSchemaWithout)
{
    // Must come before the first connection, as the name decides which class the controllers
    // create.
    FBDatabaseController::setConnectionControllerClassName("WindowTestConnection"_s.get());
    // databaseControllers() is in row order, so a table row serves directly as an index.
    auto* running = as<FBDatabaseController>(window.databaseControllers()->objectAtIndex(size_t(rowOf(runningDatabase))));
    auto* stock = as<FBDatabaseController>(window.databaseControllers()->objectAtIndex(size_t(rowOf("Stock"))));

    select({rowOf("Stock")});
    window.connectToSchema(nullptr);
    ASSERT_EQ(stock->connectionControllers().size(), 1u);
    EXPECT_FALSE(as<WindowTestConnection>(stock->connectionControllers().front().get())->formsShown);

    // A real double click on the row's database name.
    TableView& table = *window.tableView();
    Window& mainWin = *window.mainWin();
    View& content = *mainWin.contentView();
    // Column index 1 holds the database name. The cell's rectangle is in table coordinates and is
    // converted to the content view, against which the posted mouse points are worked out.
    Rect cell = table.convertRectToView(table.frameOfCellAtColumnRow(1, rowOf(runningDatabase)), &content);
    double contentHeight = content.frame().size.height;
    // Both clicks are queued before any is delivered, so they arrive together as a double click.
    // The height is measured from the opposite edge: in a content view 400 high, a cell centred at
    // 380 is clicked at 20.
    for (int click = 0; click < 2; ++click) {
        postMousePress(mainWin, cell.midX(), contentHeight - cell.midY());
        postMouseRelease(mainWin, cell.midX(), contentHeight - cell.midY());
    }
    deliverPostedInput();
    ASSERT_EQ(running->connectionControllers().size(), 1u) << "the double click connected";
    auto* connection = as<WindowTestConnection>(running->connectionControllers().front().get());
    EXPECT_TRUE(connection->formsShown);
    EXPECT_EQ(connection->shown, 1);
    EXPECT_TRUE(running->showForms());
    EXPECT_EQ(stock->connectionControllers().size(), 1u) << "only the double-clicked database";
    running->removeAllConnectionControllers();
    stock->removeAllConnectionControllers();
}

TEST_F(DatabasesWindowTest, TheDeleteQuestionsDefaultDeletesNothingAndAsksNothingFurther)
{
    select({rowOf(stoppedDatabase)});
    auto exec = FBExecHandler::handlerForHost(*"127.0.0.1"_s);
    ASSERT_TRUE(exec);
    {
        AnsweredAlerts alerts(SRAlertPanel::Answer::DefaultButton);
        window.deleteDatabase(nullptr);
        // The default answer is Cancel, so exactly one question is asked; a second entry would
        // mean that the deletion had gone on.
        EXPECT_EQ(alerts.asked, std::vector<std::string> {"Delete Database|Delete the selected databases with all their data?|Cancel|Continue"});
    }
    // Stopped, not undetermined, is the proof that the database still exists.
    EXPECT_EQ(exec->statusForDatabaseNamed(*String::withUTF8(stoppedDatabase)), DatabaseStopped) << "still there";
    {
        // Going on, the database asks again; its default keeps it as well.
        AnsweredAlerts alerts(SRAlertPanel::Answer::AlternateButton);
        // Replaces the step that alerts installed, since the two questions need different answers.
        // The title is stored first, so the size is 1 at the first question, which continues, and
        // 2 at the second, which takes the default. The destructor of alerts clears this step too.
        SRAlertPanel::setAskStep([&alerts](const String& title, const String&, const String&, const String&) {
            alerts.asked.push_back(title.utf8());
            return alerts.asked.size() == 1 ? SRAlertPanel::Answer::AlternateButton : SRAlertPanel::Answer::DefaultButton;
        });
        window.deleteDatabase(nullptr);
        EXPECT_EQ(alerts.asked, (std::vector<std::string> {"Delete Database", "Delete Database"}));
    }
    EXPECT_EQ(exec->statusForDatabaseNamed(*String::withUTF8(stoppedDatabase)), DatabaseStopped);
}

TEST_F(DatabasesWindowTest, AnActionThatRaisesShowsTheReasonUnderTheProcessName)
{
    FBDatabaseController::setConnectionControllerClassName("RaisingTestConnection"_s.get());
    select({rowOf("Stock")});
    AnsweredAlerts alerts(SRAlertPanel::Answer::DefaultButton);
    window.connect(nullptr);
    // The action returns normally, having turned the exception into an alert. The closing bar
    // stands for the empty alternate button.
    EXPECT_EQ(alerts.asked, std::vector<std::string> {ProcessInfo::processInfo().processName()->utf8() + "|the model bundle is broken|OK|"});
}

TEST_F(DatabasesWindowTest, TheSelectionStaysOnItsDatabasesWhenRowsComeAndGo)
{
    select({rowOf("Missing"), rowOf("Orders")});
    window.demonitorDatabase(nullptr);
    // One pass without waiting delivers the monitor's pending notice, on which the table reads its
    // rows again.
    RunLoop::main().runOnce(0);
    EXPECT_EQ(descriptions(column("1")), (std::vector<std::string> {"Stock", runningDatabase, stoppedDatabase}));
    // The removed databases were at rows 0 and 1. Had the row numbers been kept, Stock and the
    // running database would now be selected.
    EXPECT_EQ(window.tableView()->numberOfSelectedRows(), 0) << "the selection went with its rows, not to the rows now there";
    EXPECT_EQ(buttons(), (ButtonStates {false, false, false, false, false}));

    select({rowOf(stoppedDatabase)});
    ASSERT_TRUE(monitor->addMonitoredDatabase(*"Archive"_s, *"127.0.0.1"_s, nullptr, "SQLite"_s.get()));
    RunLoop::main().runOnce(0);
    ASSERT_EQ(descriptions(column("1")).front(), "Archive");
    // The stopped database was at row 2 and is at row 3 once Archive is there, so a selection kept
    // by number would give the running one.
    auto* selected = window.selectedDatabaseController();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->database()->utf8(), stoppedDatabase) << "a row above it moved it down";
    EXPECT_EQ(buttons(), (ButtonStates {true, false, true, true, true}));
}

TEST_F(DatabasesWindowTest, TheContainerVariantShowsTheSameDatabases)
{
    // This is a controller of its own, not the shared one, and it watches the same monitor as the
    // table.
    auto containers = make<FBDatabasesContainerViewController>();
    containers->setDatabasesManager(monitor.get());
    containers->showMainWin(nullptr);
    ASSERT_TRUE(containers->isVisible());
    FBContainerView* view = containers->containerView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->dataSource(), containers.get());
    auto* scrollView = as<ScrollView>(containers->mainWin()->contentView());
    ASSERT_TRUE(scrollView) << "a scroll view is the window's content";
    EXPECT_EQ(scrollView->documentView(), view);

    std::vector<Object*> items;
    // The array is held in a local because the raw pointers collected from it are not owned.
    auto shownItems = view->items();
    for (const auto& item : shownItems->elements())
        items.push_back(item.get());
    std::vector<Object*> rows;
    auto shownRows = window.databaseControllers();
    for (const auto& row : shownRows->elements())
        rows.push_back(row.get());
    // Compares addresses in order, so both windows must show the very same controllers, not equal
    // copies.
    EXPECT_EQ(items, rows) << "the table's databases in the table's order";
    EXPECT_EQ(view->subviews().size(), 5u) << "an item view each";

    view->selectItemAtIndex(3, false);
    // The first call replaces the selection, and this one extends it, giving items 3 and 4.
    view->selectItemAtIndex(4, true);
    auto selected = containers->selectedDatabaseControllers();
    ASSERT_EQ(selected->count(), 2u);
    // With several selected, the single accessor gives the first in row order.
    EXPECT_EQ(containers->selectedDatabaseController(), rows[3]);
    auto menuItem = make<MenuItem>(*"Remove"_s, Selector("demonitorDatabase:"), *""_s);
    EXPECT_TRUE(containers->validateMenuItem(menuItem.get()));

    // The monitor's change reaches the container as it reaches the table; the selection stays on
    // its databases.
    monitor->removeMonitoredDatabase(*"Orders"_s, "SQLite"_s.get(), *"127.0.0.1"_s);
    RunLoop::main().runOnce(0);
    EXPECT_EQ(view->items()->count(), 4u);
    // Orders was item 0, so the selected databases moved from 3 and 4 to 2 and 3. The list taken
    // before the change must still match.
    EXPECT_EQ(containers->selectedDatabaseControllers()->elements(), selected->elements());
    // Removing both selected databases leaves an empty selection, which also turns the remove item
    // off.
    monitor->removeMonitoredDatabase(*String::withUTF8(runningDatabase), "FrontBase"_s.get(), *"localhost"_s);
    monitor->removeMonitoredDatabase(*String::withUTF8(stoppedDatabase), "FrontBase"_s.get(), *"localhost"_s);
    RunLoop::main().runOnce(0);
    EXPECT_EQ(view->items()->count(), 2u);
    EXPECT_FALSE(containers->selectedDatabaseController());
    EXPECT_FALSE(containers->validateMenuItem(menuItem.get()));
    // TearDown looks after the shared window alone, so this one is hidden here.
    containers->mainWin()->orderOut(nullptr);
}

TEST_F(DatabasesWindowTest, TheCreatePanelMakesAFrontBaseDatabaseOnTheChosenHostAndSendsNoRefusedName)
{
    FBCreateDatabaseController& creator = FBCreateDatabaseController::controller();
    auto exec = FBExecHandler::handlerForHost(*"127.0.0.1"_s);
    ASSERT_TRUE(exec);
    std::string output;
    SRErrorManager::setOutputStep([&output](const String& message) { output += message.utf8(); });
    // The output step writes to a local string. The guard is declared after that string and
    // therefore runs before it is destroyed.
    auto restore = ScopeGuard([] { SRErrorManager::setOutputStep(nullptr); });
    // Ends a panel that nobody closed, so a failure cannot block the run. The timer is set in the
    // modal mode because that is the mode the loop runs in while the panel is up.
    auto safety = after(20, ModalPanelRunLoopMode, [] { Application::sharedApplication().abortModal(); });

    // Each run types the name and ends with the button.
    std::string shownHost;
    // Schedules the typing and the click for when the panel is already running. The name and
    // button are captured by value, since the timer fires after this function has returned.
    auto answer = [&](const std::string& typed, const char* button) {
        return after(0.05, ModalPanelRunLoopMode, [&, typed, button] {
            shownHost = creator.hostComboBox().stringValue()->utf8();
            postText(creator.panel(), QString::fromStdString(typed));
            // The typed text must reach the field before the button is pressed.
            deliverPostedInput();
            QPushButton* pressed = visiblePushButtonTitled(button);
            // If no such button is visible the panel is aborted, so runModalAdvanced still returns
            // and the case fails on its checks.
            pressed ? pressed->click() : creator.abortModal(nullptr);
        });
    };
    struct Case {
        const char* name;
        std::string typed;
        const char* button;
        bool created;
        bool told;
    };
    // The order matters: the cancelled case expects its name to be unknown, so it has to run
    // before the case that creates a database of that name.
    const std::string fresh = PostgresTestCluster::freshDatabaseName("wincreated");
    const std::vector<Case> cases = {
        {"a name that would leave the folder", "../" + fresh, "Create", false, true},
        {"cancelled", fresh, "Cancel", false, false},
        {"a plain name", fresh, "Create", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        output.clear();
        // Scheduled before the panel opens, because the next call does not return until the panel
        // has closed.
        auto run = answer(c.typed, c.button);
        EXPECT_EQ(creator.runModalAdvanced(false), c.created);
        EXPECT_EQ(shownHost, "localhost");
        // Asks the cluster itself: the refused and the cancelled name must be undetermined, the
        // plain one running.
        EXPECT_EQ(exec->statusForDatabaseNamed(*String::withUTF8(c.typed)), c.created ? DatabaseRunning : DatabaseStatusNotDetermined);
        EXPECT_EQ(output.find("not a valid name") != std::string::npos, c.told) << output;
    }
    // Left active, the timer could abort a modal panel of a later test.
    safety->invalidate();
}

TEST_F(DatabasesWindowTest, AdministerOpensTheAdministrationWindowOfTheSelectedDatabaseWithItsPages)
{
    auto* running = as<FBDatabaseController>(window.databaseControllers()->objectAtIndex(size_t(rowOf(runningDatabase))));
    // A test program logs on without the panel, as the user the database's dictionary names.
    running->connectionDictionary().setObjectForKey("_SYSTEM"_s.get(), "userName");
    running->connectionDictionary().setObjectForKey(""_s.get(), "password");
    select({rowOf(runningDatabase)});
    window.administer(nullptr);
    ASSERT_EQ(running->connectionControllers().size(), 1u);
    // The cast gives null for any other class. No class name is set in this test, so the window's
    // own choice is what gets checked.
    auto* administration = as<DatabaseManager>(running->connectionControllers().front().get());
    ASSERT_TRUE(administration) << "the connection is the administration window";
    EXPECT_EQ(administration->tabView().numberOfTabViewItems(), 4);
    EXPECT_TRUE(administration->mainWin().isVisible());
    administration->mainWin().orderOut(nullptr);
    // Drops the connection that the controller still holds after its window has been hidden.
    running->removeAllConnectionControllers();
}
