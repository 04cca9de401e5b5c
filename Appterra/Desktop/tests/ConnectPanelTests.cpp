/*
 * Checks what the connect panel shows for given presets and what it answers and remembers after a
 * run. The first test seeds the fields and reads them without running the panel. The others run it
 * modally, with a timer that fills in fields and clicks a button from inside the run. The
 * controller is one shared object and the user names live in the user defaults, so the fixture
 * resets both around each test. Within a test, later runs build on the names stored by earlier
 * ones.
 */
#include "DesktopTestSupport.h"

#include "Appterra/Desktop/Panels/ConnectController.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ComboBox.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Panel.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

std::vector<std::string> comboItems(ComboBox& combo)
{
    std::vector<std::string> items;
    for (long index = 0; index < combo.numberOfItems(); ++index)
        items.push_back(descriptionOf(combo.itemObjectValueAtIndex(index))->utf8());
    return items;
}

// A missing list reads as an empty one, so a test can compare without asking first whether
// something was stored.
std::vector<std::string> storedUsers()
{
    std::vector<std::string> users;
    auto* stored = as<Array>(UserDefaults::standardUserDefaults().objectForKey(*"users"_s).get());
    for (const auto& user : stored ? stored->elements() : Array::Elements {})
        users.push_back(descriptionOf(user.get())->utf8());
    return users;
}

// The marker tells a missing default from a stored empty text.
std::string lastUser()
{
    auto last = UserDefaults::standardUserDefaults().stringForKey(*"lastUser"_s);
    return last ? last->utf8() : "(nil)";
}

// The panel with fresh presets, and the defaults it writes removed afterwards.
class ConnectPanelTest : public ::testing::Test {
protected:
    // Runs before and after each test, so it may hold only steps that can be repeated. The forced
    // database password belongs to the class and not to the panel object, and would otherwise
    // reach the next test as well. Tag 0 of the pop-up is the database name; 1 is the port and 2
    // the file path.
    void SetUp() override
    {
        desktopApplication();
        UserDefaults::standardUserDefaults().removeObjectForKey(*"users"_s);
        UserDefaults::standardUserDefaults().removeObjectForKey(*"lastUser"_s);
        panel.setHostDatabasePort(nullptr, nullptr, nullptr);
        panel.setForcedUser(nullptr);
        panel.setDefaultUser(nullptr);
        ConnectController::forceDatabasePassword(nullptr);
        panel.usePopUp().selectItemWithTag(0);
    }

    void TearDown() override { SetUp(); }

    // Runs the panel; the block answers it once it runs modally.
    bool runAnswering(std::function<void(ConnectController&)> answer)
    {
        // Both timers are set for the modal mode, since runModal() does not return until the panel
        // is answered and timers of the default mode would not fire meanwhile. The block may
        // capture by reference because this call outlasts it. The second timer ends a run that
        // nobody answered after 10 seconds instead of letting the test hang, and it must be
        // invalidated so that it can't abort a later run.
        auto answerTimer = after(0.05, ModalPanelRunLoopMode, [&] { answer(panel); });
        auto safety = after(10, ModalPanelRunLoopMode, [] { Application::sharedApplication().abortModal(); });
        bool confirmed = panel.runModal();
        safety->invalidate();
        return confirmed;
    }

    ConnectController& panel = ConnectController::controller();
};

} // namespace

TEST_F(ConnectPanelTest, TheFieldsShowWhereTheDatabaseIsAndWhoLogsOn)
{
    struct Case {
        const char* name;
        const char* database;
        const char* port;
        const char* path;
        const char* forcedUser;
        const char* defaultUser;
        int useTag;
        const char* caption;
        const char* field;
        const char* answeredDatabase;
        int answeredPort;
        std::vector<std::string> users;
        const char* shownUser;
    };
    // The use tag follows from the presets: "20020" passed as the database has only digits, so it
    // selects the port, gives port 20020 and leaves the database nil. A file path selects tag 2
    // and also leaves the database nil, whereas with nothing known the database is an empty text.
    // A forced or default user is listed ahead of ROOT, but only the forced one is also shown, and
    // it locks the box.
    const Case cases[] = {
        {"nothing known", nullptr, nullptr, nullptr, nullptr, nullptr, 0, "Database Name", "", "", 0, {"ROOT"}, "ROOT"},
        {"a database name", "Sales", nullptr, nullptr, nullptr, "ANNA", 0, "Database Name", "Sales", "Sales", 0, {"ANNA", "ROOT"}, "ROOT"},
        {"digits are a port", "20020", nullptr, nullptr, nullptr, nullptr, 1, "Port", "20020", nullptr, 20020, {"ROOT"}, "ROOT"},
        {"a file", nullptr, nullptr, "/data/Shop.sqlite", "_SYSTEM", nullptr, 2, "Filesystem Path", "/data/Shop.sqlite", nullptr, 0,
            {"_SYSTEM", "ROOT"}, "_SYSTEM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets every preset, nil included, so that nothing remains from the case before.
        // Seeding comes last because it fills the fields from them.
        panel.setHostDatabasePort("db.example"_s.get(), textOrNil(c.database).get(), textOrNil(c.port).get());
        panel.setFilesystemPath(textOrNil(c.path).get());
        panel.setForcedUser(textOrNil(c.forcedUser).get());
        panel.setDefaultUser(textOrNil(c.defaultUser).get());
        panel.seedFieldsWithValues();
        EXPECT_EQ(panel.usePopUp().selectedItem()->tag(), c.useTag);
        EXPECT_EQ(panel.useLabel().stringValue()->utf8(), c.caption);
        EXPECT_EQ(panel.databaseNamePortField().stringValue()->utf8(), c.field);
        // Nil and an empty text are different answers here, so nil is compared through a marker.
        EXPECT_EQ(panel.database() ? panel.database()->utf8() : "(nil)", c.answeredDatabase ? c.answeredDatabase : "(nil)");
        EXPECT_EQ(panel.port(), c.answeredPort);
        EXPECT_EQ(panel.host()->utf8(), "db.example");
        EXPECT_EQ(panel.adaptorNameField().stringValue()->utf8(), "FrontBase");
        EXPECT_EQ(comboItems(panel.userNameComboBox()), c.users);
        EXPECT_EQ(panel.userNameComboBox().stringValue()->utf8(), c.shownUser);
        EXPECT_EQ(panel.userNameComboBox().isEnabled(), c.forcedUser == nullptr);
    }
    // A forced user is shown even when another one logged on last.
    ScopedUserDefault last("lastUser", "anna"_s);
    panel.setForcedUser("_SYSTEM"_s.get());
    panel.seedFieldsWithValues();
    EXPECT_EQ(panel.userNameComboBox().stringValue()->utf8(), "_SYSTEM");
}

TEST_F(ConnectPanelTest, ConfirmedNamesGoToTheFrontOfTheUsersOnceAndCancellingChangesNothing)
{
    // Fills in both fields and clicks OK while the panel runs; the result is whether the run was
    // confirmed.
    auto confirmAs = [this](const char* name, const char* password) {
        return runAnswering([name, password](ConnectController& controller) {
            controller.userNameComboBox().setStringValue(*String::withUTF8(name));
            controller.userPasswordField().setStringValue(*String::withUTF8(password));
            controller.okButton().performClick(nullptr);
        });
    };
    ASSERT_TRUE(confirmAs("anna", "geheim"));
    // The name to log on with is in capitals, while the defaults keep it as it was typed.
    EXPECT_EQ(panel.username()->utf8(), "ANNA");
    EXPECT_EQ(panel.password()->utf8(), "geheim");
    EXPECT_EQ(storedUsers(), (std::vector<std::string> {"anna"}));
    EXPECT_EQ(lastUser(), "anna");
    // The list goes from anna to ROOT, anna and then back to anna, ROOT: a name confirmed again
    // moves to the front and its old entry goes.
    ASSERT_TRUE(confirmAs("ROOT", "x"));
    ASSERT_TRUE(confirmAs("anna", "y"));
    EXPECT_EQ(storedUsers(), (std::vector<std::string> {"anna", "ROOT"})) << "to the front, never twice";
    EXPECT_EQ(panel.password()->utf8(), "y");

    // The name is entered before cancelling, so the checks below show that only a confirmed run
    // writes the list and the last user.
    EXPECT_FALSE(runAnswering([](ConnectController& controller) {
        controller.userNameComboBox().setStringValue(*"bert"_s);
        controller.cancelButton().performClick(nullptr);
    }));
    EXPECT_EQ(storedUsers(), (std::vector<std::string> {"anna", "ROOT"}));
    EXPECT_EQ(lastUser(), "anna");
    EXPECT_FALSE(panel.panel().isVisible());

    // The password field is emptied at every run; a forced database password wins over the field.
    ConnectController::forceDatabasePassword("fest"_s.get());
    // The typed database password is there to lose against the forced one.
    ASSERT_TRUE(runAnswering([](ConnectController& controller) {
        EXPECT_EQ(controller.userPasswordField().stringValue()->utf8(), "");
        controller.databasePasswordField().setStringValue(*"getippt"_s);
        controller.okButton().performClick(nullptr);
    }));
    EXPECT_EQ(panel.databasePassword()->utf8(), "fest");
    for (const auto& user : storedUsers())
        EXPECT_EQ(user.find("geheim"), std::string::npos) << "no password reaches the defaults";
}

TEST_F(ConnectPanelTest, APasswordBeingTypedWhenOKIsClickedIsTheOneThatLogsOn)
{
    ASSERT_TRUE(runAnswering([](ConnectController& controller) {
        controller.userNameComboBox().setStringValue(*"anna"_s);
        // The field has the focus and its edit is still open when the button is clicked, since
        // nothing moves the focus first. The OK action has to take over the unfinished text by
        // itself.
        controller.panel().makeFirstResponder(&controller.userPasswordField());
        postText(controller.panel(), "geheim");
        deliverPostedInput();
        controller.okButton().performClick(nullptr);
    }));
    EXPECT_EQ(panel.password()->utf8(), "geheim");

    // Each next run starts with an empty password field, shown and read, after a confirmed run as
    // after one cancelled while a password was being typed.
    std::string shownAtNextRun;
    ASSERT_TRUE(runAnswering([&](ConnectController& controller) {
        // The displayed text is what a person would see, and password() after the run is what
        // would be used; a leftover could survive in either, so both are checked.
        shownAtNextRun = controller.userPasswordField().displayedText()->utf8();
        controller.okButton().performClick(nullptr);
    }));
    EXPECT_EQ(shownAtNextRun, "");
    EXPECT_EQ(panel.password()->utf8(), "");
    // No first responder is chosen here, so the text goes to the control that has the focus when
    // the panel starts to run.
    ASSERT_FALSE(runAnswering([](ConnectController& controller) {
        postText(controller.panel(), "verworfen");
        deliverPostedInput();
        controller.cancelButton().performClick(nullptr);
    }));
    ASSERT_TRUE(runAnswering([&](ConnectController& controller) {
        shownAtNextRun = controller.userPasswordField().displayedText()->utf8();
        controller.okButton().performClick(nullptr);
    }));
    EXPECT_EQ(shownAtNextRun, "") << "a cancelled password is not shown again";
    EXPECT_EQ(panel.password()->utf8(), "");
}
