// The regression database context over a model directory of the tests (a fixture bundle that the
// resource search finds once registered) on an SQLite file of the database folder in the home
// folder: nothing without the model or without a user, rows read, and no save.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/Model/OVModel.h"
#include "Platform/Core/Bundles/Bundle.h"
#include "Platform/Core/Files/FileManager.h"
#include "Quarivo/MapViewer/RegressionController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Takes the context through its conditions one at a time: null while no model directory is
// registered, null again while no user name is set, and a working context once both are there. In
// between, the test makes the database file itself with a writing context and fills it by plain
// SQL. Rows are then read through an ordinary fetch, and a save has to throw while the file and
// the pending change stay as they were.
TEST(RegressionContext, ReadsTheRegressionDatabaseAndSavesNothing)
{
    loadSQLiteAdaptor();
    ScratchFolder home;
    // Declared after the scratch folder and so destroyed before it: the redirected home ends while
    // the folder still exists.
    ScopedHome movedHome(*home.path);
    ScopedUserDefault homeBased("SQLiteHomeBased", "YES"_s);
    ScopedUserDefault host("RegressionHost", "localhost"_s);
    EXPECT_EQ(RegressionController::editingContextForRegressionTest(), nullptr) << "no model directory";

    registerResourceBundle(Bundle::bundleWithPath(*String::withUTF8(TEST_FIXTURES_DIR "/Regression.bundle")).get(), "QuarivoRegressionTests"_s.get());
    Ref<String> modelPath = pathForResource(*"RARIRIVedizirada"_s, "eomodeld"_s.get());
    ASSERT_TRUE(modelPath) << "the fixture's model directory is found";
    EXPECT_EQ(RegressionController::editingContextForRegressionTest(), nullptr) << "no user name set";

    // The database as the map and route services would have written it.
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*(home / "Library/SQLite/Databases"), true));
    // The controller is given no path; it has to arrive at this same file from the home folder and
    // the model's name, which has no extension here.
    const Ref<String> file = home / "Library/SQLite/Databases/RARIRIVedizirada";
    {
        Ref<OVModel> model = OVModel::modelWithPath(*modelPath);
        model->setValuesFromConnectionDic(*connectionDictionary({{"databaseName", text("RARIRIVedizirada").get()}, {"pathToDatabase", file.get()}, {"userName", text("ROOT").get()}, {"password", text("").get()}}));
        auto writer = make<OVDatabaseEditingContext>();
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        // Nothing else in the test creates REGRESSION_CASE, so the insert further down depends on
        // the tables made by this call.
        ASSERT_TRUE(writer->initWithModel(model.get(), true, true));
        writer->shutdown();
    }
    runSQL(*file, "INSERT INTO REGRESSION_CASE (CASEID, NAME, SECONDS) VALUES (1, 'Frankfurt to Mainz', 1.5), (2, 'Mainz to Wiesbaden', 0.75);");

    // The last condition that was missing; the same call that gave null above must now give a
    // context.
    ScopedUserDefault user("RegressionUserName", "ROOT"_s);
    Ref<OVDatabaseEditingContext> context = RegressionController::editingContextForRegressionTest();
    ASSERT_TRUE(context);
    auto all = OVFetchSpecification::fetchSpecificationWithEntityName(text("Regression_Case").get(), nullptr, nullptr);
    Ref<Array> cases = context->objectsWithFetchSpecification(*all);
    ASSERT_EQ(cases->count(), 2u);
    std::vector<std::string> names;
    for (const Ref<Object>& each : *cases)
        names.push_back(textOfValue(each->valueForKey(*text("name")).get()));
    // The fetch names no sort order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"Frankfurt to Mainz", "Mainz to Wiesbaden"}));

    auto* first = as<OVObject>(cases->objectAtIndex(0));
    first->takeValueForKey(text("Changed").get(), *text("name"));
    ASSERT_TRUE(context->hasChanges());
    try {
        context->saveChanges();
        // Reached when no exception was thrown; without it a save that went through would pass
        // unnoticed.
        ADD_FAILURE() << "the save must be refused";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.reason().utf8(), "The regression database is read-only: nothing was saved.");
    }
    EXPECT_TRUE(context->hasChanges()) << "the change is kept";
    // Read from the file and not through the context, which still holds the changed name.
    EXPECT_EQ(rowsInFile(*file, "SELECT NAME FROM REGRESSION_CASE ORDER BY CASEID"),
        (std::vector<std::vector<std::string>> {{"Frankfurt to Mainz"}, {"Mainz to Wiesbaden"}}));
    context->shutdown();
}
