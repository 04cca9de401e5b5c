/*
 * Runs SQL in the connection's own dialect against a PostgreSQL cluster and checks what a
 * transaction leaves behind: commits, key counters, large objects, conflicts, refused texts and
 * open results. Each test builds its own tables in a fresh database, so no test depends on the
 * rows of another. Statements go through the helpers run, runEach and rowsOf; executeDirectSQL is
 * called directly where a test needs the record's errors, its fetch handle or the raw rows. Most
 * sequences depend on their order, because a COMMIT or rollback decides what the next line may
 * see.
 */
#include "Platform/Core/Values/Data.h"
#include "Platform/FBAccess/FBBlobHandle.h"
#include "Platform/FBAccess/FBMessageSocket.h"
#include "Platform/FBAccess/tests/FBAccessTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Asks over the connection's database socket with the message "U" and takes the number after
// "tversion=" from the reply. A reply without that key gives -1, which the caller must rule out
// before it compares versions.
int64_t transactionVersion(FBDatabaseConnection& connection)
{
    EXPECT_TRUE(connection.dbSocket().writeMessage(*utf8Text("U")));
    auto reply = connection.dbSocket().readMessage();
    EXPECT_TRUE(reply);
    std::string text = reply ? reply->utf8() : std::string();
    // The key is nine characters long, so found + 9 is where the number begins; stoll stops at the
    // first character that is no digit, so more text may follow it.
    size_t found = text.find("tversion=");
    return found == std::string::npos ? -1 : std::stoll(text.substr(found + 9));
}

TEST(FBTransactions, VersionGrowsByOnePerCommittedWrite)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("versions");
    ASSERT_TRUE(connection);
    // With commit set to FALSE a transaction stays open until COMMIT or ROLLBACK. The counts below
    // rely on that: otherwise each INSERT would be a transaction of its own.
    runEach(*connection, {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED, LOCKING OPTIMISTIC", "SET COMMIT FALSE"});
    runEach(*connection, {"CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(10))", "COMMIT"});
    // Read after the CREATE TABLE has been committed, so that the table's creation is not counted.
    // Later expectations are relative to this number.
    int64_t start = transactionVersion(*connection);
    ASSERT_GE(start, 0);

    // Two writes in one transaction move the version by one, not by two: it counts commits that
    // wrote something, not statements.
    runEach(*connection, {"INSERT INTO T (K, V) VALUES (1, 'a')", "INSERT INTO T (K, V) VALUES (2, 'b')"});
    EXPECT_EQ(transactionVersion(*connection), start) << "nothing committed yet";
    run(*connection, "COMMIT");
    EXPECT_EQ(transactionVersion(*connection), start + 1);
    rowsOf(*connection, "SELECT K FROM T");
    run(*connection, "COMMIT");
    EXPECT_EQ(transactionVersion(*connection), start + 1) << "a transaction that only read";
    runEach(*connection, {"UPDATE T SET V = 'c' WHERE K = 1", "ROLLBACK"});
    EXPECT_EQ(transactionVersion(*connection), start + 1) << "a rolled back write";
    runEach(*connection, {"DELETE FROM T WHERE K = 2", "COMMIT"});
    EXPECT_EQ(transactionVersion(*connection), start + 2);
    // A message the other side does not know still gets an answer, and that answer has to be read,
    // or it would be taken for the reply to a later message.
    EXPECT_TRUE(connection->dbSocket().writeMessage(*utf8Text("Q")));
    EXPECT_EQ(connection->dbSocket().readMessage()->utf8(), "unknown message");

    connection->close();
    EXPECT_FALSE(connection->dbSocket().writeMessage(*utf8Text("U")));
}

TEST(FBTransactions, KeyCountersDrawAndFollowTheTable)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("unique");
    ASSERT_TRUE(connection);
    runEach(*connection, {"CREATE TABLE \"ROOT\".\"ARTICLE\" (\"PK\" INTEGER PRIMARY KEY)", "COMMIT"});
    // Drawing needs no rows: the table is still empty, and the counter gives 1 and then 2,
    // whichever way the table's name is written.
    EXPECT_EQ(rowsOf(*connection, "SELECT UNIQUE FROM \"ROOT\".\"ARTICLE\";"), (Rows {{"1"}}));
    EXPECT_EQ(rowsOf(*connection, "SELECT UNIQUE FROM Article;"), (Rows {{"2"}})) << "the same table unquoted";
    // Key 41 is inserted without being drawn, which leaves the counter at 2. SET UNIQUE brings it
    // up to the table's keys, so the next draw is 41 + 1 = 42.
    runEach(*connection, {"INSERT INTO Article (PK) VALUES (41)", "COMMIT"});
    run(*connection, "SET UNIQUE FOR \"ROOT\".\"ARTICLE\" (\"PK\");");
    EXPECT_EQ(rowsOf(*connection, "SELECT UNIQUE FROM \"ROOT\".\"ARTICLE\";"), (Rows {{"42"}}));
    run(*connection, "COMMIT");
    auto missing = connection->executeDirectSQL(*utf8Text("SELECT UNIQUE FROM NOWHERE;"));
    EXPECT_EQ(errorsOf(*missing), "No such table: NOWHERE");
}

TEST(FBTransactions, LargeObjectsTravelThroughHandles)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("lobs");
    ASSERT_TRUE(connection);
    runEach(*connection, {"CREATE TABLE DOC (K INTEGER, TXT CLOB, BIN BLOB)", "COMMIT"});
    // The text mixes letters outside ASCII, quotes, a semicolon and a backslash with 70000 more
    // characters, and the bytes begin and end with zero: both must come back unchanged in content
    // and in length.
    std::string text = "Grüße, O'Brien; \\ \"quoted\" ";
    text += std::string(70000, 'x');
    const uint8_t bytes[] = {0, 1, 0x27, 0x5c, 0xff, 0};
    auto clob = connection->writeCLOB(*utf8Text(text));
    auto blob = connection->writeBLOB(*Data::withBytes(bytes, sizeof bytes));
    ASSERT_TRUE(clob && blob);
    EXPECT_EQ(clob->handle()->utf8()[0], '@');
    EXPECT_EQ(connection->readCLOB(*clob)->utf8(), text);
    // The handles go into the statement unquoted, as literals of the dialect, and must be used
    // before the COMMIT, which ends them.
    runEach(*connection, {"INSERT INTO DOC (K, TXT, BIN) VALUES (1, " + clob->handle()->utf8() + ", " + blob->handle()->utf8() + ")", "COMMIT"});
    EXPECT_FALSE(connection->readCLOB(*clob)) << "handles end with their transaction";

    Ref<Object> raw;
    // Up to 10 rows arrive in raw with the statement itself; buildRowsFrom turns them into arrays
    // of values, a CLOB as a String and a BLOB as Data.
    auto record = connection->executeDirectSQL(*utf8Text("SELECT TXT, BIN FROM DOC WHERE K = 1"), 10, &raw);
    ASSERT_FALSE(record->errorsFound()) << errorsOf(*record);
    auto rows = connection->buildRowsFrom(raw.get());
    ASSERT_EQ(rows->count(), 1u);
    auto* row = static_cast<Array*>(rows->firstObject());
    EXPECT_EQ(static_cast<String*>(row->objectAtIndex(0))->utf8(), text);
    auto* data = as<Data>(row->objectAtIndex(1));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::vector<uint8_t>(data->bytes(), data->bytes() + data->length()), std::vector<uint8_t>(bytes, bytes + sizeof bytes));

    // In a read-only transaction a large object cannot be written: the call returns null, and the
    // reason is left in errorMetaData.
    runEach(*connection, {"SET TRANSACTION READ ONLY, ISOLATION LEVEL REPEATABLE READ, LOCKING DEFERRED", "SET COMMIT TRUE"});
    EXPECT_FALSE(connection->writeBLOB(*Data::withBytes(bytes, 1)));
    EXPECT_TRUE(connection->errorMetaData());
}

TEST(FBTransactions, SerializationConflictReportsBothExceptionTexts)
{
    ASSERT_POSTGRES_CLUSTER();
    std::string database;
    auto first = rootSessionOnFreshDatabase("conflict", &database);
    ASSERT_TRUE(first);
    runEach(*first, {"CREATE TABLE ACCOUNT (K INTEGER PRIMARY KEY, BALANCE INTEGER)", "INSERT INTO ACCOUNT VALUES (1, 10)", "COMMIT"});
    auto second = connectionTo(database);
    ASSERT_TRUE(second);
    ASSERT_FALSE(second->createSession(nullptr, *utf8Text("ROOT"), *String::string(), nullptr)->errorsFound());
    for (auto* connection : {first.get(), second.get()})
        runEach(*connection, {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE, LOCKING PESSIMISTIC;", "SET COMMIT FALSE;"});
    // Both connections must read before either writes. A serializable transaction takes its
    // snapshot at its first query, so without this read the second would start after the commit
    // below, see 11 and update without a conflict.
    EXPECT_EQ(rowsOf(*first, "SELECT BALANCE FROM ACCOUNT WHERE K = 1"), (Rows {{"10"}}));
    EXPECT_EQ(rowsOf(*second, "SELECT BALANCE FROM ACCOUNT WHERE K = 1"), (Rows {{"10"}}));
    runEach(*first, {"UPDATE ACCOUNT SET BALANCE = 11 WHERE K = 1", "COMMIT"});
    auto lost = second->executeDirectSQL(*utf8Text("UPDATE ACCOUNT SET BALANCE = 12 WHERE K = 1"));
    std::string errors = errorsOf(*lost);
    EXPECT_NE(errors.find("Exception 379"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Exception 380"), std::string::npos) << errors;
    // The conflict has ended the second transaction's chance to commit. Only after the rollback
    // does a new snapshot show the 11 that the first connection committed, and the same update
    // then succeeds.
    second->rollback();
    EXPECT_EQ(rowsOf(*second, "SELECT BALANCE FROM ACCOUNT WHERE K = 1"), (Rows {{"11"}}));
    runEach(*second, {"UPDATE ACCOUNT SET BALANCE = 12 WHERE K = 1", "COMMIT"});
}

TEST(FBTransactions, ATextIsOneStatementAndNothingOfATextWithMoreRuns)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("onestatement");
    ASSERT_TRUE(connection);
    runEach(*connection, {"CREATE TABLE SENTINEL (K INTEGER)", "INSERT INTO SENTINEL VALUES (1)", "COMMIT"});
    // In the third text a reader that knows only single quotes would take everything from the
    // first ' to the last one as a literal and miss both semicolons. Read with dollar quotation,
    // the literal ends before the first semicolon and the DROP stands alone.
    const char* refused[] = {
        "INSERT INTO SENTINEL VALUES (2); DROP TABLE SENTINEL",
        "SELECT K FROM SENTINEL;DROP TABLE SENTINEL;",
        // Quotations and comments of the server's own dialect do not hide a second statement.
        "SELECT $$'$$; DROP TABLE SENTINEL; --'",
        "SELECT /* ' */ 1; DROP TABLE SENTINEL; -- '",
        "SELECT 'a' -- ';\n; DROP TABLE SENTINEL",
    };
    for (const char* text : refused) {
        auto record = connection->executeDirectSQL(*utf8Text(text));
        EXPECT_TRUE(record->errorsFound()) << text;
        // The next text starts in a new transaction, so that its refusal cannot merely be an
        // after-effect of the one before.
        connection->rollback();
    }
    // A second row or a failing query here would show that part of a refused text had run and had
    // outlasted its rollback.
    EXPECT_EQ(rowsOf(*connection, "SELECT K FROM SENTINEL; -- a closing \";\" and comments are no second statement\n"), (Rows {{"1"}}));
    EXPECT_EQ(rowsOf(*connection, "SELECT /* nested /* comments */ are one */ K FROM SENTINEL"), (Rows {{"1"}}));
}

TEST(FBTransactions, FailedStatementLeavesTheTransactionToBeRolledBack)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("failure");
    ASSERT_TRUE(connection);
    runEach(*connection, {"CREATE TABLE T (K INTEGER PRIMARY KEY)", "COMMIT"});
    run(*connection, "INSERT INTO T VALUES (1)");
    // The first row is still uncommitted, yet its key already collides within the same
    // transaction. Comparing rfind from position 0 checks that the error text begins with the
    // code.
    auto failed = connection->executeDirectSQL(*utf8Text("INSERT INTO T VALUES (1)"));
    EXPECT_EQ(errorsOf(*failed).rfind("Server error 23505", 0), 0u) << errorsOf(*failed);
    auto commit = connection->commit();
    EXPECT_TRUE(commit->errorsFound()) << "a commit after a failure must not report success";
    // The count is 0, not 1: the valid first INSERT is lost together with the failed one. That the
    // query runs at all shows that the failed commit has ended the transaction.
    EXPECT_EQ(rowsOf(*connection, "SELECT COUNT(*) FROM T"), (Rows {{"0"}}));
}

TEST(FBTransactions, NamesMeetTheSameTablesQuotedOrNotAndDialectLiteralsRun)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("dialect");
    ASSERT_TRUE(connection);
    runEach(*connection, {"CREATE TABLE \"ROOT\".\"ITEM\" (\"NAME\" VARCHAR(20), \"B\" BYTE(2), \"D\" INTERVAL DAY(2) TO SECOND(1), "
                          "\"M\" INTERVAL YEAR TO MONTH)",
                             "COMMIT"});
    runEach(*connection, {"INSERT INTO Item (Name, b, d, m) VALUES ('O''Brien', X'0AFF', INTERVAL '00 00:01:01.5' DAY(2) TO SECOND(1), "
                          "INTERVAL -'1-02' YEAR TO MONTH)",
                             "COMMIT"});
    // The positive interval of one minute and 1.5 seconds reads back as 00:01:01.5; the minus
    // before '1-02' applies to both parts, giving -1 years and -2 mons.
    EXPECT_EQ(rowsOf(*connection, "SELECT t0.name, t0.D, t0.M FROM ROOT.item t0 WHERE t0.NAME IN ('O''Brien') AND t0.B = X'0AFF'"),
        (Rows {{"O'Brien", "00:01:01.5", "-1 years -2 mons"}}));
    // PostgreSQL's grammar has no empty list, so the dialect must give it a meaning: IN () matches
    // no row and NOT IN () matches the single row.
    EXPECT_EQ(rowsOf(*connection, "SELECT COUNT(*) FROM ITEM WHERE NAME IN ()"), (Rows {{"0"}}));
    EXPECT_EQ(rowsOf(*connection, "SELECT COUNT(*) FROM ITEM WHERE NAME NOT IN ()"), (Rows {{"1"}}));
    Ref<Object> raw;
    connection->executeDirectSQL(*utf8Text("SELECT B FROM ITEM"), 1, &raw);
    auto rows = connection->buildRowsFrom(raw.get());
    ASSERT_EQ(rows->count(), 1u);
    auto* data = as<Data>(static_cast<Array*>(rows->firstObject())->firstObject());
    ASSERT_TRUE(data);
    EXPECT_EQ(std::vector<uint8_t>(data->bytes(), data->bytes() + data->length()), (std::vector<uint8_t> {0x0a, 0xff}));
}

TEST(FBTransactions, FetchReadsAnOpenResultInBatchesUntilCancelled)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("batches");
    ASSERT_TRUE(connection);
    runEach(*connection, {"CREATE TABLE N (K INTEGER)", "INSERT INTO N VALUES (1), (2), (3), (4), (5)", "COMMIT"});
    Ref<Object> raw;
    auto record = connection->executeDirectSQL(*utf8Text("SELECT K FROM N ORDER BY K"), 2, &raw);
    // The row count is the whole result's, 5, although only 2 rows came with the statement. The
    // fetches continue from there with 2 and 1, and the end is a null result, not an empty batch.
    EXPECT_EQ(record->rowCount(), 5);
    EXPECT_EQ(connection->buildRowsFrom(raw.get())->count(), 2u);
    EXPECT_EQ(connection->buildRowsFrom(connection->fetch(2, record->fetchHandle().get()).get())->count(), 2u);
    EXPECT_EQ(connection->buildRowsFrom(connection->fetch(2, record->fetchHandle().get()).get())->count(), 1u);
    EXPECT_FALSE(connection->fetch(2, record->fetchHandle().get()));
    auto again = connection->executeDirectSQL(*utf8Text("SELECT K FROM N"));
    connection->cancelFetch(again->fetchHandle().get());
    EXPECT_FALSE(connection->fetch(10, again->fetchHandle().get()));

    // Committing after each statement still leaves the query's rows to fetch.
    runEach(*connection, {"SET TRANSACTION READ ONLY, ISOLATION LEVEL REPEATABLE READ, LOCKING DEFERRED;", "SET COMMIT TRUE;"});
    auto committed = connection->executeDirectSQL(*utf8Text("SELECT K FROM N ORDER BY K"), 2, &raw);
    EXPECT_EQ(connection->buildRowsFrom(raw.get())->count(), 2u);
    // Asking for 5 gives the 3 that are left after the first 2.
    EXPECT_EQ(connection->buildRowsFrom(connection->fetch(5, committed->fetchHandle().get()).get())->count(), 3u);
}

} // namespace
