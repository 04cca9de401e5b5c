// Refused log-ons of the program: the reset offer after the third, and when forceUpdate is armed.

#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"
#include "Tessarine/Controller/ApplicationSettings.h"
#include "Tessarine/tests/ControllerTestSupport.h"

#include <sqlite3.h>

namespace {

bool forceUpdateIsArmed() { return UserDefaults::standardUserDefaults().boolForKey(*"forceUpdate"_s); }

} // namespace

TEST_F(ControllerTest, ThreeRefusedLogOnsPassSilentlyTheFourthOffersToResetTheDefaults)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection()) << "the first start makes the database";
    controller->settings().set("startupArray", Array::array().get());
    quit();

    answers = {{"NOBODY", ""}, {"NOBODY", ""}, {"NOBODY", ""}, {"NOBODY", ""}, {"ROOT", ""}};
    shownUsers.clear();
    launch();
    EXPECT_EQ(shownUsers.size(), 4u) << "\"Yes\" ends the log-on: the panel does not come a fifth time";
    EXPECT_FALSE(controller->databaseConnection());
    ASSERT_EQ(alerts.size(), 1u) << "the first three failures ask nothing";
    EXPECT_NE(alerts[0].find("Logging on failed 4 times."), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("We recommend to reset the defaults!"), std::string::npos) << alerts[0];

    auto settings = settingsFile();
    EXPECT_EQ(settings->count(), 1u) << "every setting is gone but forceUpdate";
    EXPECT_EQ(textOfValue(settings->objectForKey("forceUpdate")), "1");
    EXPECT_TRUE(forceUpdateIsArmed());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().objectForKey(*"startupArray"_s));
}

TEST_F(ControllerTest, ARefusedUserLeavesForceUpdateUnsetADatabaseWithoutTablesSetsIt)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    quit();
    answers = {{"NOBODY", ""}, {"", ""}};
    launch();
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_EQ(shownUsers.size(), 3u) << "the first start's, the refused and the cancelled run";
    EXPECT_FALSE(forceUpdateIsArmed());
    EXPECT_FALSE(settingsFile()->objectForKey("forceUpdate"));
    quit();

    // A file without tables: it exists, so the start arms nothing, but logging on to it does.
    ASSERT_EQ(std::remove(databaseFile()->utf8().c_str()), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile()->utf8().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE unrelated (x INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    answers = {{"ROOT", ""}, {"", ""}};
    launch();
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_TRUE(forceUpdateIsArmed());
    EXPECT_EQ(textOfValue(settingsFile()->objectForKey("forceUpdate")), "1");
}

// A database of an older version (a table and a column of today's object store missing): a user
// cannot log on and the update is armed; ROOT's log-on lists the statements in an alert and
// changes nothing when cancelled; confirmed, it brings the tables up to date keeping the rows,
// and the next log-on finds nothing to do.
TEST_F(ControllerTest, AnOlderSchemaIsUpdatedOnceAfterConfirmationWithItsRowsKept)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    quit();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(databaseFile()->utf8().c_str(), &db), SQLITE_OK);
    for (const char* sql : {"INSERT INTO TXSTATE (TXSTATEID, KEY) VALUES (7, 'kept')", "DROP TABLE TXSUBMISSION",
             "ALTER TABLE TXDATABASE DROP COLUMN IDENTIFICATION"})
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    auto schemaIsCurrent = [&] {
        return countInFile("SELECT count(*) FROM sqlite_master WHERE name = 'TXSUBMISSION'") == 1
            && countInFile("SELECT count(*) FROM pragma_table_info('TXDATABASE') WHERE name = 'IDENTIFICATION'") == 1;
    };

    answers = {{"NOBODY", ""}, {"ROOT", ""}, {"", ""}};
    launch();
    EXPECT_FALSE(controller->databaseConnection());
    EXPECT_TRUE(forceUpdateIsArmed());
    ASSERT_EQ(alerts.size(), 1u) << "ROOT is asked; the user is refused without a question";
    EXPECT_NE(alerts[0].find("CREATE TABLE"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("TXSUBMISSION"), std::string::npos) << alerts[0];
    EXPECT_FALSE(schemaIsCurrent()) << "cancelled: nothing changed";
    quit();

    alerts.clear();
    answers = {{"ROOT", ""}};
    // Every question of the update is confirmed.
    alertButtons = {"OK", "OK", "OK"};
    launch();
    alertButtons.clear();
    EXPECT_TRUE(controller->databaseConnection());
    EXPECT_FALSE(alerts.empty());
    EXPECT_TRUE(schemaIsCurrent());
    EXPECT_EQ(countInFile("SELECT count(*) FROM TXSTATE WHERE KEY = 'kept'"), 1);
    EXPECT_FALSE(forceUpdateIsArmed());
    quit();

    alerts.clear();
    answers = {{"ROOT", ""}};
    launch();
    EXPECT_TRUE(controller->databaseConnection());
    EXPECT_TRUE(alerts.empty()) << "up to date: nothing to ask";
}

namespace {

// What SQLite itself says when the schema of the file is read.
std::string sqliteReadFailure(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string reason;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        reason = sqlite3_errmsg(db);
    sqlite3_close(db);
    return reason;
}

} // namespace

// A database file that cannot be read ends the log-on with one message naming the file and the
// reason: it is not taken for a database without tables (no update armed, nothing created), no
// reset of the settings is offered, and the file and the settings stay as they were, byte for
// byte.
TEST_F(ControllerTest, AnUnreadableDatabaseFileIsNamedOnceWithItsReasonAndChangesNothing)
{
    launch();
    ASSERT_TRUE(controller->databaseConnection());
    quit();
    const std::string path = databaseFile()->utf8();
    const std::string intact(Data::withContentsOfFile(*databaseFile())->view());
    ASSERT_GT(intact.size(), 8192u);
    const auto settingsPath = folder / "SRUserDefaults_TessarineTests";
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"no database", std::string(4096, 'x')},
        {"cut short", intact.substr(0, intact.size() / 2)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_TRUE(Data::withBytes(each.bytes.data(), each.bytes.size())->writeToFile(*databaseFile(), true));
        // Where the cut falls decides SQLite's words ("malformed", "malformed database schema").
        const std::string reason = sqliteReadFailure(path);
        ASSERT_FALSE(reason.empty());
        auto settingsBefore = Data::withContentsOfFile(*settingsPath);
        ASSERT_TRUE(settingsBefore);
        // Four tries would be offered a reset, were each a refused log-on.
        answers = {{"ROOT", ""}, {"ROOT", ""}, {"ROOT", ""}, {"ROOT", ""}, {"", ""}};
        shownUsers.clear();
        alerts.clear();
        launch();
        EXPECT_FALSE(controller->databaseConnection());
        EXPECT_EQ(shownUsers.size(), 1u) << "the log-on ends with the message";
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("The database file " + path + " cannot be read: " + reason + "."), std::string::npos) << alerts[0];
        EXPECT_FALSE(forceUpdateIsArmed());
        quit();
        EXPECT_TRUE(Data::withContentsOfFile(*settingsPath)->isEqual(settingsBefore.get())) << "the settings are unchanged";
        EXPECT_EQ(std::string(Data::withContentsOfFile(*databaseFile())->view()), each.bytes) << "the file is unchanged";
    }
}
