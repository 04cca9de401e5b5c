/*
 * Runs SQL sessions against databases on the test cluster and checks who may open a session,
 * switch user, and change users, groups, default privileges and the library's own catalogue. Each
 * test makes a database of its own, so users and groups from one test cannot disturb another.
 * Several tests hold more than one connection to the same database; a change has to be committed
 * on one before another can see it. Refusals are compared by a part of their error text and
 * followed by a rollback, and the tables and views are then read back to see what was kept.
 */
#include "Platform/FBAccess/FBPasswordDigest.h"
#include "Platform/FBAccess/tests/FBAccessTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A statement the library refuses, run on the connection, and a part of the error it answers.
struct RefusedStatement {
    // Not owned: the test's own Ref has to keep the connection alive while the cases run.
    FBDatabaseConnection* connection;
    const char* statement;
    // Must not be empty. A statement that succeeds answers the empty text, and an empty part would
    // be found even there, so the case would pass without a refusal.
    const char* error;
};

// Runs the cases in order and goes on after a mismatch, so one run reports them all. A statement
// that unexpectedly succeeds also fails its case, because the empty error text does not contain
// the expected part.
void expectRefused(const std::vector<RefusedStatement>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_NE(errorsOf(*c.connection->executeDirectSQL(*utf8Text(c.statement))).find(c.error), std::string::npos);
        // Ends the transaction of the refused statement, so the next case and the test's later
        // reads start in a new one. It also undoes a statement that got through by mistake.
        c.connection->rollback();
    }
}

// A session of ROOT (no password) on the database.
Ref<FBDatabaseConnection> rootSession(const std::string& database)
{
    // Null when no connection could be made, so callers assert the result before using it. A
    // refused session only records a failure here, and the connection is still returned.
    auto root = connectionTo(database);
    if (root)
        EXPECT_FALSE(root->createSession(nullptr, *utf8Text("ROOT"), *String::string(), nullptr)->errorsFound());
    return root;
}

TEST(FBSession, FreshDatabaseKnowsOnlyTheSystemUserUntilRootIsCreated)
{
    // The first use of the cluster starts or joins it and sets PGPORT and PGUSER, which the client
    // library reads. It therefore has to stand before the first database is created.
    ASSERT_POSTGRES_CLUSTER();
    std::string database = createTestDatabase("fresh");
    auto asRoot = connectionTo(database);
    ASSERT_TRUE(asRoot);
    auto refused = asRoot->createSession(utf8Text("tests").get(), *utf8Text("ROOT"), *FBPasswordDigest::digestPassword(*utf8Text("secret"), *utf8Text("ROOT")), nullptr);
    ASSERT_TRUE(refused->errorsFound());
    // The first letter is left out so that the match does not depend on its case.
    EXPECT_NE(errorsOf(*refused).find("o such user"), std::string::npos) << errorsOf(*refused);

    // The system user of a fresh database has no password yet: its session opens without one only.
    auto asSystem = connectionTo(database);
    ASSERT_TRUE(asSystem);
    auto withPassword = asSystem->createSession(utf8Text("tests").get(), *utf8Text("_SYSTEM"),
        *FBPasswordDigest::digestPassword(*utf8Text("secret"), *utf8Text("_SYSTEM")), nullptr);
    EXPECT_EQ(errorsOf(*withPassword), "Incorrect password for user _SYSTEM");
    // The same connection is used again after the refusal above, so a wrong password must not make
    // it unusable.
    auto opened = asSystem->createSession(utf8Text("tests").get(), *utf8Text("_SYSTEM"), *String::string(), nullptr);
    ASSERT_FALSE(opened->errorsFound()) << errorsOf(*opened);
    // ROOT does not exist yet, and _SYSTEM has no password that could match. After both refusals
    // the session must still accept the switch with the empty password, with no rollback in
    // between.
    EXPECT_TRUE(asSystem->executeDirectSQL(*utf8Text("SET SESSION AUTHORIZATION 'ROOT','secret'"))->errorsFound());
    EXPECT_TRUE(asSystem->executeDirectSQL(*utf8Text("SET SESSION AUTHORIZATION '_SYSTEM','secret'"))->errorsFound());
    run(*asSystem, "SET SESSION AUTHORIZATION '_SYSTEM',''");
    run(*asSystem, "CREATE USER \"ROOT\"");
    run(*asSystem, "COMMIT");
    run(*asSystem, "CREATE SCHEMA AUTHORIZATION \"ROOT\"");
    run(*asSystem, "COMMIT");
    run(*asSystem, "SET DEFAULT SCHEMA \"ROOT\" for user \"ROOT\"");
    run(*asSystem, "COMMIT");
    run(*asSystem, "SET SESSION AUTHORIZATION 'ROOT'");
    EXPECT_EQ(rowsOf(*asSystem, "VALUES(CURRENT_USER);"), (std::vector<std::vector<std::string>> {{"ROOT"}}));
    EXPECT_EQ(rowsOf(*asSystem, "VALUES(CURRENT_SCHEMA);"), (std::vector<std::vector<std::string>> {{"ROOT"}}));
    EXPECT_EQ(rowsOf(*asSystem, "SELECT USER_NAME FROM \"META\".\"USERS\" WHERE USER_NAME = 'ROOT';"),
        (std::vector<std::vector<std::string>> {{"ROOT"}}));

    // Tables made without a schema land in the session's schema ROOT.
    runEach(*asSystem, {"CREATE TABLE Article (Name VARCHAR(20))", "COMMIT"});
    // The unquoted name Article is stored as ARTICLE. A count of 0, rather than an error, shows
    // that the table exists in that schema.
    EXPECT_EQ(rowsOf(*asSystem, "SELECT COUNT(*) FROM \"ROOT\".\"ARTICLE\";"), (std::vector<std::vector<std::string>> {{"0"}}));

    auto rootAgain = connectionTo(database);
    ASSERT_TRUE(rootAgain);
    EXPECT_FALSE(rootAgain->createSession(nullptr, *utf8Text("ROOT"), *String::string(), nullptr)->errorsFound());

    // The user list shows what a user entity of the models maps, but never a password.
    EXPECT_EQ(rowsOf(*rootAgain, "SELECT USERID, USER_NAME, PASSWORD, DEFAULTGROUP_ID FROM INFORMATION_SCHEMA.USERS ORDER BY USERID"),
        (std::vector<std::vector<std::string>> {{"1", "_SYSTEM", "NULL", "NULL"}, {"2", "ROOT", "NULL", "NULL"}}));
}

// Passwords appear in two forms here: createSession and ALTER USER take the digest, while SET
// SESSION AUTHORIZATION takes the plain text. Mixing them up makes the check fail even for the
// right password.
TEST(FBSession, PasswordsAreCheckedAsDigestsAndOnlyTheSystemUserManagesUsers)
{
    ASSERT_POSTGRES_CLUSTER();
    std::string database;
    auto connection = rootSessionOnFreshDatabase("passwords", &database);
    ASSERT_TRUE(connection);
    // The session was opened as _SYSTEM but works as ROOT by now, and creating users goes by the
    // user it works as. Hence the switch back to _SYSTEM before the password is set.
    EXPECT_TRUE(connection->executeDirectSQL(*utf8Text("CREATE USER MALLORY"))->errorsFound());
    connection->rollback();
    run(*connection, "SET SESSION AUTHORIZATION '_SYSTEM'");
    // The digest is made from the password and the user name together, so the name given here has
    // to be the one the session is opened with.
    std::string digest = FBPasswordDigest::digestPassword(*utf8Text("geheim"), *utf8Text("ROOT"))->utf8();
    runEach(*connection, {"ALTER USER \"ROOT\" SET PASSWD '" + digest + "'", "COMMIT"});
    EXPECT_TRUE(connection->executeDirectSQL(*utf8Text("CREATE USER \"A'B\""))->errorsFound());
    connection->rollback();

    struct Case {
        const char* password;
        bool accepted;
    };
    // The second case differs from the right password only in the case of its first letter; the
    // third opens the session with no password at all.
    for (const Case& testCase : {Case {"geheim", true}, Case {"Geheim", false}, Case {"", false}}) {
        auto session = connectionTo(database);
        ASSERT_TRUE(session);
        // An empty password is passed on as the empty string, not as the digest of one, since that
        // is how a session without a password is asked for.
        auto password = *testCase.password ? FBPasswordDigest::digestPassword(*utf8Text(testCase.password), *utf8Text("ROOT")) : String::string();
        auto record = session->createSession(nullptr, *utf8Text("ROOT"), *password, nullptr);
        EXPECT_EQ(!record->errorsFound(), testCase.accepted) << testCase.password << ": " << errorsOf(*record);
        if (!testCase.accepted) {
            EXPECT_EQ(errorsOf(*record), "Incorrect password for user ROOT");
            // The error must not repeat the password that was tried. An empty password would be
            // found in any text, so a character that the message does not contain stands in for
            // it.
            EXPECT_EQ(errorsOf(*record).find(testCase.password[0] ? testCase.password : "\x01"), std::string::npos);
        }
    }
    // A session switch checks the plain password against the digest; ROOT's session may not
    // switch to another user without that user's password.
    auto session = connectionTo(database);
    ASSERT_TRUE(session);
    ASSERT_FALSE(session->createSession(nullptr, *utf8Text("_SYSTEM"), *String::string(), nullptr)->errorsFound());
    EXPECT_TRUE(session->executeDirectSQL(*utf8Text("SET SESSION AUTHORIZATION 'ROOT','wrong'"))->errorsFound());
    run(*session, "SET SESSION AUTHORIZATION 'ROOT','geheim'");
    // A lost connection comes back as the session it was: opened as _SYSTEM, working as ROOT.
    session->close();
    // Reconnecting has to repeat both steps, the opening as _SYSTEM and the later switch to ROOT
    // with its password. The query for the current user would otherwise answer _SYSTEM.
    ASSERT_TRUE(session->reconnect());
    EXPECT_EQ(rowsOf(*session, "VALUES(CURRENT_USER);"), (std::vector<std::vector<std::string>> {{"ROOT"}}));
    // Comparing with 0 asks for an error that begins with these words. The restored session is
    // thus held to ROOT's rights, although it was opened as _SYSTEM.
    EXPECT_TRUE(errorsOf(*session->executeDirectSQL(*utf8Text("ALTER USER \"_SYSTEM\" SET PASSWD 'x'"))).find("Only _SYSTEM") == 0);
    session->rollback();

    // A user that changes its own password keeps its session, also through a lost connection.
    auto own = connectionTo(database);
    ASSERT_TRUE(own);
    ASSERT_FALSE(own->createSession(nullptr, *utf8Text("ROOT"), *utf8Text(digest), nullptr)->errorsFound());
    std::string changed = FBPasswordDigest::digestPassword(*utf8Text("neu"), *utf8Text("ROOT"))->utf8();
    runEach(*own, {"ALTER USER \"ROOT\" SET PASSWD '" + changed + "'", "COMMIT"});
    own->close();
    // The session was opened with the old digest, which no longer matches. The reconnect succeeds
    // only if the connection took over the new one when the password was changed.
    ASSERT_TRUE(own->reconnect());
    auto old = connectionTo(database);
    ASSERT_TRUE(old);
    // The old digest is refused on a new connection, which proves that the change reached the
    // database and the reconnect did not simply get by with the old password.
    EXPECT_TRUE(old->createSession(nullptr, *utf8Text("ROOT"), *utf8Text(digest), nullptr)->errorsFound());
}

TEST(FBSession, GroupsMembersAndDefaultPrivilegesAreKeptAndShownInTheLibrarysViews)
{
    ASSERT_POSTGRES_CLUSTER();
    std::string database;
    // Opened as _SYSTEM, working as ROOT: the session administers.
    auto system = rootSessionOnFreshDatabase("groups", &database);
    ASSERT_TRUE(system);
    runEach(*system, {"CREATE TABLE Article (Name VARCHAR(20))", "CREATE GROUP \"STAFF\"", "ALTER GROUP \"STAFF\" ADD USER \"ROOT\"",
                         "ALTER TABLE \"ROOT\".\"ARTICLE\" SET DEFAULT PRIVILEGES (USER=SELECT+UPDATE+DELETE, GROUP=SELECT, *=SELECT) USER \"ROOT\"",
                         "COMMIT"});
    EXPECT_EQ(rowsOf(*system, "SELECT g.GROUPNAME, u.USER_NAME FROM INFORMATION_SCHEMA.GROUPS g JOIN INFORMATION_SCHEMA.GROUP_USERS m "
                              "ON m.GROUP_ID = g.GROUPID JOIN INFORMATION_SCHEMA.USERS u ON u.USERID = m.USER_ID"),
        (std::vector<std::vector<std::string>> {{"STAFF", "ROOT"}}));
    // One row for each stored set of default privileges, with the boxes packed into a single
    // number.
    const std::string maskQuery = "SELECT t.TABLENAME, p.MASK FROM INFORMATION_SCHEMA.ROW_PRIVILEGES_DEFAULTS p "
                                  "JOIN INFORMATION_SCHEMA.TABLES t ON t.TABLEID = p.TABLE_ID";
    // SELECT for everybody counts 64, as the later check of that box alone shows. The other 15 of
    // the 79 come from the user's SELECT, UPDATE and DELETE and the group's SELECT.
    EXPECT_EQ(rowsOf(*system, maskQuery), (std::vector<std::vector<std::string>> {{"ARTICLE", "79"}}));
    // Setting them again replaces them; no box at all is the empty list.
    runEach(*system, {"ALTER TABLE ARTICLE SET DEFAULT PRIVILEGES () USER \"ROOT\"", "COMMIT"});
    // The single row is still there with mask 0: the new list replaced the old one and did not add
    // a second row.
    EXPECT_EQ(rowsOf(*system, maskQuery), (std::vector<std::vector<std::string>> {{"ARTICLE", "0"}}));

    // This session is opened as ROOT itself, unlike the one above that was opened as _SYSTEM and
    // switched. Both work as ROOT, but only the other one may administer groups.
    auto root = rootSession(database);
    ASSERT_TRUE(root);
    // The cases on the first connection fail for what they say: a name that is taken, malformed or
    // unknown, or a privileges list with an unknown word or a loose end. Those on ROOT's
    // connection are refused for lack of rights.
    expectRefused({
        {system.get(), "CREATE GROUP \"STAFF\"", "duplicate key"},
        {system.get(), "CREATE GROUP \"A'B\"", "Invalid group name: A'B"},
        {system.get(), "DROP GROUP \"NOBODY\"", "No such group: NOBODY"},
        {system.get(), "ALTER GROUP \"STAFF\" DROP USER \"_SYSTEM\"", "The user _SYSTEM is no member of STAFF"},
        {system.get(), "ALTER TABLE \"ROOT\".\"NOTHING\" SET DEFAULT PRIVILEGES (USER=SELECT)", "No such table"},
        {system.get(), "ALTER TABLE ARTICLE SET DEFAULT PRIVILEGES (USER=INSERT)", "Invalid privileges list"},
        {system.get(), "ALTER TABLE ARTICLE SET DEFAULT PRIVILEGES (USER=SELECT+)", "Invalid privileges list"},
        {system.get(), "ALTER TABLE ARTICLE SET DEFAULT PRIVILEGES (OWNER=SELECT)", "Invalid privileges list"},
        {system.get(), "ALTER TABLE ARTICLE SET DEFAULT PRIVILEGES (USER=SELECT) USER", "ends with USER and a user name"},
        {root.get(), "CREATE GROUP \"CLERKS\"", "Only _SYSTEM may change groups"},
        {root.get(), "ALTER GROUP \"STAFF\" DROP USER \"ROOT\"", "Only _SYSTEM may change groups"},
        {root.get(), "ALTER TABLE ARTICLE SET DEFAULT PRIVILEGES (USER=SELECT) USER \"_SYSTEM\"", "Only _SYSTEM may set the default privileges"},
    });
    // A user sets its own; dropping a group takes its members along.
    runEach(*root, {"ALTER TABLE ARTICLE SET DEFAULT PRIVILEGES (*=SELECT) USER \"ROOT\"", "COMMIT"});
    EXPECT_EQ(rowsOf(*system, maskQuery), (std::vector<std::vector<std::string>> {{"ARTICLE", "64"}}));
    runEach(*system, {"DROP GROUP \"STAFF\" CASCADE", "COMMIT"});
    EXPECT_EQ(rowsOf(*system, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.GROUP_USERS"), (std::vector<std::vector<std::string>> {{"0"}}));
}

TEST(FBSession, AUsersDefaultGroupIsShownAsItsGroupsKeyUntilClearedOrDropped)
{
    ASSERT_POSTGRES_CLUSTER();
    std::string database;
    auto system = rootSessionOnFreshDatabase("defaultgroup", &database);
    ASSERT_TRUE(system);
    // Needed for CREATE USER, which is refused while the session works as ROOT.
    run(*system, "SET SESSION AUTHORIZATION '_SYSTEM'");
    runEach(*system, {"CREATE USER CLERK", "CREATE GROUP \"STAFF\"", "CREATE GROUP \"SALES\"", "ALTER GROUP STAFF ADD USER ROOT",
                         "ALTER GROUP SALES ADD USER ROOT", "ALTER GROUP SALES ADD USER CLERK", "COMMIT",
                         "ALTER USER \"ROOT\" SET DEFAULT GROUP \"STAFF\";", "ALTER USER CLERK SET DEFAULT GROUP SALES", "COMMIT"});
    // The left join keeps users without a default group, whose group name then reads NULL.
    // Ordering by key gives the order of creation: _SYSTEM, ROOT, CLERK.
    const std::string defaults = "SELECT u.USER_NAME, g.GROUPNAME FROM INFORMATION_SCHEMA.USERS u "
                                 "LEFT JOIN INFORMATION_SCHEMA.GROUPS g ON g.GROUPID = u.DEFAULTGROUP_ID ORDER BY u.USERID";
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(rowsOf(*system, defaults), (Rows {{"_SYSTEM", "NULL"}, {"ROOT", "STAFF"}, {"CLERK", "SALES"}}));

    auto root = rootSession(database);
    ASSERT_TRUE(root);
    // NULL in quotes is an ordinary group name and unknown here, while the bare word clears the
    // default. CLERK belongs to SALES alone, so STAFF cannot become its default group. ROOT may
    // not even clear the default of another user.
    expectRefused({
        {system.get(), "ALTER USER \"ROOT\" SET DEFAULT GROUP \"NOBODY\"", "No such group: NOBODY"},
        {system.get(), "ALTER USER \"ROOT\" SET DEFAULT GROUP \"NULL\"", "No such group: NULL"},
        {system.get(), "ALTER USER \"ROOT\" SET DEFAULT GROUP \"A'B\"", "Invalid group name: A'B"},
        {system.get(), "ALTER USER \"ROOT\" SET DEFAULT GROUP STAFF, SALES", "takes a user and one group name"},
        {system.get(), "ALTER USER \"NOBODY\" SET DEFAULT GROUP \"STAFF\"", "No such user: NOBODY"},
        {system.get(), "ALTER USER CLERK SET DEFAULT GROUP STAFF", "The user CLERK is no member of STAFF"},
        {root.get(), "ALTER USER CLERK SET DEFAULT GROUP STAFF", "Only _SYSTEM may set the default group of another user"},
        {root.get(), "ALTER USER CLERK SET DEFAULT GROUP NULL", "Only _SYSTEM may set the default group of another user"},
    });
    // The same rows as before the refusals: none of them left a partial change behind.
    EXPECT_EQ(rowsOf(*system, defaults), (Rows {{"_SYSTEM", "NULL"}, {"ROOT", "STAFF"}, {"CLERK", "SALES"}}));

    // A user sets its own; NULL clears it; a dropped group is nobody's default group any more.
    runEach(*root, {"ALTER USER ROOT SET DEFAULT GROUP SALES", "COMMIT"});
    runEach(*system, {"ALTER USER CLERK SET DEFAULT GROUP NULL", "COMMIT"});
    EXPECT_EQ(rowsOf(*system, defaults), (Rows {{"_SYSTEM", "NULL"}, {"ROOT", "SALES"}, {"CLERK", "NULL"}}));
    // SALES is created again under the same name on purpose. If ROOT's entry still held the name
    // of the dropped group, the new group would show up as its default.
    runEach(*system, {"DROP GROUP \"SALES\" CASCADE", "COMMIT", "CREATE GROUP \"SALES\"", "COMMIT"});
    EXPECT_EQ(rowsOf(*system, defaults), (Rows {{"_SYSTEM", "NULL"}, {"ROOT", "NULL"}, {"CLERK", "NULL"}}));
}

// Takes the default group column out of the bookkeeping, and the user view with it, then checks
// that a new connection can set and show a default group again. The view is dropped before the
// column, since the server refuses to drop a column that a view still reads.
TEST(FBSession, ADatabaseMadeBeforeDefaultGroupsGainsThemWithItsNextSession)
{
    ASSERT_POSTGRES_CLUSTER();
    std::string database;
    auto older = rootSessionOnFreshDatabase("olderbooks", &database);
    ASSERT_TRUE(older);
    // The bookkeeping as a library without default groups left it.
    runEach(*older, {"CREATE GROUP \"STAFF\"", "ALTER GROUP STAFF ADD USER ROOT", "DROP VIEW \"INFORMATION_SCHEMA\".\"USERS\"",
                        "ALTER TABLE \"_FBACCESS\".\"USERS\" DROP COLUMN \"DEFAULT_GROUP\"",
                        "CREATE VIEW \"INFORMATION_SCHEMA\".\"USERS\" AS SELECT \"USER_NAME\", \"USER_ID\" AS \"USERID\", "
                        "CAST(NULL AS varchar) AS \"PASSWORD\", CAST(NULL AS integer) AS \"DEFAULTGROUP_ID\" FROM \"_FBACCESS\".\"USERS\"",
                        "COMMIT"});
    run(*older, "SET SESSION AUTHORIZATION '_SYSTEM'");
    // The session that was already open does not gain the column, not even by switching user. Any
    // error will do here, as its text is not part of the check.
    EXPECT_FALSE(errorsOf(*older->executeDirectSQL(*utf8Text("ALTER USER ROOT SET DEFAULT GROUP STAFF"))).empty());
    older->rollback();

    auto system = connectionTo(database);
    ASSERT_TRUE(system);
    ASSERT_FALSE(system->createSession(nullptr, *utf8Text("_SYSTEM"), *String::string(), nullptr)->errorsFound());
    runEach(*system, {"ALTER USER ROOT SET DEFAULT GROUP STAFF", "COMMIT"});
    // The view has to be renewed too, not just the column. The older view gives NULL as every
    // user's group key, so this inner join would return no row.
    EXPECT_EQ(rowsOf(*system, "SELECT g.GROUPNAME FROM INFORMATION_SCHEMA.USERS u JOIN INFORMATION_SCHEMA.GROUPS g "
                              "ON g.GROUPID = u.DEFAULTGROUP_ID WHERE u.USER_NAME = 'ROOT'"),
        (std::vector<std::vector<std::string>> {{"STAFF"}}));
}

} // namespace


// The library's catalogue is ROOT's: another user's raw statements cannot read or change it, in
// any spelling, also not as text the server would run; ROOT's and the system user's can. RESTRICT
// drops only a group nobody belongs to; leaving a group drops it as default group.
TEST(FBSession, TheCatalogueIsROOTsAndGroupsInUseAreKept)
{
    ASSERT_POSTGRES_CLUSTER();
    std::string database;
    auto system = rootSessionOnFreshDatabase("catalogue", &database);
    ASSERT_TRUE(system);
    run(*system, "SET SESSION AUTHORIZATION '_SYSTEM'");
    runEach(*system, {"CREATE USER CLERK", "CREATE SCHEMA AUTHORIZATION \"CLERK\"", "SET DEFAULT SCHEMA \"CLERK\" FOR USER \"CLERK\"",
                         "CREATE GROUP STAFF", "ALTER GROUP STAFF ADD USER CLERK", "COMMIT", "ALTER USER CLERK SET DEFAULT GROUP STAFF", "COMMIT"});
    auto clerk = connectionTo(database);
    ASSERT_TRUE(clerk);
    ASSERT_FALSE(clerk->createSession(utf8Text("clerk").get(), *utf8Text("CLERK"), *String::string(), nullptr)->errorsFound());
    // The part of the error shared by all the catalogue cases below.
    const char* refusal = "catalogue is ROOT's";
    // The spellings cover quoted names, unquoted lower case and a query hidden in a string
    // argument that the server would run. Reading and writing are both tried, and CLERK may not
    // even add itself to a group.
    expectRefused({
        {clerk.get(), "SELECT * FROM \"_FBACCESS\".\"USERS\"", refusal},
        {clerk.get(), "SELECT * FROM _fbaccess.users", refusal},
        {clerk.get(), "UPDATE \"_FBACCESS\".\"USERS\" SET \"PASSWD\" = ''", refusal},
        {clerk.get(), "SELECT query_to_xml('SELECT * FROM \"_FBACCESS\".\"USERS\"', true, false, '')", refusal},
        {clerk.get(), "INSERT INTO \"_FBACCESS\".\"GROUP_USERS\" (\"GROUP_NAME\", \"USER_NAME\") VALUES ('STAFF', 'CLERK')", refusal},
    });
    // The three users are _SYSTEM, ROOT and CLERK. This session works as _SYSTEM, so the statement
    // refused to CLERK is answered here.
    EXPECT_EQ(rowsOf(*system, "SELECT COUNT(*) FROM \"_FBACCESS\".\"USERS\""), (std::vector<std::vector<std::string>> {{"3"}}));
    auto root = rootSession(database);
    ASSERT_TRUE(root);
    EXPECT_EQ(rowsOf(*root, "SELECT COUNT(*) FROM \"_FBACCESS\".\"GROUPS\""), (std::vector<std::vector<std::string>> {{"1"}}));

    // CLERK is still a member, so the drop is refused; once it has left the group, the same
    // statement succeeds below.
    expectRefused({{system.get(), "DROP GROUP STAFF RESTRICT", "STAFF still has members"}});
    EXPECT_EQ(rowsOf(*system, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.GROUPS"), (std::vector<std::vector<std::string>> {{"1"}}));
    runEach(*system, {"ALTER GROUP STAFF DROP USER CLERK", "COMMIT"});
    // STAFF itself still exists at this point, so the default was cleared by leaving the group and
    // not by dropping it.
    EXPECT_EQ(rowsOf(*system, "SELECT DEFAULTGROUP_ID FROM INFORMATION_SCHEMA.USERS WHERE USER_NAME = 'CLERK'"),
        (std::vector<std::vector<std::string>> {{"NULL"}}));
    runEach(*system, {"DROP GROUP STAFF RESTRICT", "COMMIT"});
    EXPECT_EQ(rowsOf(*system, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.GROUPS"), (std::vector<std::vector<std::string>> {{"0"}}));
}
