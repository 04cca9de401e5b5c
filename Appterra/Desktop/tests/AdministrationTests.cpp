// The administration window, offscreen, on a database of the throwaway PostgreSQL cluster behind
// the FrontBase adaptor: brought up by ROOT with a class model of one class and the user ANNA
// (password "anna"), then administered as "_SYSTEM" or as ANNA.

#include "DesktopTestSupport.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Administration/DBCGroupController.h"
#include "Appterra/Desktop/Administration/DBCMemberController.h"
#include "Appterra/Desktop/Administration/DBCRowPrivilegesController.h"
#include "Appterra/Desktop/Administration/DBCUserController.h"
#include "Appterra/Desktop/Administration/DatabaseManager.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Objekto/ClassModel/OBModel.h"
#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

// The query framework's meta controller arrives later; until then the administration window's
// meta controller class is this one, which adds nothing.
class QuarivoController : public FBMetaController {
    OBJECT_CLASS(QuarivoController)
};
DEFINE_CLASS(QuarivoController, FBMetaController, );

namespace {

// Reads the text under one key from each row, keeping the order of the rows. A null array gives an
// empty list, so a failed query shows up as a difference in the comparison; the elements have to
// be dictionaries.
std::vector<std::string> namesOf(const Array* rows, const char* key)
{
    std::vector<std::string> names;
    for (const auto& row : rows ? rows->elements() : Array::Elements {})
        names.push_back(textOfValue(as<Dictionary>(row.get())->objectForKey(key)));
    return names;
}

// The row of the table whose "username" column shows the name; -1 when none does.
long rowShowing(TableView& table, TableViewDataSource& rows, const char* name)
{
    // The search goes through the page's own data source and not through the database, so it tells
    // what the page last loaded. The tests use that to tell a stale page from one that has read
    // again.
    TableColumn* column = table.tableColumnWithIdentifier(*"username"_s);
    for (long row = 0; row < rows.numberOfRowsInTableView(&table); ++row)
        if (textOfValue(rows.tableViewObjectValueForTableColumnRow(&table, column, row)) == name)
            return row;
    return -1;
}

// Collects nine states in the order owner, group, others, with three rows each. Rows 0, 1 and 2
// are SELECT, UPDATE and DELETE, so position 3 is the group's SELECT and position 6 the others'
// SELECT. The expected states in the privileges test use the same order.
std::vector<int> ticks(DBCRowPrivilegesController& page)
{
    std::vector<int> states;
    for (Matrix* matrix : {&page.ownerMatrix(), &page.groupMatrix(), &page.otherMatrix()})
        for (long row = 0; row < 3; ++row)
            states.push_back(matrix->cellAtRowColumn(row, 0)->state());
    return states;
}

// Gives each test a new database with its users, collects error messages and alerts as text, and
// keeps the windows a test opens so that they are shut down at its end, even when an assertion
// ends the test early.
class AdministrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktopApplication();
        loadFrontBaseAdaptor();
        ASSERT_TRUE(PostgresTestCluster::shared().isRunning()) << PostgresTestCluster::shared().failure();
        database = createTestDatabase("admin");
        // The two steps below are set globally and capture this fixture, so TearDown has to take
        // them out again.
        SRErrorManager::setOutputStep([this](const String& message) { messages += message.utf8() + "\n"; });
        // Answers each alert at once with its default button, so that no panel waits for a person,
        // and records it as "title | message | button" for the tests to search.
        SRAlertPanel::setAskStep([this](const String& title, const String& message, const String& defaultButton, const String&) {
            alerts += title.utf8() + " | " + message.utf8() + " | " + defaultButton.utf8() + "\n";
            return SRAlertPanel::Answer::DefaultButton;
        });
        // Holds to the end of SetUp, so the setting is back to what it was before the test body
        // runs.
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto root = make<FBMetaController>();
        ASSERT_TRUE(root->initWithConnectionDic(*frontBaseConnectionDictionary(database, "ROOT", ""), text("ROOT").get(), text("").get(), nullptr))
            << messages;
        // One class with one attribute: the privileges test counts on finding exactly one class in
        // the browser and one table for it.
        auto classes = as<Array>(PropertyList::propertyListFromString(
            *"({name = Customer; attributes = ({name = name; category = Attribute; type = String; allowsNull = 1; width = 40; info = \"\";});})"_s));
        ASSERT_TRUE(root->setOBModel(*OBModel::modelWithPropertyList(*classes), false)) << messages;
        // ROOT is needed only to store the model. The same variable now takes a controller logged
        // on as _SYSTEM, which adds the user.
        root = make<FBMetaController>();
        ASSERT_TRUE(root->initWithConnectionDic(*frontBaseConnectionDictionary(database, "_SYSTEM", ""), text("_SYSTEM").get(), text("").get(), nullptr))
            << messages;
        // setPassword takes the password first and the user second. The user is added as "anna"
        // but addressed as "ANNA" from here on, the form in which the tests also find it listed.
        ASSERT_TRUE(root->addUser(*"anna"_s) && root->setPassword(*"anna"_s, *"ANNA"_s)) << messages;
    }

    void TearDown() override
    {
        // The windows are shut down while the message and alert steps are still in place, so
        // anything said during the closing is recorded and an alert cannot wait for an answer.
        for (const auto& manager : managers) {
            manager->mainWin().orderOut(nullptr);
            manager->shutdown();
        }
        managers.clear();
        SRErrorManager::setOutputStep(nullptr);
        SRAlertPanel::setAskStep(nullptr);
    }

    // The window logged on as the user, its tabs made and shown.
    DatabaseManager* administer(const char* user, const char* password)
    {
        // The settings are copied before the host name is added, because the dictionary from the
        // helper is not a mutable one here.
        auto dictionary = as<MutableDictionary>(frontBaseConnectionDictionary(database, user, password)->mutableCopy());
        dictionary->setObjectForKey("127.0.0.1"_s.get(), "hostName");
        auto databaseController = make<FBDatabaseController>();
        databaseController->initWithConnectionDic(*dictionary, false);
        auto manager = make<DatabaseManager>();
        // A refused log-on is recorded as a failure together with the collected messages. The
        // caller gets null and has to stop, which the tests do with ASSERT_TRUE.
        if (!manager->initWithDatabaseController(*databaseController, nullptr, nullptr, nullptr)) {
            ADD_FAILURE() << "no log-on as " << user << ": " << messages;
            return nullptr;
        }
        manager->createTabViewItems();
        manager->showMainWin();
        // This reference keeps the manager alive until TearDown, so tests can work with the raw
        // pointer returned below.
        managers.push_back(manager);
        return manager.get();
    }

    template <class Page>
    Page& page(DatabaseManager& manager, long index)
    {
        // Index 0 is the users page, 1 the groups, 2 the members and 3 the privileges. Page has to
        // be the class that belongs to the index, because the result of the cast is dereferenced
        // unchecked.
        manager.tabView().selectTabViewItemAtIndex(index);
        return *as<Page>(manager.currentManager());
    }

    // Whether the user logs on with the password.
    bool logsOn(const char* user, const char* password)
    {
        // A separate controller tries the log-on, so the session of the window under test is not
        // involved.
        auto meta = make<FBMetaController>();
        bool loggedOn = meta->initWithConnectionDic(*frontBaseConnectionDictionary(database, user, password), text(user).get(), text(password).get(), nullptr);
        // A refused log-on is an expected outcome here, so the errors it left are cleared before
        // the test goes on.
        SRErrorManager::clear();
        return loggedOn;
    }

    // Runs the action while the password panel is answered with the two entries (nullptr
    // cancels); answers whether the panel ran.
    bool answeringPasswordPanel(DBCUserController& users, const char* password, const char* verify, const std::function<void()>& action)
    {
        bool ran = false;
        // The action blocks in the panel's modal loop, so the answer has to be scheduled
        // beforehand and in the run loop mode of that loop. It fires inside the panel after 0.05
        // seconds, fills in both fields and ends the loop, after which the action returns.
        auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
            ran = true;
            if (!password) {
                users.abortModal(&users.pdNewPasswordField());
                return;
            }
            users.pdNewPasswordField().setStringValue(*String::withUTF8(password));
            users.pdVerifyPasswordField().setStringValue(*String::withUTF8(verify));
            users.stopModal(&users.pdNewPasswordField());
        });
        // Ends a panel that is still running after 10 seconds, so a missed answer gives a failing
        // test and not one that hangs.
        auto safety = after(10, ModalPanelRunLoopMode, [] { Application::sharedApplication().abortModal(); });
        action();
        // When no panel appeared, the answer is still pending. It refers to local variables of
        // this call, so it has to be stopped before returning.
        answer->invalidate();
        safety->invalidate();
        return ran;
    }

    std::string database;
    std::string messages;
    std::string alerts;
    std::vector<Ref<DatabaseManager>> managers;
};

} // namespace

// Checks the session the window opens, then the tabs, and last that a page reads the database when
// its tab is selected and not in between.
TEST_F(AdministrationTest, TheWindowLogsOnAsTheSystemUserAndEachTabActivatesItsPage)
{
    DatabaseManager* manager = administer("_SYSTEM", "");
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->forcedUser()->utf8(), "_SYSTEM");
    EXPECT_EQ(manager->metaController()->className(), "QuarivoController");
    EXPECT_TRUE(manager->isSystemSession());
    std::vector<std::string> labels;
    for (const auto& item : manager->tabView().tabViewItems())
        labels.push_back(item->label()->utf8());
    EXPECT_EQ(labels, (std::vector<std::string> {"Users", "Groups", "Members", "Privileges"}));
    // The jumps 2, 0, 3, 1 make each step a change to a tab that is not the next one, so a page
    // that merely follows in order would not pass.
    for (long index : {2L, 0L, 3L, 1L}) {
        manager->tabView().selectTabViewItemAtIndex(index);
        ASSERT_EQ(manager->currentManager(), manager->pageViewControllers()[size_t(index)].get());
        EXPECT_EQ(manager->tabView().tabViewItemAtIndex(index)->view(), manager->currentManager()->pageView());
    }
    // Each selection reads the database again.
    auto& users = page<DBCUserController>(*manager, 0);
    ASSERT_TRUE(logsOn("_SYSTEM", ""));
    // A second session adds EMIL behind the window's back. The users page still shows its old
    // list, and only leaving for the groups tab and coming back makes it read the new user.
    auto other = make<FBMetaController>();
    ASSERT_TRUE(other->initWithConnectionDic(*frontBaseConnectionDictionary(database, "_SYSTEM", ""), text("_SYSTEM").get(), text("").get(), nullptr));
    ASSERT_TRUE(other->addUser(*"EMIL"_s));
    EXPECT_EQ(rowShowing(users.tableView(), users, "EMIL"), -1);
    page<DBCGroupController>(*manager, 1);
    page<DBCUserController>(*manager, 0);
    EXPECT_NE(rowShowing(users.tableView(), users, "EMIL"), -1);
    // Losing the key window keeps the page, and the window still asks before it closes.
    manager->windowDidResignKey(nullptr);
    EXPECT_EQ(manager->currentManager(), &users);
    EXPECT_TRUE(manager->windowShouldClose(&manager->mainWin()));
}

TEST_F(AdministrationTest, AUserAddedWithAPasswordLogsOnAndRefusedOrUnconfirmedEntriesChangeNothing)
{
    DatabaseManager* manager = administer("_SYSTEM", "");
    ASSERT_TRUE(manager);
    auto& users = page<DBCUserController>(*manager, 0);
    EXPECT_TRUE(users.addButton().isEnabled());
    // Types a name and presses Add with the panel's answer prepared. The result tells whether the
    // password panel came up at all.
    auto addTyped = [&](const char* name, const char* password, const char* verify) {
        users.userNameField().setStringValue(*String::withUTF8(name));
        return answeringPasswordPanel(users, password, verify, [&] { users.addButton().performClick(nullptr); });
    };
    ASSERT_TRUE(addTyped("bert", "geheim", "geheim"));
    EXPECT_EQ(users.userNameField().stringValue()->utf8(), "");
    EXPECT_NE(rowShowing(users.tableView(), users, "BERT"), -1);
    EXPECT_TRUE(logsOn("BERT", "geheim"));
    // The empty password has to fail too; otherwise the log-on above could succeed without any
    // password having been stored.
    EXPECT_FALSE(logsOn("BERT", ""));

    // typed goes into the name field, and password and verify into the panel. asks says whether
    // the panel is expected. alert and message are texts to be found, and an empty one is found in
    // any text.
    struct Case {
        const char* name;
        const char* typed;
        const char* password;
        const char* verify;
        bool asks;
        const char* alert;
        const char* message;
    };
    // The first two cases reach the panel and fail there; the last two are turned away before it
    // opens, so their passwords are never typed.
    const Case cases[] = {
        {"differing entries", "carl", "eins", "zwei", true, "The two new passwords differ", ""},
        {"cancelled", "dora", nullptr, nullptr, true, "", ""},
        {"an existing user", "BERT", "x", "x", false, "", ""},
        {"a quote and a statement", "a\"; DROP", "x", "x", false, "", "is not a valid name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        messages.clear();
        // The list comes from the meta controller and is taken before the statement log starts, so
        // reading it cannot disturb the counts.
        const auto before = namesOf(manager->metaController()->users().get(), "username");
        StatementLog statements;
        EXPECT_EQ(addTyped(c.typed, c.password, c.verify), c.asks);
        EXPECT_EQ(users.userNameField().stringValue()->utf8(), "") << "emptied in every case";
        EXPECT_EQ(namesOf(manager->metaController()->users().get(), "username"), before);
        // Both kinds are added up, so a user created without a password would be caught as well.
        EXPECT_EQ(statements.countBeginningWith("CREATE") + statements.countBeginningWith("ALTER"), 0u);
        EXPECT_NE(alerts.find(c.alert), std::string::npos) << alerts;
        // Holds in both directions: a case that names an alert needs one, and a case that names
        // none must not have raised any.
        EXPECT_EQ(alerts.empty(), *c.alert == 0) << alerts;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }

    // A password change goes through only when both entries agree.
    users.tableView().selectRow(rowShowing(users.tableView(), users, "BERT"), false);
    // The password button follows the selected row, so the row of BERT has to be chosen before it
    // can be pressed.
    EXPECT_TRUE(users.passwordButton().isEnabled());
    alerts.clear();
    // "neu" and "nue" differ, so the old password has to keep working afterwards.
    ASSERT_TRUE(answeringPasswordPanel(users, "neu", "nue", [&] { users.passwordButton().performClick(nullptr); }));
    EXPECT_NE(alerts.find("The two new passwords differ"), std::string::npos) << alerts;
    EXPECT_TRUE(logsOn("BERT", "geheim"));
    // The fields are read after the click has returned, when the panel is already closed: they
    // still hold the user being changed and the user who is logged on.
    ASSERT_TRUE(answeringPasswordPanel(users, "neu", "neu", [&] {
        users.passwordButton().performClick(nullptr);
        EXPECT_EQ(users.pdTargetUserField().stringValue()->utf8(), "BERT");
        EXPECT_EQ(users.pdCurrentUserField().stringValue()->utf8(), "_SYSTEM");
    }));
    EXPECT_TRUE(logsOn("BERT", "neu"));
    // Checking only the new password would not show that the old one was replaced.
    EXPECT_FALSE(logsOn("BERT", "geheim"));

    // The users the database needs for itself cannot be removed here; others can.
    users.tableView().selectRow(rowShowing(users.tableView(), users, "ROOT"), false);
    // The system session may remove users, so the disabled button here comes from the row chosen
    // and not from missing rights.
    EXPECT_FALSE(users.removeButton().isEnabled());
    users.tableView().selectRow(rowShowing(users.tableView(), users, "BERT"), false);
    ASSERT_TRUE(users.removeButton().isEnabled());
    users.removeButton().performClick(nullptr);
    EXPECT_EQ(rowShowing(users.tableView(), users, "BERT"), -1);
    // Vanishing from the table is not enough: the log-on shows that the user is gone from the
    // database as well.
    EXPECT_FALSE(logsOn("BERT", "neu"));
}

// Follows the nine boxes in both directions: from ticks to the text of the privileges, from a
// click to the statement sent, and from the stored mask back to the ticks.
TEST_F(AdministrationTest, PrivilegesShowNineTicksWithoutAStoredMaskAndWriteTheTickedParts)
{
    DatabaseManager* manager = administer("_SYSTEM", "");
    ASSERT_TRUE(manager);
    auto& privileges = page<DBCRowPrivilegesController>(*manager, 3);
    ASSERT_EQ(privileges.browser().matrixInColumn(0)->numberOfRows(), 1);
    // Column 0 lists the classes, and choosing one fills column 1 with the users.
    privileges.browser().selectRowInColumn(0, 0);
    auto tables = privileges.tablesOfSelectedClass();
    ASSERT_EQ(tables->count(), 1u);
    const std::string table = textOfValue(tables->objectAtIndex(0));
    ASSERT_GE(privileges.browser().numberOfColumns(), 2);
    long anna = -1;
    // The position of ANNA among the users is searched for, so the test does not depend on the
    // order in which the browser lists them.
    for (long row = 0; row < privileges.browser().matrixInColumn(1)->numberOfRows(); ++row)
        if (privileges.browser().loadedCellAtRowColumn(row, 1)->stringValue()->utf8() == "ANNA")
            anna = row;
    ASSERT_NE(anna, -1);
    privileges.browser().selectRowInColumn(anna, 1);
    // Selecting a row in code is followed by an explicit call of the click action, which is what
    // loads the boxes for the chosen user.
    privileges.browserClicked(&privileges.browser());
    // Nothing has been stored for ANNA yet, and that is shown as nine ticks, not as nine empty
    // boxes.
    EXPECT_EQ(ticks(privileges), std::vector<int>(9, OnState));
    EXPECT_TRUE(privileges.ownerMatrix().isEnabled());

    struct Case {
        const char* name;
        std::vector<int> states;
        const char* text;
    };
    // The cases cover a full part, a shortened part, a part left out between two others and no
    // part at all. A part without ticks disappears with its name, and the others are written as
    // "*".
    const Case cases[] = {
        {"owner all, group and others SELECT", {1, 1, 1, 1, 0, 0, 1, 0, 0}, "USER=SELECT+UPDATE+DELETE, GROUP=SELECT, *=SELECT"},
        {"group unticked", {1, 1, 1, 0, 0, 0, 1, 0, 0}, "USER=SELECT+UPDATE+DELETE, *=SELECT"},
        {"owner UPDATE and DELETE only", {0, 1, 1, 0, 0, 0, 0, 0, 0}, "USER=UPDATE+DELETE"},
        {"nothing", {0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    // Position index belongs to matrix index / 3 and row index % 3: position 6 is the first row of
    // the third matrix, which is SELECT for the others.
    Matrix* matrices[] = {&privileges.ownerMatrix(), &privileges.groupMatrix(), &privileges.otherMatrix()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t index = 0; index < 9; ++index)
            matrices[index / 3]->cellAtRowColumn(long(index % 3), 0)->setState(c.states[index]);
        EXPECT_EQ(privileges.privilegesString()->utf8(), c.text);
    }
    // The last case left the boxes empty, and a matrix without ticks answers null, which is how
    // its part drops out of the joined text.
    EXPECT_EQ(privileges.privilegesStringFromMatrix(privileges.groupMatrix()), nullptr);

    // Each click goes to the database at once, as one statement per table for the chosen user.
    for (size_t index = 0; index < 9; ++index)
        matrices[index / 3]->cellAtRowColumn(long(index % 3), 0)->setState(cases[0].states[index]);
    // The log starts after the boxes were set, so it holds only what the click sends.
    StatementLog statements;
    // Only the matrix of the others is clicked, yet the statement has to carry the parts of all
    // three.
    privileges.matrixClicked(&privileges.otherMatrix());
    const std::string written = " SET DEFAULT PRIVILEGES (USER=SELECT+UPDATE+DELETE, GROUP=SELECT, *=SELECT) USER \"ANNA\"";
    size_t sent = 0;
    // The comparison counts as 1 or 0. A line counts only when it begins with ALTER TABLE, names
    // the table and carries the whole privilege clause, so a statement sent twice or split in two
    // fails the check.
    for (const auto& line : statements.log.lines)
        sent += line.starts_with("ALTER TABLE") && line.find(table) != std::string::npos && line.find(written) != std::string::npos;
    EXPECT_EQ(sent, 1u) << textOfValue(tables.get());

    // What was written reads back as its mask: shown again after the boxes were all ticked.
    for (size_t caseIndex : {0u, 1u}) {
        SCOPED_TRACE(cases[caseIndex].name);
        for (size_t index = 0; index < 9; ++index)
            matrices[index / 3]->cellAtRowColumn(long(index % 3), 0)->setState(cases[caseIndex].states[index]);
        // Writes the current ticks. Afterwards the boxes are all ticked by hand, so a correct
        // picture after the browser click can only come from what was stored, not from boxes left
        // as they were.
        privileges.matrixClicked(&privileges.groupMatrix());
        for (Matrix* matrix : matrices)
            for (long row = 0; row < 3; ++row)
                matrix->cellAtRowColumn(row, 0)->setState(OnState);
        privileges.browserClicked(&privileges.browser());
        EXPECT_EQ(ticks(privileges), cases[caseIndex].states);
    }
    // The last round of the loop wrote cases[1], so that is the mask stored now. It is compared as
    // text and read through the meta controller, without the page.
    EXPECT_EQ(textOfValue(manager->metaController()->defaultPrivilegesForUser(&*"ANNA"_s, as<String>(tables->objectAtIndex(0))).get()), "71")
        << "USER=SELECT+UPDATE+DELETE, *=SELECT";
}

// Adds a group through the page, then adds and removes a member, checking each result through the
// meta controller and not only on the screen.
TEST_F(AdministrationTest, AGroupIsAddedOnceAndTakesMembersChosenInThePanel)
{
    DatabaseManager* manager = administer("_SYSTEM", "");
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->metaController()->keepsGroups() && manager->metaController()->keepsRowPrivileges());
    auto& groups = page<DBCGroupController>(*manager, 1);
    EXPECT_TRUE(groups.noteField().isHidden());
    EXPECT_FALSE(groups.removeButton().isEnabled()) << "no groups yet";
    // The second time the name exists, and a name with a quote is refused with a message: nothing
    // is sent, and the field is emptied all the same.
    struct Case {
        const char* typed;
        size_t sent;
        const char* message;
    };
    // The order matters: the second STAFF is a duplicate only because the first one was added.
    const Case cases[] = {{"STAFF", 1, ""}, {"STAFF", 0, ""}, {"a\"; DROP", 0, "is not a valid name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        // A new log for each case, so the statement of the first STAFF is not counted for the
        // second.
        StatementLog statements;
        groups.groupNameField().setStringValue(*String::withUTF8(c.typed));
        groups.addButton().performClick(nullptr);
        EXPECT_EQ(groups.groupNameField().stringValue()->utf8(), "");
        std::string said;
        for (const auto& line : statements.log.lines)
            said += line + "\n";
        EXPECT_EQ(statements.countBeginningWith("CREATE GROUP"), c.sent) << said;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // A repeated name is therefore ignored without a message, while a name that is not valid
        // has to be reported.
        EXPECT_EQ(messages.empty(), *c.message == 0) << messages;
    }
    EXPECT_EQ(namesOf(manager->metaController()->groups().get(), "groupName"), (std::vector<std::string> {"STAFF"}));
    EXPECT_TRUE(groups.removeButton().isEnabled());

    auto& members = page<DBCMemberController>(*manager, 2);
    // STAFF is the only group, so it is row 0 of column 0.
    members.browser().selectRowInColumn(0, 0);
    members.browserClicked(&members.browser());
    EXPECT_FALSE(members.removeButton().isEnabled()) << "no member chosen";
    bool asked = false;
    // The click on Add blocks in the panel, so the choice is scheduled first: it selects ANNA in
    // the panel's table and ends the modal loop as confirmed.
    auto answer = after(0.05, ModalPanelRunLoopMode, [&] {
        asked = true;
        members.tableView().selectRow(rowShowing(members.tableView(), members, "ANNA"), false);
        members.stopModal(&members.tableView());
    });
    members.addButton().performClick(nullptr);
    // The scheduled answer refers to local variables, so it is stopped here in case the panel
    // never ran.
    answer->invalidate();
    ASSERT_TRUE(asked);
    EXPECT_EQ(namesOf(manager->metaController()->membersOfGroup(*"STAFF"_s).get(), "username"), (std::vector<std::string> {"ANNA"}));
    ASSERT_EQ(members.selectedGroup() ? members.selectedGroup()->utf8() : "", "STAFF") << "the browser keeps its path";
    ASSERT_NE(members.browser().matrixInColumn(1), nullptr);
    // Column 1 lists the members of the chosen group, and ANNA is the only one, at row 0.
    members.browser().selectRowInColumn(0, 1);
    members.browserClicked(&members.browser());
    ASSERT_TRUE(members.selectedMember());
    EXPECT_EQ(members.selectedMember()->utf8(), "ANNA");
    ASSERT_TRUE(members.removeButton().isEnabled());
    members.removeButton().performClick(nullptr);
    EXPECT_EQ(namesOf(manager->metaController()->membersOfGroup(*"STAFF"_s).get(), "username"), std::vector<std::string> {});
}

// The group chosen in the users page's pop-up is the selected user's default group: the same
// window and one opened again show it for that user and the empty title for another; the empty
// title clears it.
TEST_F(AdministrationTest, TheDefaultGroupChosenInThePopUpIsShownWhenTheWindowIsOpenedAgain)
{
    {
        // This controller lives only inside the block, so the windows opened below start after the
        // preparing session has been released.
        auto system = make<FBMetaController>();
        ASSERT_TRUE(system->initWithConnectionDic(*frontBaseConnectionDictionary(database, "_SYSTEM", ""), text("_SYSTEM").get(), text("").get(), nullptr));
        // Two groups are made, but ANNA is a member of SALES only, so that is the group the test
        // can choose for her.
        ASSERT_TRUE(system->addGroup(*"STAFF"_s) && system->addGroup(*"SALES"_s)) << messages;
        // A default group is one of the user's groups.
        ASSERT_TRUE(system->addMember(*"ANNA"_s, *"SALES"_s)) << messages;
    }
    // Messages from the preparation are dropped, so the later checks for empty text speak of the
    // window alone.
    messages.clear();
    // Selects the user's row and reads the title the pop-up shows for it, so each call also tests
    // that the pop-up follows the selection.
    auto titleShownFor = [this](DBCUserController& users, const char* user) {
        users.tableView().selectRow(rowShowing(users.tableView(), users, user), false);
        return textOfValue(users.popUp().titleOfSelectedItem().get());
    };
    // The index is searched by title and may not be assumed. A failed ASSERT inside a lambda
    // leaves only the lambda, so the test itself would go on with its next line.
    auto choose = [](DBCUserController& users, const char* title) {
        const size_t index = users.popUp().indexOfItemWithTitle(*text(title));
        ASSERT_NE(index, NotFound) << title;
        users.popUp().nativeChose(index);
    };
    DatabaseManager* first = administer("_SYSTEM", "");
    ASSERT_TRUE(first);
    auto& users = page<DBCUserController>(*first, 0);
    EXPECT_EQ(titleShownFor(users, "ANNA"), "");
    ASSERT_TRUE(users.popUp().isEnabled());
    choose(users, "SALES");
    EXPECT_EQ(alerts + messages, "");
    // Moving to ROOT and back makes the page set the pop-up anew for ANNA, so SALES below is not
    // just the title left from the choice.
    EXPECT_EQ(titleShownFor(users, "ROOT"), "");
    EXPECT_EQ(titleShownFor(users, "ANNA"), "SALES") << "the window that set it reads it again";
    first->mainWin().orderOut(nullptr);

    // The second window has its own controllers and was never told of the choice, so it can show
    // SALES only from the database.
    DatabaseManager* second = administer("_SYSTEM", "");
    ASSERT_TRUE(second);
    auto& reopened = page<DBCUserController>(*second, 0);
    EXPECT_EQ(titleShownFor(reopened, "ANNA"), "SALES");
    EXPECT_EQ(titleShownFor(reopened, "ROOT"), "");
    EXPECT_EQ(titleShownFor(reopened, "ANNA"), "SALES");
    choose(reopened, "");
    // Compared with the text the helper gives for null, so the test asks for no default group at
    // all, whatever text stands for that.
    EXPECT_EQ(textOfValue(second->metaController()->defaultGroupForUser(*"ANNA"_s).get()), textOfValue(nullptr));
    EXPECT_EQ(alerts + messages, "");
}

// ANNA has no system session: she may change her own password and privileges, but may not add or
// remove users or groups.
TEST_F(AdministrationTest, AnotherUserCannotAddAndSeesOnlyItsOwnPrivilegesEnabled)
{
    DatabaseManager* manager = administer("ANNA", "anna");
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->isSystemSession());
    auto& users = page<DBCUserController>(*manager, 0);
    EXPECT_FALSE(users.addButton().isEnabled());
    EXPECT_FALSE(users.removeButton().isEnabled());
    // own says whether the row is that of the user who is logged on, which alone decides about the
    // password button.
    struct UserCase {
        const char* user;
        bool own;
    };
    for (const auto& c : {UserCase {"ANNA", true}, UserCase {"ROOT", false}}) {
        SCOPED_TRACE(c.user);
        users.tableView().selectRow(rowShowing(users.tableView(), users, c.user), false);
        EXPECT_EQ(users.passwordButton().isEnabled(), c.own);
        // Removing stays disabled for her own row as well.
        EXPECT_FALSE(users.removeButton().isEnabled());
    }
    EXPECT_FALSE(page<DBCGroupController>(*manager, 1).addButton().isEnabled());
    EXPECT_FALSE(page<DBCGroupController>(*manager, 1).removeButton().isEnabled());
    EXPECT_FALSE(page<DBCMemberController>(*manager, 2).addButton().isEnabled());

    auto& privileges = page<DBCRowPrivilegesController>(*manager, 3);
    privileges.browser().selectRowInColumn(0, 0);
    ASSERT_GE(privileges.browser().numberOfColumns(), 2);
    Matrix* userColumn = privileges.browser().matrixInColumn(1);
    std::vector<std::pair<std::string, bool>> enabledByUser;
    // Each user is chosen in turn and the state of the boxes noted. A user counts as enabled only
    // when all three matrices are.
    for (long row = 0; row < userColumn->numberOfRows(); ++row) {
        privileges.browser().selectRowInColumn(row, 1);
        privileges.browserClicked(&privileges.browser());
        enabledByUser.emplace_back(privileges.browser().loadedCellAtRowColumn(row, 1)->stringValue()->utf8(),
            privileges.ownerMatrix().isEnabled() && privileges.groupMatrix().isEnabled() && privileges.otherMatrix().isEnabled());
    }
    // Sorted by name, so the comparison does not depend on the order in which the browser lists
    // the users.
    std::sort(enabledByUser.begin(), enabledByUser.end());
    EXPECT_EQ(enabledByUser, (std::vector<std::pair<std::string, bool>> {{"ANNA", true}, {"ROOT", false}}));
}

// Where the database keeps password digests in the user list (an SQLite file), the users who have
// a password are marked with the kit's image.
TEST(AdministrationOnSQLite, UsersWithAPasswordShowTheMark)
{
    desktopApplication();
    loadSQLiteAdaptor();
    // Declared before the controllers that use the database file, so it is destroyed after them.
    ScratchFolder folder;
    auto connection = freshSQLiteDatabase(folder);
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto root = make<FBMetaController>();
        ASSERT_TRUE(root->initWithConnectionDic(*connection, text("root").get(), text("").get(), nullptr));
        // BERT gets a password and root none, which gives the test one user with the mark and one
        // without.
        ASSERT_TRUE(root->addUser(*"bert"_s) && root->setPassword(*"geheim"_s, *"BERT"_s));
    }
    auto databaseController = make<FBDatabaseController>();
    databaseController->initWithConnectionDic(*connection, false);
    auto manager = make<DatabaseManager>();
    ASSERT_TRUE(manager->initWithDatabaseController(*databaseController, nullptr, nullptr, nullptr));
    manager->createTabViewItems();
    manager->tabView().selectTabViewItemAtIndex(0);
    auto& users = *as<DBCUserController>(manager->currentManager());
    TableColumn* password = users.tableView().tableColumnWithIdentifier(*"password"_s);
    ASSERT_TRUE(password);
    std::vector<std::pair<std::string, bool>> marked;
    for (const char* user : {"BERT", "ROOT"}) {
        long row = rowShowing(users.tableView(), users, user);
        ASSERT_NE(row, -1) << user;
        // The cast answers null for anything but an image, so a digest shown as text would count
        // as not marked.
        marked.emplace_back(user, as<Image>(users.tableViewObjectValueForTableColumnRow(&users.tableView(), password, row)) != nullptr);
    }
    EXPECT_EQ(marked, (std::vector<std::pair<std::string, bool>> {{"BERT", true}, {"ROOT", false}}));
    EXPECT_EQ(password->headerCell()->stringValue()->utf8(), "Password") << "a title, not the key";

    // The mark is drawn as an image of at most 16 points, never as a description in text.
    TableView& table = users.tableView();
    table.reloadData();
    // Only this one cell is drawn into the bitmap, so the neighbouring user name cannot add to the
    // pixels counted below.
    Rect cell = table.frameOfCellAtColumnRow(table.columnWithIdentifier(*"password"_s), rowShowing(table, users, "BERT"));
    Ref<BitmapImageRep> bitmap = table.bitmapImageRepForCachingDisplayInRect(cell);
    table.cacheDisplayInRect(cell, *bitmap);
    // The left edge starts at the full width and the right edge at 0, so the first dark pixel sets
    // both. Without any such pixel the count stays 0 and the first check below fails.
    size_t inkLeft = bitmap->pixelsWide(), inkRight = 0, ink = 0;
    std::array<unsigned, 4> pixel {};
    for (size_t y = 0; y < bitmap->pixelsHigh(); ++y) {
        for (size_t x = 0; x < bitmap->pixelsWide(); ++x) {
            bitmap->getPixel(pixel, x, y);
            // A pixel counts when it is not fully transparent and its darkest colour channel is
            // below 200: white (255, 255, 255) does not count, (180, 220, 255) does.
            if (pixel[3] > 0 && std::min({pixel[0], pixel[1], pixel[2]}) < 200) {
                ++ink;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    }
    EXPECT_GT(ink, 10u) << "the image shows";
    // Both edges are included: dark pixels from column 4 to column 19 are 16 wide and pass, while
    // column 20 would make it 17.
    EXPECT_LE(inkRight - inkLeft + 1, 16u) << "no text beside or instead of it";
    EXPECT_FALSE(users.popUp().isEnabled()) << "no groups";
    // This test has no fixture to close its window, so it shuts the manager down itself.
    manager->shutdown();
}

// An SQLite file keeps users only: the group, member, default-group and row-privilege changes say
// so plainly and send nothing, and the pages show it in place of their controls.
TEST(AdministrationOnSQLite, ADatabaseWithoutGroupsSaysSoAndSendsNothing)
{
    desktopApplication();
    loadSQLiteAdaptor();
    ScratchFolder folder;
    auto connection = freshSQLiteDatabase(folder);
    // Error messages and alerts go into the same text, so saying something in both ways counts as
    // saying it twice.
    std::string said;
    SRErrorManager::setOutputStep([&](const String& message) { said += message.utf8() + "\n"; });
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String&, const String&) {
        said += message.utf8() + "\n";
        return SRAlertPanel::Answer::DefaultButton;
    });
    // Takes the two steps out on any way out of the test, including a failed ASSERT. It is
    // declared after said, so it is destroyed first and the steps never outlive the text they
    // write to.
    struct Restore {
        ~Restore()
        {
            SRErrorManager::setOutputStep(nullptr);
            SRAlertPanel::setAskStep(nullptr);
        }
    } restore;
    {
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        auto root = make<FBMetaController>();
        ASSERT_TRUE(root->initWithConnectionDic(*connection, text("root").get(), text("").get(), nullptr));
        ASSERT_TRUE(root->addUser(*"bert"_s));
    }
    auto databaseController = make<FBDatabaseController>();
    databaseController->initWithConnectionDic(*connection, false);
    auto manager = make<DatabaseManager>();
    ASSERT_TRUE(manager->initWithDatabaseController(*databaseController, nullptr, nullptr, nullptr));
    manager->createTabViewItems();
    FBMetaController& meta = *manager->metaController();
    EXPECT_FALSE(meta.keepsGroups());
    EXPECT_FALSE(meta.keepsRowPrivileges());
    // The session has the system user's rights, so the refusals below come from the kind of
    // database and not from missing rights.
    ASSERT_TRUE(meta.isSystemSession());

    const std::string noGroups = "This database keeps no groups";
    const std::string noPrivileges = "This database keeps no default row privileges";
    const auto tables = Array::withObjects({"TEST_THING"_s});
    // change runs one request and answers whether it succeeded. message refers to one of the two
    // texts above, which outlive the table of cases.
    struct Case {
        const char* name;
        std::function<bool()> change;
        const std::string& message;
    };
    const Case cases[] = {
        {"add a group", [&] { return meta.addGroup(*"STAFF"_s); }, noGroups},
        {"remove a group", [&] { return meta.removeGroup(*"STAFF"_s); }, noGroups},
        {"add a member", [&] { return meta.addMember(*"BERT"_s, *"STAFF"_s); }, noGroups},
        {"remove a member", [&] { return meta.removeMember(*"BERT"_s, *"STAFF"_s); }, noGroups},
        {"set a default group", [&] { return meta.setDefaultGroup(&*"STAFF"_s, *"BERT"_s); }, noGroups},
        {"clear the default group", [&] { return meta.setDefaultGroup(nullptr, *"BERT"_s); }, noGroups},
        {"set row privileges", [&] { return meta.setDefaultPrivileges(*"USER=SELECT"_s, &*"BERT"_s, *tables); }, noPrivileges},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, because the checks below look at the beginning of the text and
        // count its lines.
        said.clear();
        StatementLog statements;
        EXPECT_FALSE(c.change());
        EXPECT_EQ(statements.countBeginningWith("CREATE") + statements.countBeginningWith("ALTER") + statements.countBeginningWith("DROP"), 0u);
        // Position 0 means that the text begins with the message; more may follow it on the same
        // line.
        EXPECT_EQ(said.find(c.message), 0u) << said;
        // Each message and each alert adds one line end, so a single one shows that the refusal
        // was reported once.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
    }

    // The pages say it where their controls would be.
    said.clear();
    // The remaining checks go through the tabs. The groups page keeps its controls visible but
    // disabled, while the members and privileges pages hide the ones checked here.
    manager->tabView().selectTabViewItemAtIndex(1);
    auto& groups = *as<DBCGroupController>(manager->currentManager());
    EXPECT_FALSE(groups.noteField().isHidden());
    EXPECT_EQ(groups.noteField().stringValue()->utf8().find(noGroups), 0u);
    EXPECT_FALSE(groups.addButton().isEnabled());
    EXPECT_FALSE(groups.groupNameField().isEnabled());
    manager->tabView().selectTabViewItemAtIndex(2);
    auto& members = *as<DBCMemberController>(manager->currentManager());
    EXPECT_FALSE(members.noteField().isHidden());
    EXPECT_EQ(members.noteField().stringValue()->utf8().find(noGroups), 0u);
    EXPECT_TRUE(members.addButton().isHidden());
    // Checked besides being hidden, so the button is also disabled and not merely out of sight.
    EXPECT_FALSE(members.addButton().isEnabled());
    manager->tabView().selectTabViewItemAtIndex(3);
    auto& privileges = *as<DBCRowPrivilegesController>(manager->currentManager());
    EXPECT_FALSE(privileges.noteField().isHidden());
    EXPECT_EQ(privileges.noteField().stringValue()->utf8().find(noPrivileges), 0u);
    EXPECT_TRUE(privileges.ownerMatrix().isHidden());
    manager->tabView().selectTabViewItemAtIndex(0);
    auto& users = *as<DBCUserController>(manager->currentManager());
    EXPECT_FALSE(users.popUp().isEnabled()) << "no default group to choose";
    // The text was emptied before the first tab was selected, so it covers the showing of all four
    // pages: the notes appear without an error message or alert.
    EXPECT_EQ(said, "") << "showing the pages asks nothing";
    manager->shutdown();
}
