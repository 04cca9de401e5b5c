// The form menu, the boxes and the opening of forms after a log-on, on the meta rows of the
// application "Test" in an SQLite file.

#include "Baserik/tests/LogCapture.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/Window.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/tests/GuiTestSupport.h"
#include "Quarivo/Application/SRDatabaseSelectController.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/tests/ApplicationControllerTestSupport.h"
#include "Quarivo/tests/PanelsTestSupport.h"

namespace {

using Titles = std::vector<std::string>;

// Gives "(none)" both when the controller has no box dictionary and when the identifier has no
// entry in it, so a missing box fails a comparison with its title instead of stopping the test.
std::string boxTitle(SRApplicationController& controller, const char* identifier)
{
    auto* boxes = as<Dictionary>(controller.boxDic());
    auto* box = boxes ? as<Dictionary>(boxes->objectForKey(identifier)) : nullptr;
    return box ? textOfValue(box->objectForKey("title")) : "(none)";
}

} // namespace

TEST_F(ApplicationControllerTest, BeforeTheLogOnTheMenuHoldsOneDisabledPlaceholder)
{
    // Two leftover items go in first: the count of one below then shows that the menu is emptied
    // before the placeholder is added, not merely added to.
    formMenu->addItem(*make<MenuItem>(*"Old"_s, std::nullopt, *""_s));
    formMenu->addItem(*make<MenuItem>(*"Older"_s, std::nullopt, *""_s));
    controller->prepareMenuForUser(nullptr);
    ASSERT_EQ(formMenu->numberOfItems(), 1u);
    EXPECT_EQ(formMenu->itemAtIndex(0)->title()->utf8(), "");
    EXPECT_FALSE(formMenu->itemAtIndex(0)->isEnabled());
    EXPECT_FALSE(formMenu->itemAtIndex(0)->action());
}

TEST_F(ApplicationControllerTest, WithoutGroupFormsEveryFormIsListedUnderItsDefaultMenuGroupInOrderOfFirstOccurrence)
{
    // Without group forms no grant rows are written at all, neither for groups nor for users,
    // which is what makes the controller fall back on the default menu group of each form.
    buildTestApplication(false);
    logOnAs("ROOT");
    ASSERT_TRUE(controller->databaseConnection());
    // Ordered by name the rows run F-CUSTOMERS, F-HIDDEN, F-LIST-A, F-LIST-B, F-ORDERS, so "Sales"
    // occurs first although its sort index 2 is above the 1 of "Admin". The two forms called
    // "List" are told apart by the module they belong to.
    EXPECT_EQ(menuTitles(), (Titles {"Sales: Customers, Orders", "Admin: Hidden, List (A), List (B)"}));
    EXPECT_EQ(textOfValue(formItem("Admin", "List (B)")->representedObject()), "F-LIST-B");
    EXPECT_EQ(formMenu->itemAtIndex(0)->target(), controller.get());
    EXPECT_EQ(boxTitle(*controller, "address"), "Address");
    EXPECT_EQ(boxTitle(*controller, "notes"), "Notes");
    EXPECT_EQ(boxTitle(*controller, "broken"), "(none)") << "a box that cannot be read is skipped";

    // ROOT opens any form, at level 2, titled by group and form.
    controller->openForm(formItem("Sales", "Customers"));
    // The window is looked up by identifier in the form manager, which also shows that opening
    // from the menu registers the window there.
    auto* window = as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text("F-CUSTOMERS").get(), nullptr, false));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->editingContext()->accesslevel(), 2);
    EXPECT_EQ(window->mainWin()->title()->utf8(), "Sales Customers");
    EXPECT_EQ(window->formManager(), &controller->formManager());
    controller->openForm(formItem("Sales", "Customers"));
    EXPECT_EQ(controller->formManager().numberOfWindowControllers(), 1u) << "an open form comes forward";

    // Created directly and not through the menu, the window has only the menu name as its title,
    // without the group in front. The test holds this controller itself and shuts it down before
    // letting it go.
    auto hidden = controller->createWindowControllerForIdentifier(text("F-HIDDEN").get());
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->mainWin()->title()->utf8(), "Hidden") << "titled by its menu name";
    hidden->shutdown();
}

TEST_F(ApplicationControllerTest, GroupFormsGiveTheUserHisFormsOnceAtTheHighestLevelInSortIndexOrder)
{
    buildTestApplication(true);
    logOnAs("CLERK");
    ASSERT_TRUE(controller->databaseConnection());
    // The sort index now decides the order: "Admin" has 1 and "Sales" has 2. CLERK reaches
    // F-ORDERS twice, through "Staff" and by his own grant, yet it is listed once; F-CUSTOMERS and
    // F-HIDDEN are granted to nobody and are absent.
    EXPECT_EQ(menuTitles(), (Titles {"Admin: List (A), List (B)", "Sales: Orders"}));
    EXPECT_EQ(boxTitle(*controller, "address"), "Address") << "a box of his group";
    EXPECT_EQ(boxTitle(*controller, "notes"), "Notes") << "a box of his own";

    controller->openForm(formItem("Sales", "Orders"));
    auto* orders = as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text("F-ORDERS").get(), nullptr, false));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->editingContext()->accesslevel(), 2) << "his own grant beats his group's level 1";
    controller->openForm(formItem("Admin", "List (A)"));
    auto* list = as<FBMarkupController>(controller->formManager().controllerForFormWithIdentifier(text("F-LIST-A").get(), nullptr, false));
    ASSERT_TRUE(list);
    // F-LIST-A is granted through the group alone, at level 0, so nothing raises it.
    EXPECT_EQ(list->editingContext()->accesslevel(), 0);

    // The beep count belongs to the application and keeps running across tests, so it is compared
    // with its value just before the call.
    const auto beeps = Application::beepCount();
    // F-CUSTOMERS exists in the file but is not among the forms of CLERK: the answer is null with
    // a single beep.
    EXPECT_FALSE(controller->createWindowControllerForIdentifierUserInfo(text("F-CUSTOMERS").get(), nullptr));
    EXPECT_EQ(Application::beepCount(), beeps + 1);
}

TEST_F(ApplicationControllerTest, OnceGroupFormsExistRootSeesAndOpensOnlyAssignedForms)
{
    buildTestApplication(true);
    logOnAs("ROOT");
    ASSERT_TRUE(controller->databaseConnection());
    // ROOT is not a member of "Staff" and has no grant of his own, yet gets the forms that are
    // assigned to anyone. The fallback that listed every form for him is gone once grants exist.
    EXPECT_EQ(menuTitles(), (Titles {"Admin: List (A), List (B)", "Sales: Orders"}));
    const auto beeps = Application::beepCount();
    EXPECT_FALSE(controller->createWindowControllerForIdentifierUserInfo(text("F-HIDDEN").get(), nullptr));
    EXPECT_EQ(Application::beepCount(), beeps + 1);

    // A "windowTitle" in the user info takes the place of the title made from the menu, and the
    // editing context takes it as its session identifier too.
    auto userInfo = MutableDictionary::dictionary();
    userInfo->setObjectForKey(text("Orders of today").get(), "windowTitle");
    auto orders = controller->createWindowControllerForIdentifierUserInfo(text("F-ORDERS").get(), userInfo.get());
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->mainWin()->title()->utf8(), "Orders of today");
    EXPECT_EQ(textOfValue(orders->editingContext()->sessionIdent().get()), "Orders of today");
    orders->shutdown();
}

TEST_F(ApplicationControllerTest, ActiveStartupEntriesOpenTheirFormsAfterTheLogOn)
{
    buildTestApplication(false);
    auto entries = MutableArray::array();
    // One entry for each outcome: an active one with a form, one that has a form but is switched
    // off, and an active one whose name matches no form. Only the first may open a window, hence
    // the count of one below.
    for (auto [group, name, active] : {std::tuple {"Sales", "Orders", 1}, {"Admin", "Hidden", 0}, {"Admin", "Missing", 1}}) {
        auto entry = MutableDictionary::dictionary();
        entry->setObjectForKey(text(group).get(), "menuGroup");
        entry->setObjectForKey(text(name).get(), "menuName");
        entry->setObjectForKey(Number::numberWithInt(active).get(), "active");
        entries->addObject(entry.get());
    }
    // The entries must be in the defaults before the log-on, because they are opened in the course
    // of it.
    ScopedUserDefault startup("startupArray", entries);
    logOnAs("ROOT");
    ASSERT_EQ(controller->formManager().numberOfWindowControllers(), 1u);
    auto* orders = controller->formManager().controllerForFormWithIdentifier(text("F-ORDERS").get(), nullptr, false);
    ASSERT_TRUE(orders);
    EXPECT_TRUE(orders->mainWin()->isVisible());
}

// A power user sees the menu as another user would; the name comes from the shared input panel.
TEST_F(ApplicationControllerTest, APowerUserViewsTheMenuAsAnotherUser)
{
    buildTestApplication(true);
    logOnAs("ROOT");
    ASSERT_EQ(menuTitles(), (Titles {"Admin: List (A), List (B)", "Sales: Orders"}));

    // The answer is prepared before posAsUser is called, since the name panel runs inside that
    // call and is filled in and confirmed with Return while it is up.
    auto posAs = [&](const char* name) {
        auto& panel = GetObjectNameController::controller();
        ModalAnswer answer([&] {
            typeIntoNameField(panel, name);
            pressKey(*panel.mainWin(), Qt::Key_Return);
        });
        controller->posAsUser(nullptr);
    };
    // The capture has to exist before the name is tried, or the message about the unknown user
    // would not be in it.
    LogCapture log;
    const auto beeps = Application::beepCount();
    posAs("NOBODY");
    EXPECT_EQ(Application::beepCount(), beeps + 1);
    EXPECT_TRUE(log.containsText("Benutzer NOBODY existiert nicht!"));
    EXPECT_EQ(menuTitles(), (Titles {"Admin: List (A), List (B)", "Sales: Orders"})) << "an unknown user changes nothing";

    posAs("GUEST");
    // The placeholder has an empty title and no submenu, and menuTitles turns such an item into an
    // empty string.
    EXPECT_EQ(menuTitles(), (Titles {""})) << "a user without forms sees only the placeholder";
    EXPECT_EQ(controller->formIntermediates()->count(), 0u);
    // Choosing CLERK after GUEST shows that viewing as a user without forms does not take away the
    // right to change the view again: that right stays with the user who logged on.
    posAs("CLERK");
    EXPECT_EQ(menuTitles(), (Titles {"Admin: List (A), List (B)", "Sales: Orders"}));
}

TEST_F(ApplicationControllerTest, OnlyAPowerUserMayViewTheMenuAsAnotherUser)
{
    buildTestApplication(true);
    logOnAs("CLERK");
    const auto beeps = Application::beepCount();
    // No answer is prepared here, because the call has to refuse before a panel comes up.
    controller->posAsUser(nullptr);
    EXPECT_EQ(Application::beepCount(), beeps + 1) << "no panel, a beep";
    EXPECT_EQ(menuTitles(), (Titles {"Admin: List (A), List (B)", "Sales: Orders"}));
}

// "Log On to Listed Database…" lists the entries of the preferences and logs on to the chosen one;
// while logged on it is off, like "Log On".
TEST_F(ApplicationControllerTest, AListedDatabaseIsLoggedOnToFromItsWindow)
{
    // The file has to be moved before the rows are written, as buildTestApplication writes to
    // wherever the file path points. A listed entry gives no path, only the database name "Test".
    placeFileInDatabaseFolder();
    buildTestApplication(false);
    // The listed entries carry only host and database, so the adaptor has to come from this
    // default. The entries themselves start out unset, which brings up the default row checked
    // first.
    ScopedUserDefault adaptor("adaptorName", "SQLite"_s);
    ScopedUserDefault listed("databasesEntries", nullptr);
    auto item = make<MenuItem>(*"Log On to Listed Database…"_s, Selector("multiLogOn:"), *""_s);
    EXPECT_TRUE(controller->validateMenuItem(item.get()));

    // The window logs on through the application's delegate, as the program's controller is.
    Ref<Object> previousDelegate(Application::sharedApplication().delegate());
    Application::sharedApplication().setDelegate(controller.get());
    // The guard puts the former delegate back even when a failed ASSERT leaves the test early;
    // otherwise the application would keep a controller that belongs to this fixture.
    auto restore = ScopeGuard([&] { Application::sharedApplication().setDelegate(previousDelegate.get()); });
    controller->multiLogOn(nullptr);
    SRDatabaseSelectController* window = SRDatabaseSelectController::controller();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->mainWin()->isVisible());
    // Asks the window as the table's data source, with the column found by its identifier, so the
    // order of the columns does not matter.
    auto shown = [&](long row, const char* column) {
        return textOfValue(window->tableViewObjectValueForTableColumnRow(window->tableView(),
            window->tableView()->tableColumnWithIdentifier(*String::withUTF8(column)), row));
    };
    ASSERT_EQ(window->numberOfRowsInTableView(window->tableView()), 1) << "no entries: the default one";
    EXPECT_EQ(shown(0, "database"), "Tessarine");
    EXPECT_EQ(shown(0, "host"), "127.0.0.1");

    // "Test" stands second on purpose: the later log-on then proves that the selected row is used
    // and not simply the first.
    auto entries = Array::withObjects({Dictionary::withEntries({{"host"_s, "db.example"_s}, {"database"_s, "Elsewhere"_s}}),
        Dictionary::withEntries({{"host"_s, "127.0.0.1"_s}, {"database"_s, "Test"_s}})});
    UserDefaults::standardUserDefaults().setObjectForKey(entries.get(), *"databasesEntries"_s);
    // The notification is sent by hand, with the defaults already changed, because it is what
    // makes the window read its entries again.
    window->windowDidBecomeKey(nullptr);
    ASSERT_EQ(window->numberOfRowsInTableView(window->tableView()), 2);
    window->connect();
    EXPECT_FALSE(controller->databaseConnection()) << "no row selected: nothing";
    endOfEvent();
    window->tableView()->selectRow(1, false);
    ASSERT_EQ(window->tableView()->selectedRow(), 1);
    // The answer must be in the script before connect, which runs the log-on panel; with an empty
    // script the panel would cancel.
    panel->script({{"ROOT", ""}});
    window->connect();
    EXPECT_FALSE(window->mainWin()->isVisible());
    ASSERT_TRUE(controller->databaseConnection()) << "logged on to Test";
    // The log-on reads the entry under its own keys, with the application of the settings.
    ASSERT_TRUE(controller->lastConnectionDictionary);
    // The entry's "host" and "database" arrive as "hostName" and "databaseName", while the
    // application and the adaptor are filled in from the defaults set by the fixture and above.
    const std::pair<const char*, const char*> passed[] = {{"hostName", "127.0.0.1"}, {"databaseName", "Test"}, {"application", "Test"}, {"adaptorName", "SQLite"}};
    for (const auto& [key, value] : passed)
        EXPECT_EQ(textOfValue(controller->lastConnectionDictionary->objectForKey(key)), value) << key;
    EXPECT_FALSE(controller->validateMenuItem(item.get()));
}
