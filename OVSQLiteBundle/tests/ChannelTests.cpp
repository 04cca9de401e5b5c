/*
 * Exercises the SQLite database channel on real files: running and fetching statements, binding
 * parameters, ending transactions, waiting for locks, opening and deleting a database. The fixture
 * commits two rows before a test starts, so its tests begin with known data and no open
 * transaction. A select goes through three calls in order, executeSQLExpression,
 * fetchRowsWithSQLExpression and finalizeFetch, while other statements take effect on the first.
 * What a commit or rollback left behind is read with rowsInFile, which is given the file and not
 * the channel. The ChannelOpening tests do without the fixture, because opening itself is what
 * they check.
 */
#include "OVSQLiteBundle/tests/FailingFileSystem.h"
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace {

// A channel on a fresh file with the table ITEMS (ID, NAME).
class ChannelTest : public SQLiteFileTest {
protected:
    void SetUp() override
    {
        SQLiteFileTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so its outcome is
        // asked for here; otherwise the statements below could run without a channel.
        ASSERT_FALSE(HasFatalFailure());
        // NAME is unique so that inserting 'one' a second time gives a statement that prepares
        // well and fails when it runs.
        run("CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, NAME TEXT UNIQUE)");
        run("INSERT INTO ITEMS VALUES (1, 'one')");
        run("INSERT INTO ITEMS VALUES (2, 'two')");
        // Leaves no transaction open. CommitAndRollbackWithoutTransactionOnlyNotify depends on
        // this, and so do the tests that read the file or lock it from another connection.
        ASSERT_TRUE(channel->commit());
    }

    // The assertion ends this helper and not the test that calls it: after a failed statement the
    // test is marked as failed with the channel's message, but its next line still runs.
    void run(const char* sql)
    {
        Ref<String> message;
        ASSERT_TRUE(channel->executeDirectSQL(*text(sql), &message)) << textOfValue(message.get());
    }

    Ref<OVSQLExpression> query(const char* sql) const { return OVSQLExpression::expressionForString(*text(sql)); }

    // The same statement text for every item, its key a bound parameter.
    static Ref<OVSQLExpression> nameOfItem(int key)
    {
        // The value is handed to the expression first, and the text that comes back stands for it
        // in the statement. The key itself never enters the SQL, so items 1 and 2 give the same
        // text.
        auto expression = OVSQLExpression::expressionOfClass(*Class::named("OVSQLiteSQLExpression"), nullptr);
        auto parameter = expression->sqlStringForValue(Number::numberWithInt(key).get(), nullptr);
        expression->setStatement(String::format("SELECT NAME FROM ITEMS WHERE ID = %@", parameter).get());
        return expression;
    }

    // Runs the select and reads its one name, leaving the statement open.
    std::string nameRead(OVSQLExpression& select)
    {
        // Nil, an empty result and several rows all end as "no single row", so a failed comparison
        // shows that text instead of stopping on a null row. The caller still has to call
        // finalizeFetch.
        auto rows = channel->fetchRowsWithSQLExpression(select);
        auto* row = rows && rows->count() == 1 ? as<Array>(rows->objectAtIndex(0)) : nullptr;
        return row ? textOfValue(row->objectAtIndex(0)) : "no single row";
    }
};

} // namespace

TEST_F(ChannelTest, ASelectIsSteppedOnlyWhenItsRowsAreFetched)
{
    auto select = query("SELECT ID, NAME FROM ITEMS ORDER BY ID");
    ASSERT_TRUE(channel->executeSQLExpression(*select, nullptr));
    EXPECT_TRUE(channel->hasTransaction()) << "a query opens the transaction too";
    // The rows are looked at only after finalizeFetch, so the array has to hold values of its own
    // and not refer to the statement.
    auto rows = channel->fetchRowsWithSQLExpression(*select);
    channel->finalizeFetch();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->count(), 2u);
    // ORDER BY ID puts (1, 'one') at index 0 and (2, 'two') at index 1, hence index + 1 for the
    // key.
    for (int index : {0, 1}) {
        auto* row = as<Array>(rows->objectAtIndex(index));
        EXPECT_EQ(as<Number>(row->objectAtIndex(0))->intValue(), index + 1);
        EXPECT_EQ(textOfValue(row->objectAtIndex(1)), index ? "two" : "one");
    }

    // A select without a match still executes successfully; the fetch alone tells that nothing was
    // found, by nil and not by an empty array.
    auto none = query("SELECT ID FROM ITEMS WHERE ID > 10");
    ASSERT_TRUE(channel->executeSQLExpression(*none, nullptr));
    EXPECT_FALSE(channel->fetchRowsWithSQLExpression(*none)) << "no rows is nil";
    channel->finalizeFetch();
}

// A statement is prepared once per connection and run again with new values; a run of the same
// text while the first is still open gets a statement of its own.
TEST_F(ChannelTest, AStatementRunAgainReadsWithItsNewValuesAlsoWhileItsFirstRunIsOpen)
{
    auto first = nameOfItem(1);
    ASSERT_TRUE(channel->executeSQLExpression(*first, nullptr));
    // Same text as the first, which is still open. If this run took over the first one's prepared
    // statement and bound 2 to it, the later fetch of the first would read "two".
    auto second = nameOfItem(2);
    ASSERT_TRUE(channel->executeSQLExpression(*second, nullptr));
    // Fetched in the reverse order of execution: the fetch has to go by the expression it is
    // given, and ending the second must leave the first readable.
    EXPECT_EQ(nameRead(*second), "two");
    channel->finalizeFetch();
    EXPECT_EQ(nameRead(*first), "one");
    channel->finalizeFetch();

    // The order 2, 1, 2 changes the key on every run and returns to an earlier one, so a value
    // left over from the run before would show up as the wrong name.
    for (int key : {2, 1, 2}) {
        auto select = nameOfItem(key);
        ASSERT_TRUE(channel->executeSQLExpression(*select, nullptr));
        EXPECT_EQ(nameRead(*select), key == 1 ? "one" : "two");
        channel->finalizeFetch();
    }
    // A commit ends open statements; a changed table is read in its new form.
    auto open = nameOfItem(1);
    ASSERT_TRUE(channel->executeSQLExpression(*open, nullptr));
    ASSERT_TRUE(channel->commit());
    run("ALTER TABLE ITEMS ADD COLUMN NOTE TEXT");
    run("UPDATE ITEMS SET NAME = 'first' WHERE ID = 1");
    ASSERT_TRUE(channel->commit());
    // The text is the one used before ALTER TABLE, so a statement kept from then has to cope with
    // the new schema and read the updated name.
    auto again = nameOfItem(1);
    ASSERT_TRUE(channel->executeSQLExpression(*again, nullptr));
    EXPECT_EQ(nameRead(*again), "first");
    channel->finalizeFetch();
}

TEST_F(ChannelTest, AStatementTextChangedInPlaceRunsAsItNowReads)
{
    // One string object carries two statements in turn. A prepared statement looked up by the
    // object instead of its present characters would run the first UPDATE twice, and row 2 would
    // still be called 'two'.
    auto sql = MutableString::withUTF8("UPDATE ITEMS SET NAME = 'uno' WHERE ID = 1");
    ASSERT_TRUE(channel->executeDirectSQL(*sql, nullptr));
    sql->setString(*text("UPDATE ITEMS SET NAME = 'dos' WHERE ID = 2"));
    ASSERT_TRUE(channel->executeDirectSQL(*sql, nullptr));
    for (const auto& [key, name] : {std::pair {1, "uno"}, std::pair {2, "dos"}}) {
        auto select = nameOfItem(key);
        ASSERT_TRUE(channel->executeSQLExpression(*select, nullptr));
        EXPECT_EQ(nameRead(*select), name);
        channel->finalizeFetch();
    }
}

TEST_F(ChannelTest, ParametersAreBoundByTheirNamesInAnyOrderAndRepeated)
{
    auto select = OVSQLExpression::expressionOfClass(*Class::named("OVSQLiteSQLExpression"), nullptr);
    // The key is registered before the name, but the statement uses name, key, name. Bound by
    // order of registration, the first comparison would be NAME = 2 and no row would match.
    auto key = select->sqlStringForValue(Number::numberWithInt(2).get(), nullptr);
    auto name = select->sqlStringForValue(text("two").get(), nullptr);
    select->setStatement(String::format("SELECT NAME FROM ITEMS WHERE NAME = %@ AND ID = %@ AND %@ = NAME", name, key, name).get());
    // The second run uses the same expression unchanged, so its values must still be there after
    // the first finalizeFetch.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(channel->executeSQLExpression(*select, nullptr));
        EXPECT_EQ(nameRead(*select), "two") << "run " << run + 1;
        channel->finalizeFetch();
    }
}

TEST_F(ChannelTest, ItsAdaptorNameOpensAChannelOfItsOwnKind)
{
    auto name = as<String>(channel->perform(Selector("adaptorName")));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->utf8(), "SQLite");
    // The answered name goes straight back in as the adaptor to open, and the class objects are
    // compared by address: the name has to lead to this very class, not merely to one that also
    // works.
    auto again = OVDatabaseChannel::createChannelWithConnectionDic(
        *Dictionary::withEntries({{"adaptorName"_s, name}, {"pathToDatabase"_s, Ref<Object>(file)}}));
    ASSERT_TRUE(again);
    EXPECT_EQ(&again->objectClass(), &channel->objectClass());
}

TEST_F(ChannelTest, StatementsWithSubSelectsRunAtOnce)
{
    // Neither statement is fetched, so the SELECT inside must not make the channel take them for
    // queries that wait for a fetch. MIN(ID) is 1, which is renamed; MAX(ID) is 2, which is
    // deleted; (1, 'first') remains.
    ASSERT_TRUE(channel->executeSQLExpression(*query("UPDATE ITEMS SET NAME = 'first' WHERE ID IN (SELECT MIN(ID) FROM ITEMS)"), nullptr));
    ASSERT_TRUE(channel->executeSQLExpression(*query("DELETE FROM ITEMS WHERE ID IN (SELECT MAX(ID) FROM ITEMS)"), nullptr));
    ASSERT_TRUE(channel->commit());
    EXPECT_EQ(rowsInFile(*file, "SELECT ID, NAME FROM ITEMS"), (std::vector<std::vector<std::string>> {{"1", "first"}}));
}

TEST_F(ChannelTest, AStatementThatFailsTellsWhyAndLeavesAHarmlessRecord)
{
    LogCapture log;
    Ref<String> message;
    EXPECT_FALSE(channel->executeSQLExpression(*query("SELEC nonsense"), &message));
    // With position 0, rfind matches at the start only, so this checks a prefix and leaves the
    // reason that follows it open.
    EXPECT_EQ(textOfValue(message.get()).rfind("Some error occured while preparing SELEC nonsense in executeSQLExpression:errorMessage:: ", 0), 0u)
        << textOfValue(message.get());
    // The prepare failed, so there is no statement to end; finalizeFetch has to bear that, and
    // being called twice.
    channel->finalizeFetch();
    channel->finalizeFetch();
    EXPECT_FALSE(channel->executeSQLExpression(*query("INSERT INTO ITEMS VALUES (3, 'one')"), &message)) << "a unique constraint";
    EXPECT_NE(textOfValue(message.get()).find("UNIQUE"), std::string::npos) << textOfValue(message.get());
    // These two calls raise where executeSQLExpression answers false: for an empty text, and for a
    // list with an expression that fails.
    EXPECT_THROW(channel->executeDirectSQL(*""_s, nullptr), InternalInconsistencyException);
    EXPECT_THROW(channel->executeExpressions(*Array::withObjects({query("INSERT INTO NOWHERE VALUES (1)")})), InternalInconsistencyException);
}

TEST_F(ChannelTest, CommitAndRollbackWithoutTransactionOnlyNotify)
{
    TransactionNotifications notifications(*channel);
    LogCapture log;
    EXPECT_TRUE(channel->commit());
    EXPECT_TRUE(channel->rollback());
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidCommit.utf8(), OVTransactionDidRollback.utf8()}));
    EXPECT_TRUE(log.contains("commit requested but we have no transaction. We better do not pass this to the database ..."));
    // This channel has a user, who is named in the user info. AFileNamedOnlyByItsPathHasNoUser
    // shows the other case, a notification without user info.
    ASSERT_TRUE(notifications.userInfo);
    EXPECT_EQ(textOfValue(notifications.userInfo->objectForKey("userName")), "ROOT");
}

TEST_F(ChannelTest, DirectCommitAndRollbackTextsEndTheTransaction)
{
    TransactionNotifications notifications(*channel);
    run("INSERT INTO ITEMS VALUES (3, 'three')");
    // The channel has to recognise the text, semicolon included, as the end of its transaction;
    // otherwise hasTransaction would stay true and nothing would be posted. Row 3 goes with the
    // rollback, and row 4 is kept by the commit below.
    EXPECT_TRUE(channel->executeDirectSQL(*"ROLLBACK;"_s, nullptr));
    EXPECT_FALSE(channel->hasTransaction());
    run("INSERT INTO ITEMS VALUES (4, 'four')");
    EXPECT_TRUE(channel->executeDirectSQL(*"COMMIT;"_s, nullptr));
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidRollback.utf8(), OVTransactionDidCommit.utf8()}));
    EXPECT_EQ(rowsInFile(*file, "SELECT ID FROM ITEMS WHERE ID > 2"), (std::vector<std::vector<std::string>> {{"4"}}));
}

TEST_F(ChannelTest, AFailedCommitAnswersNoAndPostsNothing)
{
    // SQLite ties a connection to its file system when it is opened, so this object is made before
    // the channel under test.
    FailingFileSystem fileSystem;
    auto failing = openChannel(*file);
    ASSERT_TRUE(failing);
    TransactionNotifications notifications(*failing);
    ASSERT_TRUE(failing->executeSQLExpression(*query("INSERT INTO ITEMS VALUES (3, 'three')"), nullptr));
    // Switched on after the insert has succeeded, so that the commit is what meets the failure.
    FailingFileSystem::writesFail = true;
    LogCapture log;
    EXPECT_FALSE(failing->commit());
    EXPECT_TRUE(notifications.names.empty());
    FailingFileSystem::writesFail = false;
    // Whatever SQLite made of the transaction, the channel goes on working.
    failing->rollbackAndNotify(false);
    EXPECT_FALSE(failing->hasTransaction());
    // The two rows are those of SetUp; row 3 must not have reached the file.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM ITEMS"), (std::vector<std::vector<std::string>> {{"2"}})) << "nothing was committed";
    ASSERT_TRUE(failing->executeSQLExpression(*query("INSERT INTO ITEMS VALUES (5, 'five')"), nullptr));
    EXPECT_TRUE(failing->commit());
    // A single name: neither the failed commit nor rollbackAndNotify(false) posted one, only the
    // commit of row 5.
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidCommit.utf8()}));
}

TEST_F(ChannelTest, AStatementWhoseTransactionCannotBeginDoesNotRun)
{
    ASSERT_TRUE(channel->executeSQLExpression(*query("INSERT INTO ITEMS VALUES (3, 'three')"), nullptr));
    // The channel believes no transaction is open, so its BEGIN fails.
    channel->setHasTransaction(false);
    LogCapture log;
    Ref<String> message;
    // SQLite refuses a BEGIN inside an open transaction. Were the insert run regardless, it would
    // join that transaction and row 4 would be committed along with row 3.
    EXPECT_FALSE(channel->executeSQLExpression(*query("INSERT INTO ITEMS VALUES (4, 'four')"), &message));
    EXPECT_NE(textOfValue(message.get()).find("TRANSACTION failed"), std::string::npos) << textOfValue(message.get());
    // With the flag still false, commit would only notify and not reach the database, and row 3
    // would be missing from the file.
    channel->setHasTransaction(true);
    ASSERT_TRUE(channel->commit());
    EXPECT_EQ(rowsInFile(*file, "SELECT ID FROM ITEMS WHERE ID > 2"), (std::vector<std::vector<std::string>> {{"3"}}));
}

TEST_F(ChannelTest, ASecondConnectionsLockIsWaitedFor)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &other), SQLITE_OK);
    // The holder's COMMIT may meet a lock of the waiting channel for a moment; it waits in turn
    // instead of failing, which would leave the channel waiting out its whole time-out.
    sqlite3_busy_timeout(other, 10000);
    // BEGIN IMMEDIATE takes the write lock at once, before the thread starts, so the channel's
    // insert has to wait until the COMMIT about 300 ms later.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO ITEMS VALUES (7, 'seven');", nullptr, nullptr, nullptr), SQLITE_OK);
    // Both results are written in the thread and read after join, which puts the accesses in order
    // without a lock.
    int released = SQLITE_ERROR;
    std::string releaseError;
    std::thread releaser([other, &released, &releaseError] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        releaseError = sqlite3_errmsg(other);
    });
    Ref<String> message;
    // Kept in a variable and checked after join: an assertion that returned from here would
    // destroy a thread still joinable, which terminates the program.
    bool inserted = channel->executeSQLExpression(*query("INSERT INTO ITEMS VALUES (8, 'eight')"), &message);
    releaser.join();
    sqlite3_close(other);
    EXPECT_EQ(released, SQLITE_OK) << "the holder could not release its lock: " << releaseError;
    EXPECT_TRUE(inserted) << textOfValue(message.get());
    EXPECT_TRUE(channel->commit());
    // Two rows from SetUp, row 7 from the other connection and row 8 from the channel.
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM ITEMS"), (std::vector<std::vector<std::string>> {{"4"}}));
}

TEST_F(ChannelTest, IntegersAndKeysBeyond32BitsComeBackWhole)
{
    // ID is an INTEGER PRIMARY KEY and thus another name for ROWID, so max(ROWID) is 5000000000.
    // Cut to 32 bits that would be 705032704.
    run("INSERT INTO ITEMS VALUES (5000000000, 'big')");
    auto next = query("SELECT max(ROWID)+1 FROM ITEMS;");
    ASSERT_TRUE(channel->executeSQLExpression(*next, nullptr));
    auto rows = channel->fetchRowsWithSQLExpression(*next);
    channel->finalizeFetch();
    ASSERT_TRUE(rows);
    EXPECT_EQ(as<Number>(as<Array>(rows->objectAtIndex(0))->objectAtIndex(0))->longLongValue(), 5000000001LL);
}

TEST_F(ChannelTest, DeletingTheDatabaseRemovesTheOpenedFileAndItsLog)
{
    // Another connection keeps the write-ahead log and its index in place.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &other), SQLITE_OK);
    // sqlite3_open does not read the file yet; this select does, and makes the connection a real
    // user of the log.
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM ITEMS", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(rowsInFile(*file, "PRAGMA journal_mode"), (std::vector<std::vector<std::string>> {{"wal"}}));
    // Deleted while the other connection is open. SQLite removes the log and index when the last
    // connection closes, so closing that one first would hide whether the channel deletes them.
    EXPECT_TRUE(channel->deleteDatabase());
    sqlite3_close(other);
    // The empty suffix stands for the database file itself.
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*file->stringByAppendingString(*text(suffix)))) << suffix;
    LogCapture log;
    EXPECT_FALSE(channel->executeSQLExpression(*query("SELECT 1"), nullptr)) << "a closed channel refuses statements";
    EXPECT_FALSE(channel->deleteDatabase());
}

TEST(ChannelOpening, AFileNamedOnlyByItsPathHasNoUser)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    auto file = folder / "Lonely.sqlite";
    EXPECT_FALSE(OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary({{"pathToDatabase", file.get()}})));
    EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(*file)) << "opening without create-schema makes no file";
    auto channel = OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary({{"pathToDatabase", file.get()}}), true);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(*file)) << "opening with create-schema creates the file";
    EXPECT_FALSE(channel->username());
    TransactionNotifications notifications(*channel);
    // No transaction was begun, so this commit is there for its notification alone.
    channel->commit();
    EXPECT_EQ(notifications.names.size(), 1u);
    EXPECT_FALSE(notifications.userInfo);
}

TEST(ChannelOpening, AFileThatCannotBeOpenedGivesNoChannel)
{
    loadSQLiteAdaptor();
    ScratchFolder folder;
    LogCapture log;
    // The folders in the path do not exist, and SQLite creates files but no folders.
    EXPECT_FALSE(openChannel(*(folder / "missing/folder/Shop.sqlite")));
    bool logged = false;
    for (const auto& line : log.lines)
        logged = logged || line.rfind("Can't open database: ", 0) == 0;
    EXPECT_TRUE(logged);
}
