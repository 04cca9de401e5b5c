// The databases window over a host reached through the exec service: the databases of the
// service's folder with the lights of the statuses the service reports, and the unknown light
// while the service is gone.

#include "Baserik/tests/ServiceProcess.h"

#include "Appterra/Databases/DatabaseWaiting.h"
#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesTableViewController.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Runs the served window through three states in turn: service up, stopped and restarted. The
// database manager and the window live through all of them, so the lights and the stop button have
// to follow each new status without either being made again.
TEST(ExecService, TheDatabasesWindowShowsAServedHostsDatabasesAndTheUnknownLightWhileTheServiceIsGone)
{
    // The platform is chosen before the application object exists, because Qt reads this variable
    // when the application starts. Without it the test would need a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
    ServiceProcess service(EXEC_SERVICE_PROGRAM, [](int port, const std::string& portFile, const std::string& folder) {
        return std::vector<std::string> {"--folder", folder + "/service", "--address", "127.0.0.2", "--port", std::to_string(port), "--port-file", portFile};
    });
    ASSERT_NE(service.port(), 0);
    ScopedUserDefault port("ExecService_PORT", Number::numberWithInt(service.port()));
    // The waits between status checks become empty steps, so the test doesn't spend real seconds
    // in them.
    setDatabaseWaitStep([](double) {});
    // A destructor puts the wait step back, so this also happens when a failed ASSERT returns from
    // the test early.
    struct RestoreWaits {
        ~RestoreWaits() { setDatabaseWaitStep(nullptr); }
    } restoreWaits;
    std::filesystem::create_directories(service.folder() / "service");
    // Two empty files are enough to count as running databases. "Gone" is monitored below but gets
    // no file, which gives the window one row whose status cannot be known.
    for (const char* name : {"Stock", "Sales"})
        std::ofstream(service.folder() / "service" / name) << "";

    auto hosts = MutableDictionary::dictionary();
    hosts->setObjectForKey(Array::withObjects({"[SQLite]::Stock"_s, "[SQLite]::Sales"_s, "[SQLite]::Gone"_s}).get(), "127.0.0.2");
    ScopedUserDefault monitored("MonitoredDatabases", hosts);
    auto monitor = make<FBDatabasesManager>();
    monitor->readMonitoredDatabasesFromDefaults();
    auto window = make<FBDatabasesTableViewController>();
    window->setDatabasesManager(monitor.get());
    window->showMainWin(nullptr);
    TableView& table = *window->tableView();

    // Reads a column through the window's own data source method, row by row, as the table would.
    // An unknown identifier gives an empty list, so the comparison fails instead of following a
    // null column.
    auto column = [&](const char* identifier) {
        std::vector<Object*> values;
        TableColumn* shown = table.tableColumnWithIdentifier(*String::withUTF8(identifier));
        for (long row = 0; shown && row < table.numberOfRows(); ++row)
            values.push_back(window->tableViewObjectValueForTableColumnRow(&table, shown, row));
        return values;
    };
    auto light = FBDatabasesTableViewController::statusImage;
    // The lights are compared by pointer from here on. If both statuses shared one image, or the
    // running one had none, the later checks would prove nothing.
    ASSERT_TRUE(light(DatabaseRunning) && light(DatabaseRunning) != light(DatabaseStatusNotDetermined));
    std::vector<std::string> names;
    for (Object* name : column("1"))
        names.push_back(descriptionOf(name)->utf8());
    // The rows come in alphabetical order, not in the order Stock, Sales, Gone of the user
    // default. The row numbers below rest on this.
    EXPECT_EQ(names, (std::vector<std::string> {"Gone", "Sales", "Stock"}));
    EXPECT_EQ(column("0"), (std::vector<Object*> {light(DatabaseStatusNotDetermined), light(DatabaseRunning), light(DatabaseRunning)}));
    // Rows 1 and 2 are Sales and Stock, both running. Row 0, Gone, stays out of the selection.
    table.selectRowIndexes({1, 2}, false);
    EXPECT_TRUE(window->stopButton()->isEnabled());

    // Asks each controller for its status at once, so the test depends on no timer.
    auto updateAll = [&] {
        auto controllers = monitor->databaseControllers();
        for (const auto& controller : controllers->elements())
            as<FBDatabaseController>(controller.get())->updateStatus();
    };
    service.stop();
    updateAll();
    EXPECT_EQ(column("0"), std::vector<Object*>(3, light(DatabaseStatusNotDetermined))) << "no status can be read";
    // The selection is still rows 1 and 2, so the button changes through the lost statuses alone.
    EXPECT_FALSE(window->stopButton()->isEnabled());
    // The port default is not written again after this, so the service has to come back on the
    // port it had before.
    service.restart();
    ASSERT_NE(service.port(), 0);
    updateAll();
    EXPECT_EQ(column("0")[2], light(DatabaseRunning)) << "the restarted service answers again";
    EXPECT_TRUE(window->stopButton()->isEnabled());
    window->mainWin()->orderOut(nullptr);
}
