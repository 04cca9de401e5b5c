// What kind of failure the FrontBase adaptor reports on the server of the test cluster: a row
// another transaction holds (busy), a conflict with a concurrent transaction, a key or not-null
// rule (constraint), a database that went away (connection) or the statement itself, told apart
// by kind and never by the server's text.

#include "OVFrontBaseBundle/tests/FrontBaseServerTestSupport.h"

#include "Platform/FBAccess/FBExecHandler.h"

#include <functional>
#include <string>

namespace {

class FrontBaseFailureKindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_POSTGRES_CLUSTER();
        loadFrontBaseAdaptor();
        // Lets a failing statement come back as false with its message kept, which the cases below
        // depend on; raising would leave the test before the kind could be read.
        SRErrorManager::setRaiseImmediately(false);
        holder = rootChannelOnFreshDatabase("failurekinds", &database, OVDatabaseChannel::PessimisticMode);
        ASSERT_TRUE(holder) << SRErrorManager::errorMessage()->utf8();
        // The closing COMMIT makes the table and its two rows visible to the second session opened
        // below.
        for (const char* statement : {"CREATE TABLE STOCK (ID INTEGER PRIMARY KEY, AMOUNT INTEGER NOT NULL)", "INSERT INTO STOCK VALUES (1, 5)",
                 "INSERT INTO STOCK VALUES (2, 5)", "COMMIT"})
            ASSERT_TRUE(holder->executeDirectSQL(*text(statement), nullptr)) << statement;
        other = frontBaseChannel(database, "ROOT", "", false, OVDatabaseChannel::PessimisticMode);
        ASSERT_TRUE(other);
    }
    // These settings are static and outlast the fixture, so they are put back for the tests that
    // follow in the same program.
    void TearDown() override
    {
        SRErrorManager::setRaiseImmediately(true);
        OVDatabaseChannel::setStartingDatabaseAllowed(false);
    }

    bool runs(OVDatabaseChannel& channel, const char* statement) { return channel.executeDirectSQL(*text(statement), nullptr); }

    std::string database;
    Ref<OVDatabaseChannel> holder;
    Ref<OVDatabaseChannel> other;
};

} // namespace

TEST_F(FrontBaseFailureKindTest, TheChannelTellsBusyConflictConstraintConnectionAndStatementFailuresApart)
{
    struct Case {
        const char* what;
        // Makes a failure; answers whether the last step failed as it must.
        std::function<bool()> fail;
        // Expected from the channel named other, so the last, failing step of each case has to run
        // on that channel.
        OVDatabaseFailureKind kind;
    };
    // The order matters: the last case stops the database, after which neither channel could serve
    // another one. The null case uses the unused key 3, so the missing amount is the one rule it
    // breaks.
    const Case cases[] = {
        {"a key that is taken", [&] { return !runs(*other, "INSERT INTO STOCK VALUES (1, 6)"); }, OVDatabaseFailureKind::Constraint},
        {"an amount left empty", [&] { return !runs(*other, "INSERT INTO STOCK VALUES (3, NULL)"); }, OVDatabaseFailureKind::Constraint},
        {"a row the other transaction holds, longer than the server's lock time-out",
            [&] {
                // The holder's update stays uncommitted and keeps row 1 locked. A preparing step
                // that fails makes the whole chain false, so it is not mistaken for the expected
                // failure.
                return runs(*holder, "UPDATE STOCK SET AMOUNT = 4 WHERE ID = 1") && runs(*other, "SET LOCK_TIMEOUT = 200")
                    && !runs(*other, "UPDATE STOCK SET AMOUNT = 3 WHERE ID = 1");
            },
            OVDatabaseFailureKind::Busy},
        {"each transaction writing what the other read",
            [&] {
                // The holder reads row 2 and writes row 1, while the other reads row 1 and writes
                // row 2. No row is written twice, so neither waits for a lock, and the clash
                // appears when the second one commits. Reading 5 from row 1 also shows that the
                // previous case was rolled back.
                return firstValueText(*holder, "SELECT AMOUNT FROM STOCK WHERE ID = 2") == "5"
                    && firstValueText(*other, "SELECT AMOUNT FROM STOCK WHERE ID = 1") == "5"
                    && runs(*holder, "UPDATE STOCK SET AMOUNT = 4 WHERE ID = 1") && runs(*other, "UPDATE STOCK SET AMOUNT = 4 WHERE ID = 2")
                    && holder->commit() && !other->commit();
            },
            OVDatabaseFailureKind::Conflict},
        {"a table the database lacks", [&] { return !runs(*other, "INSERT INTO NOWHERE VALUES (1)"); }, OVDatabaseFailureKind::Statement},
        {"a database stopped under the session",
            [&] {
                // Stops the database by name through the server's exec handler while the session
                // is open, so the next statement meets the lost connection.
                auto exec = FBExecHandler::handlerForHost(*text("127.0.0.1"));
                return exec && exec->killDatabaseNamed(*text(database.c_str())) && !runs(*other, "SELECT AMOUNT FROM STOCK");
            },
            OVDatabaseFailureKind::Connection},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_TRUE(each.fail()) << SRErrorManager::errorMessage()->utf8();
        EXPECT_EQ(other->lastFailureKind(), each.kind) << SRErrorManager::errorMessage()->utf8();
        // Ends both transactions, which frees the rows they hold, and then clears the message so
        // that the next case reports its own. The kind is read before this, as the rollbacks are
        // further calls on the same channel.
        holder->rollback();
        other->rollback();
        SRErrorManager::clear();
    }
}
