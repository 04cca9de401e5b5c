/*
 * Drives database channels against a live PostgreSQL test cluster and compares what they answer
 * with what the server did. Each test opens a channel on a fresh database, sends statements
 * through it, ends transactions by a commit or a provoked failure, and then reads tables,
 * notifications or the error manager. The adaptor has to be loaded before any channel is opened,
 * which the fixture sees to. Error raising, the permission to start databases, statement logging
 * and the output step are static switches shared by the whole process, so what a test changes has
 * to be put back.
 */
#include "OVFrontBaseBundle/tests/FrontBaseServerTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Platform/FBAccess/FBMetaData.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class FrontBaseChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_POSTGRES_CLUSTER();
        loadFrontBaseAdaptor();
        // With immediate raising off, a refused log-on or failed statement comes back as null or
        // false and its text waits in SRErrorManager, where the tests look for it.
        SRErrorManager::setRaiseImmediately(false);
    }
    void TearDown() override
    {
        SRErrorManager::setRaiseImmediately(true);
        // Some tests switch this on to create their database. googletest runs TearDown also after
        // a fatal assertion, so the permission does not leak into the next test on that path
        // either.
        OVDatabaseChannel::setStartingDatabaseAllowed(false);
    }

    // Answers -2 when the channel gives no Number, a value that ASSERT_GE(start, 0) rejects, so a
    // missing version is not taken for a real one.
    static int64_t versionOf(OVDatabaseChannel& channel)
    {
        auto version = channel.transactionVersion();
        auto* number = as<Number>(version.get());
        return number ? number->longLongValue() : -2;
    }
};

TEST_F(FrontBaseChannelTest, RootWithCreateSchemaSetsUpAFreshDatabase)
{
    OVDatabaseChannel::setStartingDatabaseAllowed(true);
    std::string database = PostgresTestCluster::freshDatabaseName("freshchannel");
    LogCapture log;
    std::vector<std::string> output;
    SRErrorManager::setOutputStep([&](const String& message) { output.push_back(message.utf8()); });
    // The output step writes into the local vector by reference. This guard is declared after the
    // vector and so runs before the vector is destroyed, also when an ASSERT returns early;
    // otherwise the step would be left with a dangling reference.
    auto restoreOutput = ScopeGuard([] { SRErrorManager::setOutputStep(nullptr); });

    // "root" in lower case is no fresh database's ROOT: the failure is output.
    EXPECT_FALSE(frontBaseChannel(database, "root", "secret", true));
    ASSERT_FALSE(output.empty());
    // The first letter is left out so that the search matches with a capital or a small n.
    EXPECT_NE(output.back().find("o such user"), std::string::npos) << output.back();
    SRErrorManager::clear();

    auto channel = frontBaseChannel(database, "ROOT", "secret", true);
    ASSERT_TRUE(channel) << SRErrorManager::errorMessage()->utf8();
    // Two names are in play after a set-up: the channel's user name is the system user, while the
    // session's current user and schema are already ROOT.
    EXPECT_EQ(textOfValue(channel->username().get()), "_SYSTEM");
    EXPECT_EQ(textOfValue(channel->currentUser().get()), "ROOT");
    EXPECT_EQ(textOfValue(channel->perform(Selector("currentSchema")).get()), "ROOT");
    EXPECT_TRUE(channel->commit());
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find("secret"), std::string::npos) << "a password reached the log: " << line;

    // The set-up password is ROOT's and the system user's now: every other one is refused.
    struct LogOn {
        const char* user;
        const char* password;
        bool accepted;
    };
    // "Secret" against "secret" shows that the comparison minds upper and lower case. The fourth
    // argument stays true although the database exists by now, so the call that set it up must
    // also check the password on later log-ons.
    for (const LogOn& logOn : {LogOn {"ROOT", "secret", true}, LogOn {"ROOT", "", false}, LogOn {"ROOT", "Secret", false},
             LogOn {"_SYSTEM", "secret", true}, LogOn {"_SYSTEM", "", false}, LogOn {"_SYSTEM", "wrong", false}}) {
        SRErrorManager::clear();
        auto again = frontBaseChannel(database, logOn.user, logOn.password, true);
        EXPECT_EQ(again != nullptr, logOn.accepted) << logOn.user << " with \"" << logOn.password << "\"";
        if (again) {
            EXPECT_EQ(textOfValue(again->username().get()), logOn.user);
        }
    }
}

// The version counts committed transactions that wrote something, not statements. With a start of
// 7, the three rounds of two inserts give 8, 9 and 10, and the commit after a mere SELECT leaves
// it at 10.
TEST_F(FrontBaseChannelTest, TransactionVersionGrowsByOnePerCommittedWrite)
{
    auto channel = rootChannelOnFreshDatabase("channelversion");
    ASSERT_TRUE(channel) << SRErrorManager::errorMessage()->utf8();
    ASSERT_TRUE(channel->executeDirectSQL(*text("CREATE TABLE T (K INTEGER)"), nullptr));
    ASSERT_TRUE(channel->commit());
    int64_t start = versionOf(*channel);
    ASSERT_GE(start, 0);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(channel->executeDirectSQL(*text("INSERT INTO T VALUES (1)"), nullptr));
        ASSERT_TRUE(channel->executeDirectSQL(*text("INSERT INTO T VALUES (2)"), nullptr));
        EXPECT_TRUE(channel->commit());
        EXPECT_EQ(versionOf(*channel), start + round);
    }
    rowsOfChannel(*channel, "SELECT COUNT(*) FROM T");
    EXPECT_TRUE(channel->commit());
    EXPECT_EQ(versionOf(*channel), start + 3);
}

TEST_F(FrontBaseChannelTest, StatementsCommitRollBackAndNotifyAsTheirTextSays)
{
    auto channel = rootChannelOnFreshDatabase("channelnotify");
    ASSERT_TRUE(channel);
    TransactionNotifications notifications(*channel);
    ASSERT_TRUE(channel->executeDirectSQL(*text("CREATE TABLE T (K INTEGER PRIMARY KEY)"), nullptr));
    EXPECT_TRUE(channel->hasTransaction());
    EXPECT_TRUE(channel->executeDirectSQL(*text("commit"), nullptr)) << "the lower-case text commits";
    EXPECT_FALSE(channel->hasTransaction());
    ASSERT_TRUE(channel->executeDirectSQL(*text("INSERT INTO T VALUES (1)"), nullptr));
    Ref<String> error;
    EXPECT_FALSE(channel->executeDirectSQL(*text("INSERT INTO T VALUES (1)"), &error));
    // 23505 is PostgreSQL's SQLSTATE for a unique violation; finding it shows that the server's
    // code reaches the caller's error text.
    EXPECT_NE(textOfValue(error.get()).find("23505"), std::string::npos) << textOfValue(error.get());
    EXPECT_FALSE(channel->hasTransaction()) << "a failed statement rolls the transaction back";
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidCommit.utf8(), OVTransactionDidRollback.utf8()}));
    EXPECT_EQ(textOfValue(notifications.userInfo->objectForKey("userName")), "ROOT");
    // The table survives because its creation was committed. The first insert had succeeded but
    // shared its transaction with the failed one, so the count is 0 and not 1.
    EXPECT_EQ(rowsOfChannel(*channel, "SELECT COUNT(*) FROM T"), (Rows {{"0"}}));
}

TEST_F(FrontBaseChannelTest, TheLatestResultRecordIsKeptAlsoWhenTheStatementFailed)
{
    auto channel = rootChannelOnFreshDatabase("channellatest");
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->executeDirectSQL(*text("CREATE TABLE T (K INTEGER PRIMARY KEY)"), nullptr));
    ASSERT_TRUE(channel->executeDirectSQL(*text("INSERT INTO T SELECT 1 UNION SELECT 2"), nullptr));
    auto inserted = as<FBMetaData>(channel->perform(Selector("latestMetaData")));
    ASSERT_TRUE(inserted);
    EXPECT_FALSE(inserted->errorsFound());
    EXPECT_EQ(inserted->rowCount(), 2);

    EXPECT_FALSE(channel->executeDirectSQL(*text("INSERT INTO T VALUES (1)"), nullptr));
    auto failed = as<FBMetaData>(channel->perform(Selector("latestMetaData")));
    ASSERT_TRUE(failed);
    // The variable inserted still holds the earlier record, so a new record cannot sit at the same
    // address and the comparison tells two objects apart.
    EXPECT_NE(failed, inserted);
    EXPECT_TRUE(failed->errorsFound());
}

// The modes rank from read-only through optimistic to pessimistic. Asking for a lower one during a
// transaction succeeds without changing the mode, asking for a higher one ends the transaction,
// and after a commit the mode can go down again.
TEST_F(FrontBaseChannelTest, ModesSelectTheirIsolation)
{
    auto channel = rootChannelOnFreshDatabase("channelmodes");
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->executeDirectSQL(*text("CREATE TABLE T (K INTEGER)"), nullptr));
    ASSERT_TRUE(channel->commit());
    // Starts after the table's commit, so that commit is missing from the list checked at the end.
    TransactionNotifications notifications(*channel);
    EXPECT_TRUE(channel->setPessimistic());
    rowsOfChannel(*channel, "SELECT COUNT(*) FROM T");
    EXPECT_TRUE(channel->hasTransaction());
    EXPECT_TRUE(channel->setOptimistic()) << "a lower mode keeps the open transaction";
    EXPECT_TRUE(channel->isPessimistic());
    EXPECT_TRUE(channel->setReadOnly());
    EXPECT_TRUE(channel->isPessimistic());
    EXPECT_TRUE(channel->commit());
    EXPECT_TRUE(channel->setReadOnly());
    Ref<String> error;
    EXPECT_FALSE(channel->executeDirectSQL(*text("INSERT INTO T VALUES (1)"), &error)) << "a read-only transaction cannot write";
    EXPECT_TRUE(channel->setOptimistic());
    EXPECT_TRUE(channel->executeDirectSQL(*text("INSERT INTO T VALUES (1)"), nullptr));
    EXPECT_TRUE(channel->setPessimistic()) << "a higher mode rolls the open transaction back, without notice";
    EXPECT_EQ(rowsOfChannel(*channel, "SELECT COUNT(*) FROM T"), (Rows {{"0"}}));
    // The commit in pessimistic mode and the refused insert in read-only mode account for the two
    // entries; the change from optimistic to pessimistic adds none.
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidCommit.utf8(), OVTransactionDidRollback.utf8()}));
}

TEST_F(FrontBaseChannelTest, KeyCountersThroughTheDialectsStatements)
{
    auto channel = rootChannelOnFreshDatabase("channelunique");
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->executeDirectSQL(*text("CREATE TABLE ARTICLE (ID INTEGER PRIMARY KEY)"), nullptr));
    ASSERT_TRUE(channel->commit());
    auto entity = frontBaseEntity("Article", "ARTICLE");
    // Builds the select, executes it, fetches, finishes the fetch and answers the first column of
    // the first row. A failure or an empty result becomes "failed" or "none", so the comparison
    // reports it and no null row is dereferenced.
    auto drawKey = [&] {
        auto select = channel->selectStatementForPrimaryKey(*entity);
        EXPECT_TRUE(select);
        if (!select || !channel->executeSQLExpression(*select, nullptr))
            return std::string("failed");
        auto rows = channel->fetchRowsWithSQLExpression(*select);
        channel->finalizeFetch();
        return rows && rows->count() ? textOfValue(static_cast<Array*>(rows->firstObject())->firstObject()) : std::string("none");
    };
    EXPECT_EQ(drawKey(), "1");
    EXPECT_EQ(drawKey(), "2");
    // Key 100 is inserted by hand and does not come from the counter, which has handed out 1 and 2
    // so far. The correction statement moves the counter past the table's highest key, so the next
    // draw is 101 and not 3.
    ASSERT_TRUE(channel->executeDirectSQL(*text("INSERT INTO ARTICLE VALUES (100)"), nullptr));
    auto fix = channel->fixStatementForPrimaryKeyCounter(*entity);
    ASSERT_TRUE(fix);
    EXPECT_TRUE(channel->executeSQLExpression(*fix, nullptr));
    EXPECT_EQ(drawKey(), "101");
    EXPECT_TRUE(channel->commit());
}

// Large values travel indirectly: the conversion replaces them in the row by handles, the insert
// statement is built from that converted row, and on the way back readValue turns each fetched
// column into its content.
TEST_F(FrontBaseChannelTest, LargeObjectsRoundTripThroughHandles)
{
    auto channel = rootChannelOnFreshDatabase("channellobs");
    ASSERT_TRUE(channel);
    ASSERT_TRUE(channel->executeDirectSQL(*text("CREATE TABLE DOC (ID INTEGER PRIMARY KEY, BODY CLOB, IMAGE BLOB)"), nullptr));
    ASSERT_TRUE(channel->commit());
    auto entity = frontBaseEntity("Doc", "DOC");
    auto body = addAttribute(*entity, storedAttribute("body", "CLOB", "NSString"));
    auto image = addAttribute(*entity, storedAttribute("image", "BLOB", "NSData"));
    std::string longText = "Grüße an O'Brien " + std::string(5000, 'z');
    // Zero bytes at both ends, an apostrophe (0x27), a backslash (0x5c) and 0xff, which occurs in
    // no UTF-8 text: treating the data as a C string or as text would alter it.
    const uint8_t bytes[] = {0x00, 0x27, 0xff, 0x5c, 0x00};
    auto row = MutableDictionary::dictionary();
    row->setObjectForKey(Number::numberWithInt(1).get(), "id");
    row->setObjectForKey(text(longText.c_str()).get(), "body");
    row->setObjectForKey(Data::withBytes(bytes, sizeof bytes).get(), "image");
    auto external = channel->convertRowToExternal(*row, *entity, nullptr);
    EXPECT_TRUE(channel->isBlobHandle(external->objectForKey("body")));
    EXPECT_TRUE(channel->isBlobHandle(external->objectForKey("image")));
    auto insert = channel->insertStatementForRow(external.get(), entity.get());
    ASSERT_TRUE(insert);
    Ref<String> error;
    ASSERT_TRUE(channel->executeSQLExpression(*insert, &error)) << textOfValue(error.get());
    ASSERT_TRUE(channel->commit());

    auto select = OVSQLExpression::expressionForString(*text("SELECT BODY, IMAGE FROM DOC WHERE ID = 1"));
    ASSERT_TRUE(channel->executeSQLExpression(*select, nullptr));
    auto rows = channel->fetchRowsWithSQLExpression(*select);
    channel->finalizeFetch();
    ASSERT_TRUE(rows && rows->count() == 1);
    // The row belongs to rows, which must outlive it. Its columns stand in the order of the select
    // list: BODY at 0, IMAGE at 1.
    auto* fetched = static_cast<Array*>(rows->firstObject());
    EXPECT_EQ(textOfValue(channel->readValue(fetched->objectAtIndex(0), *body, true).get()), longText);
    auto data = as<Data>(channel->readValue(fetched->objectAtIndex(1), *image, true));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::vector<uint8_t>(data->bytes(), data->bytes() + data->length()), std::vector<uint8_t>(bytes, bytes + sizeof bytes));
}

// Builds a write skew: each channel reads the row the other one changes, but they write different
// rows. Neither update waits for the other's row lock, so the conflict surfaces when the second
// transaction commits.
TEST_F(FrontBaseChannelTest, TheLoserOfASerializationConflictGetsBothExceptionTexts)
{
    std::string database;
    auto winner = rootChannelOnFreshDatabase("channelconflict", &database, OVDatabaseChannel::PessimisticMode);
    ASSERT_TRUE(winner);
    for (const char* statement : {"CREATE TABLE STOCK (ID INTEGER PRIMARY KEY, AMOUNT INTEGER)", "INSERT INTO STOCK VALUES (1, 5)",
             "INSERT INTO STOCK VALUES (2, 5)", "COMMIT"})
        ASSERT_TRUE(winner->executeDirectSQL(*text(statement), nullptr)) << statement;
    // Both channels need the pessimistic mode, since the server has to track what each transaction
    // has read to notice this conflict.
    auto loser = frontBaseChannel(database, "ROOT", "", false, OVDatabaseChannel::PessimisticMode);
    ASSERT_TRUE(loser);
    TransactionNotifications notifications(*loser);
    // Each reads what the other writes: only one of them may commit.
    EXPECT_EQ(firstValueText(*winner, "SELECT AMOUNT FROM STOCK WHERE ID = 2"), "5");
    EXPECT_EQ(firstValueText(*loser, "SELECT AMOUNT FROM STOCK WHERE ID = 1"), "5");
    ASSERT_TRUE(winner->executeDirectSQL(*text("UPDATE STOCK SET AMOUNT = 4 WHERE ID = 1"), nullptr));
    ASSERT_TRUE(loser->executeDirectSQL(*text("UPDATE STOCK SET AMOUNT = 4 WHERE ID = 2"), nullptr));
    EXPECT_TRUE(winner->commit());
    EXPECT_FALSE(loser->commit()) << "a failed commit answers NO";
    std::string messages = SRErrorManager::errorMessage()->utf8();
    EXPECT_NE(messages.find("Exception 379"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Exception 380"), std::string::npos) << messages;
    EXPECT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidRollback.utf8()})) << "no commit is announced";
    // The loser had set this amount to 4. Reading 5 shows that its update was undone and that the
    // channel can go on working after the failed commit.
    EXPECT_EQ(firstValueText(*loser, "SELECT AMOUNT FROM STOCK WHERE ID = 2"), "5");
}

TEST_F(FrontBaseChannelTest, UsersAreCreatedOnTheServerAndPasswordsStayOutOfTheLog)
{
    OVDatabaseChannel::setStartingDatabaseAllowed(true);
    std::string database = PostgresTestCluster::freshDatabaseName("channelusers");
    // ROOT and the system user share the set-up password, which the channel presents for both.
    ASSERT_TRUE(frontBaseChannel(database, "ROOT", "ge'heim", true)) << SRErrorManager::errorMessage()->utf8();
    auto channel = frontBaseChannel(database, "ROOT", "ge'heim");
    ASSERT_TRUE(channel);
    LogCapture log;
    OVDatabaseChannel::setVersatile(true);
    auto quiet = ScopeGuard([] { OVDatabaseChannel::setVersatile(false); });
    channel->createUser(*text("clerk"));
    EXPECT_EQ(firstValueText(*channel, "SELECT USER_NAME FROM \"META\".\"USERS\" WHERE USER_NAME = 'CLERK'"), "CLERK");
    EXPECT_TRUE(channel->commit());
    // No user is made from this name: the count afterwards is still 3.
    channel->createUser(*text("x'; DROP TABLE T; --"));
    EXPECT_EQ(rowsOfChannel(*channel, "SELECT COUNT(*) FROM \"META\".\"USERS\""), (Rows {{"3"}})) << "_SYSTEM, ROOT and CLERK";
    EXPECT_TRUE(channel->commit());


    // Switching to an unknown user with a password creates user and schema as the system user.
    ASSERT_TRUE(channel->executeDirectSQL(*text("CREATE TABLE T (K INTEGER)"), nullptr));
    // The uncommitted CREATE TABLE keeps a transaction open here; once it is committed, the same
    // selector goes through below.
    EXPECT_THROW(channel->perform(Selector("setSessionAuthorization:superPassword:"), {text("auditor"), text("geheim")}),
        InternalInconsistencyException)
        << "not while a transaction is open";
    ASSERT_TRUE(channel->commit());
    channel->perform(Selector("setSessionAuthorization:superPassword:"), {text("auditor"), text("ge'heim")});
    EXPECT_EQ(textOfValue(channel->currentUser().get()), "AUDITOR");
    EXPECT_EQ(textOfValue(channel->perform(Selector("currentSchema")).get()), "AUDITOR");
    EXPECT_TRUE(channel->commit());
    EXPECT_TRUE(log.contains("SET SESSION AUTHORIZATION '_SYSTEM','****'")) << "the statements are logged, masked";
    // "heim" is the common end of "geheim" and "ge'heim" and also follows a doubled apostrophe, so
    // one search finds both passwords, whether the quote was escaped that way or not.
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find("heim"), std::string::npos) << "a password reached the log: " << line;
    EXPECT_EQ(textOfValue(channel->digestedPassword(String::string().get(), text("ROOT").get()).get()), "");
    EXPECT_TRUE(frontBaseChannel(database, "AUDITOR", "ge'heim")) << "the new user logs on with its password";
    EXPECT_FALSE(frontBaseChannel(database, "AUDITOR", "")) << "and only with it";
}

TEST_F(FrontBaseChannelTest, AChangedPasswordIsTheOnlyOneThatLogsOn)
{
    OVDatabaseChannel::setStartingDatabaseAllowed(true);
    std::string database = PostgresTestCluster::freshDatabaseName("channelpasswd");
    ASSERT_TRUE(frontBaseChannel(database, "ROOT", "alt", true)) << SRErrorManager::errorMessage()->utf8();
    auto channel = frontBaseChannel(database, "ROOT", "alt");
    ASSERT_TRUE(channel);
    // The model carries the connection dictionary with the old password. The context is built on
    // this model, and after setPassword the dictionary's password entry has to be the new one.
    auto model = make<TestModel>();
    model->setValuesFromConnectionDic(*frontBaseConnectionDictionary(database, "ROOT", "alt"));
    auto context = make<InMemoryEditingContext>(model.get());
    channel->setPassword(*text("neu"), *text("ROOT"), *context);
    context->shutdown();
    EXPECT_EQ(textOfValue(channel->currentUser().get()), "ROOT") << "the session went back to ROOT with its new password";
    EXPECT_EQ(textOfValue(model->connectionDictionary()->objectForKey("password")), "neu");
    EXPECT_TRUE(channel->commit());
    SRErrorManager::clear();
    auto again = frontBaseChannel(database, "ROOT", "neu");
    EXPECT_TRUE(again);
    EXPECT_FALSE(frontBaseChannel(database, "ROOT", "alt"));
    // The system user's password, shared with ROOT's, followed it: the next administration works.
    ASSERT_TRUE(again);
    auto auditor = make<InMemoryEditingContext>(model.get());
    EXPECT_NO_THROW(again->setPassword(*text("x"), *text("ROOT"), *auditor)) << SRErrorManager::errorMessage()->utf8();
    auditor->shutdown();
    // No commit comes before this log-on, so the second change must already be visible to a new
    // session when setPassword returns.
    EXPECT_TRUE(frontBaseChannel(database, "_SYSTEM", "x")) << "the system user has ROOT's password";
}

TEST_F(FrontBaseChannelTest, SessionsAreCountedByName)
{
    std::string database;
    auto channel = rootChannelOnFreshDatabase("channelsessions", &database);
    ASSERT_TRUE(channel);
    auto count = [&] { return textOfValue(channel->perform(Selector("numberOfSessions:"), {SRErrorManager::applicationName()}).get()); };
    std::string before = count();
    // Kept in a variable until the end of the test: a temporary would be released at once, and its
    // session could be gone before the count.
    auto second = frontBaseChannel(database, "ROOT", "");
    ASSERT_TRUE(second);
    // Compared with the earlier count and not with a fixed number, because sessions of the same
    // name, such as this channel's own, may already be counted.
    EXPECT_EQ(std::stoi(count()), std::stoi(before) + 1);
    EXPECT_EQ(textOfValue(channel->perform(Selector("numberOfSessions:"), {text("nobody")}).get()), "0");
}

} // namespace
