// What kind of failure the SQLite adaptor reports: a lock another connection holds (busy), a
// key or not-null rule (constraint) or the statement itself (a file that is no database is
// refused as it is opened: UnreadableFileTests.cpp), told apart by kind and never by the
// database's text; the editing context raises its SQLException with that kind.

#include "OVSQLiteBundle/tests/DatabaseContextTestSupport.h"

#include "Platform/Core/Files/FileManager.h"

#include <sqlite3.h>

#include <functional>
#include <string>

namespace {

Ref<OVSQLExpression> sqliteStatement(const char* sql) { return OVSQLExpression::expressionForString(*text(sql)); }

// Runs the statement through the channel and answers whether it went through.
bool runsOn(OVDatabaseChannel& channel, const char* sql)
{
    auto statement = sqliteStatement(sql);
    const bool executed = channel.executeSQLExpression(*statement, nullptr);
    channel.finalizeFetch();
    return executed;
}

class SQLiteFailureKindTest : public SQLiteFileTest {
protected:
    void SetUp() override
    {
        SQLiteFileTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(runsOn(*channel, "CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, NAME TEXT NOT NULL)"));
        ASSERT_TRUE(runsOn(*channel, "INSERT INTO ITEMS VALUES (1, 'one')"));
        ASSERT_TRUE(channel->commit());
    }

    // Another connection's write, committed, after the channel's transaction began to read: the
    // channel's own write then finds the file changed under its reads.
    void commitAnotherWriteAfterARead(OVDatabaseChannel& reader)
    {
        auto select = sqliteStatement("SELECT NAME FROM ITEMS");
        ASSERT_TRUE(reader.executeSQLExpression(*select, nullptr));
        reader.fetchRowsWithSQLExpression(*select);
        reader.finalizeFetch();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "INSERT INTO ITEMS VALUES (7, 'seven')", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
        sqlite3_close(other);
    }
};

} // namespace

TEST_F(SQLiteFailureKindTest, TheChannelTellsBusyConstraintConnectionAndStatementFailuresApart)
{
    struct Case {
        const char* what;
        std::function<Ref<OVDatabaseChannel>()> failingChannel;
        const char* statement;
        OVDatabaseFailureKind kind;
    };
    const Case cases[] = {
        {"a key that is taken", [&] { return channel; }, "INSERT INTO ITEMS VALUES (1, 'again')", OVDatabaseFailureKind::Constraint},
        {"a name left empty", [&] { return channel; }, "INSERT INTO ITEMS VALUES (2, NULL)", OVDatabaseFailureKind::Constraint},
        {"a write after another connection's commit changed what the transaction read",
            [&] {
                auto reader = OVDatabaseChannel::createChannelWithConnectionDic(*connectionDictionary({{"pathToDatabase", file.get()}}), false,
                    OVDatabaseChannel::ReadOnlyMode);
                if (reader)
                    commitAnotherWriteAfterARead(*reader);
                return reader;
            },
            "INSERT INTO ITEMS VALUES (3, 'three')", OVDatabaseFailureKind::Busy},
        {"a table the database lacks", [&] { return channel; }, "INSERT INTO NOWHERE VALUES (1)", OVDatabaseFailureKind::Statement},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        auto failing = each.failingChannel();
        ASSERT_TRUE(failing);
        EXPECT_FALSE(runsOn(*failing, each.statement));
        EXPECT_EQ(failing->lastFailureKind(), each.kind);
        failing->rollback();
    }
}

namespace {

class SQLiteContextFailureKindTest : public DatabaseContextTest {};

} // namespace

TEST_F(SQLiteContextFailureKindTest, TheContextRaisesItsSQLExceptionWithTheChannelsKind)
{
    context->executeDirectSQL(text("INSERT INTO TEST_ARTICLE (ID) VALUES (41)").get());
    struct Case {
        const char* statement;
        OVDatabaseFailureKind kind;
    };
    for (const Case& each : {Case {"INSERT INTO TEST_ARTICLE (ID) VALUES (41)", OVDatabaseFailureKind::Constraint},
             Case {"UPDATE NO_SUCH_TABLE SET X = 1", OVDatabaseFailureKind::Statement}}) {
        SCOPED_TRACE(each.statement);
        try {
            context->executeDirectSQL(text(each.statement).get());
            ADD_FAILURE() << "the statement went through";
        } catch (const SQLException& refused) {
            EXPECT_EQ(refused.kind(), each.kind) << refused.reason().utf8();
        }
    }
}
