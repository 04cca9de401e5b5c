// The databases monitor's panels in the desktop: the exec-password panel the library installs,
// typed into, and the database chooser over a monitor.

#include "DesktopTestSupport.h"

#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Databases/FBExecPasswordPanel.h"
#include "Appterra/Databases/FBHostController.h"
#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"
#include "Appterra/Desktop/Panels/GetExecPasswordController.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The descriptions of the elements in order, so lists can be compared as plain strings. A null
// array counts as an empty one.
std::vector<std::string> texts(const Array* array)
{
    std::vector<std::string> values;
    for (const auto& value : array ? array->elements() : Array::Elements {})
        values.push_back(descriptionOf(value.get())->utf8());
    return values;
}

class MonitorPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The panels need the application, and the SQLite databases their adaptor, so both are
        // ready before each test body.
        desktopApplication();
        loadSQLiteAdaptor();
    }

    // Overrides the monitored databases with nothing while a test runs, so the host and database
    // lists hold only what the test adds. As a member it is set up before SetUp is called.
    ScopedUserDefault monitored {"MonitoredDatabases", nullptr};
};

} // namespace

TEST_F(MonitorPanelsTest, AnExecPasswordIsAskedOnceUntilItIsForgotten)
{
    GetExecPasswordController& panel = GetExecPasswordController::controller();
    ASSERT_EQ(execPasswordPanel(), static_cast<FBExecPasswordPanel*>(&panel)) << "the desktop installs its panel";
    int asked = 0;
    std::string shownHost;
    // Answers every run of the panel: types the password and confirms, or (nil) types one and
    // cancels.
    auto answerWith = [&](const char* password) {
        // passwordForHost blocks while its panel is modal, so the answer has to be scheduled
        // beforehand and in the run loop mode of modal panels. The password is captured by value,
        // because the parameter is gone when the timer fires.
        return after(0.05, ModalPanelRunLoopMode, [&, password] {
            ++asked;
            shownHost = panel.hostField().stringValue()->utf8();
            // Posted text goes to the first responder, so the password field has to have the focus
            // first.
            panel.panel().makeFirstResponder(&panel.passwordField());
            postText(panel.panel(), QString::fromUtf8(password ? password : "verworfen"));
            // The keystrokes are only queued until now; they must have reached the field before a
            // button ends the panel.
            deliverPostedInput();
            (password ? panel.okButton() : panel.cancelButton()).performClick(nullptr);
        });
    };
    // A panel that nobody answers would block forever. After 20 seconds this ends it, and the test
    // fails instead of hanging.
    auto safety = after(20, ModalPanelRunLoopMode, [] { Application::sharedApplication().abortModal(); });

    auto answer = answerWith("exec-geheim");
    EXPECT_EQ(FBHostController::passwordForHost("db.example"_s.get())->utf8(), "exec-geheim");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shownHost, "db.example");
    // No answer is scheduled for this call, so it can return the password only from what was kept
    // for the host.
    EXPECT_EQ(FBHostController::passwordForHost("db.example"_s.get())->utf8(), "exec-geheim");
    EXPECT_EQ(asked, 1) << "the answer is kept for the host";
    EXPECT_FALSE(FBHostController::passwordForHost(nullptr));

    // Drops the kept password, so the next request has to open the panel again.
    FBHostController::removePasswordForHost(*"db.example"_s);
    answer = answerWith(nullptr);
    EXPECT_FALSE(FBHostController::passwordForHost("db.example"_s.get())) << "cancelled";
    EXPECT_EQ(asked, 2);
    // Types nothing and confirms. The field must have been emptied since the cancelled run, or
    // that run's text would come back here. An empty string is an answer, unlike the null after a
    // cancel.
    answer = answerWith("");
    auto empty = FBHostController::passwordForHost("db.example"_s.get());
    ASSERT_TRUE(empty) << "an empty answer counts";
    EXPECT_EQ(empty->utf8(), "") << "nothing of the cancelled password is left";
    EXPECT_EQ(asked, 3) << "a cancelled panel stored nothing";
    safety->invalidate();
    // Passwords are kept behind static functions and outlast this test, so the host is forgotten
    // again.
    FBHostController::removePasswordForHost(*"db.example"_s);
}

TEST_F(MonitorPanelsTest, TheChooserOffersTheHostsDatabasesAndMonitorsTheChosenOnes)
{
    ScratchFolder home;
    // Points the home directory at the scratch folder, so the databases listed below are the two
    // files made here and not the user's own.
    ScopedHome scopedHome(*home.path);
    ScopedUserDefault homeBased("SQLiteHomeBased", "YES"_s);
    auto folder = home.path->stringByAppendingPathComponent(*"Library/SQLite/Databases"_s);
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*folder, true));
    // Empty files are enough, as the chooser only lists the databases by name.
    for (const char* database : {"Orders", "Stock"})
        std::ofstream(folder->utf8() + "/" + database) << "";
    auto manager = make<FBDatabasesManager>();
    // Stock is monitored before the chooser opens, so it can show that such a database is left out
    // of the offer.
    ASSERT_TRUE(manager->addMonitoredDatabase(*"Stock"_s, *"localhost"_s, nullptr, "SQLite"_s.get()));
    FBSelectDatabaseController& chooser = FBSelectDatabaseController::controller();
    chooser.setDatabasesManager(manager.get());

    // The titles of the databases column, after typing the host into the host field.
    auto offered = [&] {
        std::vector<std::string> titles;
        // Column 0 lists the hosts, column 1 the databases of the selected one. Without a selected
        // host there may be no matrix, and the list stays empty.
        Matrix* databases = chooser.browser().matrixInColumn(1);
        for (long row = 0; databases && row < databases->numberOfRows(); ++row)
            titles.push_back(databases->cellAtRowColumn(row, 0)->title()->utf8());
        return titles;
    };
    // Typed into the host field, then Return or Tab.
    auto typeHost = [&](const char* host, int key) {
        chooser.panel().makeFirstResponder(&chooser.hostNameField());
        postText(chooser.panel(), QString::fromUtf8(host));
        pressKey(chooser.panel(), key);
    };
    auto contains = [](const std::vector<std::string>& titles, const char* title) {
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    };
    auto safety = after(20, ModalPanelRunLoopMode, [] { Application::sharedApplication().abortModal(); });

    // Filled while the panel is running and checked after runModal has returned.
    std::vector<std::string> seen;
    chooser.setShowAll(false);
    // Runs inside runModal, which blocks the test body, and has to end the panel on every path.
    auto choose = after(0.05, ModalPanelRunLoopMode, [&] {
        EXPECT_FALSE(chooser.selectButton().isEnabled()) << "nothing chosen yet";
        typeHost("localhost", Qt::Key_Return);
        EXPECT_EQ(chooser.hostNameField().stringValue()->utf8(), "") << "the host was taken";
        EXPECT_EQ(chooser.browser().selectedRowInColumn(0), 0) << "and selected";
        seen = offered();
        auto orders = std::find(seen.begin(), seen.end(), "[SQLite]::Orders");
        // Without Orders there is no row to choose. Ending the panel here makes runModal return
        // false, which the assertion below reports.
        if (orders == seen.end())
            return chooser.abortModal(nullptr);
        // Titles were collected row by row from 0, so the position in the list is also the row
        // number.
        chooser.browser().selectRowInColumn(long(orders - seen.begin()), 1);
        // Selecting a row in code sends no action, so the browser's action is called directly, as
        // a click would do.
        chooser.browserHit(&chooser.browser());
        EXPECT_TRUE(chooser.selectButton().isEnabled());
        chooser.selectButton().performClick(nullptr);
    });
    ASSERT_TRUE(chooser.runModal());
    EXPECT_TRUE(contains(seen, "[SQLite]::Orders"));
    EXPECT_FALSE(contains(seen, "[SQLite]::Stock")) << "a monitored database is not offered again";
    EXPECT_EQ(chooser.host()->utf8(), "localhost");
    EXPECT_EQ(chooser.database()->utf8(), "Orders");
    EXPECT_EQ(chooser.adaptorName()->utf8(), "SQLite");
    // Choosing Orders has made it monitored too. The list comes back by name, with Orders first
    // although Stock was added earlier.
    EXPECT_EQ(texts(manager->monitoredDatabasesOnHost(*"localhost"_s).get()), (std::vector<std::string> {"[SQLite]::Orders", "[SQLite]::Stock"}));

    chooser.setShowAll(true);
    choose = after(0.05, ModalPanelRunLoopMode, [&] {
        // Leaves the field with Tab instead of Return, the second way to hand over a typed host.
        typeHost("new.example", Qt::Key_Tab);
        EXPECT_NE(chooser.panel().firstResponder(), &chooser.hostNameField()) << "the field was left";
        EXPECT_EQ(chooser.hostNameField().stringValue()->utf8(), "");
        Cell* hostCell = chooser.browser().selectedCellInColumn(0);
        EXPECT_EQ(hostCell ? hostCell->title()->utf8() : "", "new.example") << "a host typed into the field it left is added and selected";
        seen = offered();
        chooser.abortModal(nullptr);
    });
    EXPECT_FALSE(chooser.runModal()) << "cancelled";
    EXPECT_TRUE(contains(seen, "[SQLite]::Stock")) << "show all";
    // The new host stays in the list although the panel was cancelled: it was added when the field
    // was left, not on confirming.
    EXPECT_EQ(texts(manager->monitoredHosts().get()), (std::vector<std::string> {"localhost", "new.example"}));
    safety->invalidate();
    // The chooser is shared and outlives the test, while the manager is local, so it is detached
    // before it goes.
    chooser.setDatabasesManager(nullptr);
}
