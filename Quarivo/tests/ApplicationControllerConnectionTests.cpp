// Log-ons without application model and extra database connections of the application controller.

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/tests/ShopDatabaseTestSupport.h"
#include "Entavo/ChangePropagation/OVApplicationContext.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/FormContexts/OVFormContext.h"
#include "Entavo/Model/OVModel.h"
#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Menus/Menu.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Quarivo/Application/SRApplicationConnection.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/tests/ApplicationControllerTestSupport.h"

// With no application name in the connection dictionary, the log-on takes the other path: it
// yields an old-style context holding the stored class model, but no database connection, bundle,
// menu or boxes.
TEST_F(ApplicationControllerTest, WithoutApplicationNameTheLogOnReadsTheStoredClassModelIntoAnOldStyleContext)
{
    ScratchFolder shop;
    ASSERT_TRUE(bringUpShopDatabase(shop, "Customer"));
    // The count of failures is static and may carry over from earlier tests, so the limit is set
    // relative to it. Five more leaves ample room for the one failure scripted here.
    controller->attemptsAllowed = SRApplicationController::failedLogOnAttempts() + 5;
    // The first answer has a wrong password and the second the right one, hence two runs of the
    // panel and one question to the failed-attempt hook.
    panel->script({{"ROOT", "falsch"}, {"ROOT", "geheim"}});
    controller->logOnWithConnectionDictionary(*shopConnection(shop));
    EXPECT_EQ(panel->runs, 2);
    EXPECT_EQ(controller->askedCounts.size(), 1u) << "the wrong password counts";
    ASSERT_TRUE(controller->oldStyleEditingContext());
    EXPECT_FALSE(controller->databaseConnection());
    // With no database connection, editingContext() answers with the old-style context.
    EXPECT_EQ(controller->editingContext(), controller->oldStyleEditingContext());
    EXPECT_TRUE(controller->oldStyleEditingContext()->model()->entityNamed(*"Customer"_s));
    EXPECT_FALSE(controller->bundleLoaded());
    EXPECT_EQ(formMenu->numberOfItems(), 0u) << "no menu";
    EXPECT_FALSE(controller->boxDic());
}

// The controller has no main connection here. The extra one must still work by itself: fetch,
// serve menu and boxes, and open forms.
TEST_F(ApplicationControllerTest, ASecondLogOnThroughADatabaseControllerGivesAWorkingApplicationConnection)
{
    // The panel names the database, not its file.
    placeFileInDatabaseFolder();
    buildTestApplication(false);

    auto databaseController = make<FBDatabaseController>();
    databaseController->initWithHost(nullptr, text("Test").get(), nullptr, text("SQLite").get(), false);
    // NOBODY is refused and ROOT accepted, so a single call runs the panel twice before it returns
    // a connection.
    panel->script({{"NOBODY", ""}, {"ROOT", ""}});
    SRApplicationConnection* connection = controller->createConnectionForDatabaseController(*databaseController);
    ASSERT_TRUE(connection);
    EXPECT_EQ(panel->runs, 2) << "the panel comes back until a connection exists";
    EXPECT_EQ(textOfValue(panel->presetDatabase.get()), "Test");
    ASSERT_TRUE(as<OVApplicationContext>(connection->editingContext()));
    // Fetching through the new context shows that it reaches the stored rows. The five forms are
    // those of the menu below: two under Sales and three under Admin.
    auto forms = connection->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8("TXForm").get(), nullptr, nullptr));
    EXPECT_EQ(forms->count(), 5u);
    ASSERT_TRUE(controller->applicationConnections());
    EXPECT_EQ(controller->applicationConnections()->count(), 1u);
    EXPECT_TRUE(controller->bundleLoaded());
    auto application = as<OVDatabaseEditingContext>(connection->editingContext())->loadedApplication();
    EXPECT_EQ(textOfValue(application ? application->valueForKey(*"name"_s).get() : nullptr), "Test");
    ASSERT_TRUE(as<Dictionary>(controller->boxDic()));
    EXPECT_EQ(as<Dictionary>(controller->boxDic())->count(), 2u) << "the boxes of the database opened first";
    EXPECT_EQ(menuTitles(), (std::vector<std::string> {"Sales: Customers, Orders", "Admin: Hidden, List (A), List (B)"}))
        << "without a main connection the menu serves the database opened first";
    // The window's form context must rest on the context of the extra connection, since there is
    // no main one it could use.
    auto orders = controller->createWindowControllerForIdentifier(text("F-ORDERS").get());
    ASSERT_TRUE(orders) << "its forms open";
    auto* formContext = as<OVFormContext>(orders->editingContext());
    ASSERT_TRUE(formContext);
    EXPECT_EQ(formContext->applicationContext(), connection->editingContext());
    orders->shutdown();
    // An extra connection does not turn into the main one: asking for the main context still
    // raises.
    EXPECT_THROW(controller->editingContext(), InternalInconsistencyException);

    // A further call with the same database controller logs on again and adds a connection instead
    // of handing back the first, so the count goes from 1 to 2.
    panel->script({{"ROOT", ""}});
    EXPECT_TRUE(controller->createConnectionForDatabaseController(*databaseController));
    EXPECT_EQ(controller->applicationConnections()->count(), 2u);
}
