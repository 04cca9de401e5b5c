// The business bundle's resources at ROOT log-ons of the program: a database made before the module
// gets it only after the confirmation.

#include "Platform/Core/Files/FileManager.h"
#include "Tessarine/tests/ControllerTestSupport.h"

// A database the demo alone was imported into (made before the module came): ROOT's next log-on
// asks, and Cancel leaves it as it was; confirmed, the module's classes, tables and forms come,
// and the log-on after that asks nothing.
TEST_F(ControllerTest, ADemoOnlyDatabaseGetsTheContactsModuleOnlyAfterTheConfirmation)
{
    ASSERT_TRUE(FileManager::defaultManager().createDirectoryAtPath(*databaseFile()->stringByDeletingLastPathComponent(), true));
    importAsRootIntoFile(*databaseFile(), {applicationResourcePaths()});
    const long long tablesBefore = countInFile("SELECT count(*) FROM sqlite_master");
    const char* recordedDigest = "SELECT hex(VALUE) FROM TXSTATE WHERE KEY = 'importedResourcesDigest'";
    const auto digestBefore = rowsInFile(*databaseFile(), recordedDigest);
    ASSERT_EQ(digestBefore.size(), 1u);
    ASSERT_EQ(countInFile("SELECT count(*) FROM TXCLASS WHERE NAME = 'Company'"), 0);

    answers = {{"ROOT", ""}};
    launch();
    ASSERT_EQ(alerts.size(), 1u) << "ROOT is asked before the import";
    EXPECT_NE(alerts[0].find("IMPORT"), std::string::npos) << alerts[0];
    EXPECT_EQ(countInFile("SELECT count(*) FROM TXCLASS WHERE NAME = 'Company'"), 0) << "cancelled: nothing imported";
    EXPECT_EQ(countInFile("SELECT count(*) FROM sqlite_master"), tablesBefore);
    EXPECT_EQ(rowsInFile(*databaseFile(), recordedDigest), digestBefore) << "the digest of the demo's import stays";
    quit();

    alerts.clear();
    answers = {{"ROOT", ""}};
    // The import and the table statements after it are confirmed.
    alertButtons = {"OK", "OK", "OK"};
    launch();
    alertButtons.clear();
    EXPECT_TRUE(controller->databaseConnection());
    EXPECT_EQ(countInFile("SELECT count(*) FROM TXCLASS WHERE NAME = 'Company'"), 1);
    EXPECT_EQ(countInFile("SELECT count(*) FROM sqlite_master WHERE name = (SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Contact')"), 1);
    EXPECT_EQ(countInFile("SELECT count(*) FROM TXFORM WHERE DEFAULTMENUGROUP = 'Contacts'"), 27);
    quit();

    alerts.clear();
    answers = {{"ROOT", ""}};
    launch();
    EXPECT_TRUE(controller->databaseConnection());
    EXPECT_TRUE(alerts.empty()) << "imported already: nothing to ask";
}
