// Saves that lose a serialization conflict on the server: the database context runs the save's
// transaction again, checking the rows anew, and gives up as a conflict after its last attempt.

#include "OVFrontBaseBundle/tests/BothAdaptorsTestSupport.h"

#include "Platform/Core/Runtime/Exception.h"

#include <libpq-fe.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

Ref<OVModel> stockModel()
{
    auto model = make<OVModel>();
    addUsers(*model);
    auto article = tableEntity(*model, "Test_Article", "TEST_ARTICLE");
    typedAttribute(*article, "name", "String");
    typedAttribute(*article, "stock", "Integer");
    return model;
}

// Serialization conflicts are the server's: SQLite files lock instead.
class SaveConflictTest : public BothAdaptorsTest {
protected:
    // GoogleTest calls only this override, so the setup of the base class has to be called here.
    // Each test then starts from one stored article, Spanner with a stock of 4.
    void SetUp() override
    {
        BothAdaptorsTest::SetUp();
        auto setUp = openContext(stockModel());
        auto article = setUp->createObjectForEntity(setUp->model()->entityNamed(*text("Test_Article")).get());
        ASSERT_TRUE(article && setUp->insertObject(*article));
        setValue(*article, "name", text("Spanner"));
        setValue(*article, "stock", Number::numberWithInt(4));
        setUp->saveChanges();
        // Taken after the save and kept as a plain number, so that other contexts can fetch the
        // same row by its key even after its name has changed.
        articleKey = as<Number>(article->primaryKey())->longLongValue();
    }

    // Fetches the row into the given context, so each context works on an object of its own.
    // Anything but exactly one match gives null, which the tests assert against.
    Ref<OVObject> articleIn(OVDatabaseEditingContext& context)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(
            text("Test_Article").get(), keyEquals("id", Number::numberWithLongLong(articleKey)), nullptr);
        auto found = context.objectsWithFetchSpecification(*specification);
        return found && found->count() == 1 ? Ref<OVObject>(static_cast<OVObject*>(found->objectAtIndex(0))) : nullptr;
    }

    static void setValue(OVObject& object, const char* key, Ref<Object> value) { object.takeValueForKey(value.get(), text(key).get()); }

    // The reason the save raised; empty when it succeeded.
    static std::string saveFailure(OVDatabaseEditingContext& context)
    {
        try {
            context.saveChanges();
            return std::string();
        } catch (const Exception& exception) {
            // Stands in for an empty reason, since an empty result means that the save succeeded.
            return exception.reason().utf8().empty() ? std::string("(no reason)") : exception.reason().utf8();
        }
    }

    // Asks the database directly and so shows what was committed, whatever the contexts still
    // hold.
    Rows storedArticle() { return storedRows("SELECT NAME, STOCK FROM TEST_ARTICLE"); }

    long long articleKey = 0;
};

// The loser read the row in a serializable transaction before the winner committed its change:
// its UPDATE is refused, and its second attempt reads the winner's row.
TEST_P(SaveConflictTest, TheLosersRetrySucceedsForOtherColumnsAndReportsTheConflictForTheSame)
{
    struct Case {
        const char* loserName;
        const char* winnerKey;
        Ref<Object> winnerValue;
        bool loserSaves;
        Rows stored;
    };
    // The cases run in this order on the same row. The first leaves Wrench with 5; in the second
    // the winner changes only the name, so Hammer is stored with the 5 of the first case.
    const Case cases[] = {
        {"Wrench", "stock", Number::numberWithInt(5), true, {{"Wrench", "5"}}},
        {"Pliers", "name", text("Hammer"), false, {{"Hammer", "5"}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.winnerKey);
        // Both log on first: the end of an event would end the loser's open transaction.
        auto loser = openContext(stockModel());
        auto winner = openContext(stockModel());
        loser->setAccessMode(4);
        loser->selectChannel();
        // This read has to come before the winner's save. Read later, the loser would already see
        // the winner's row and its save would meet no conflict.
        auto mine = articleIn(*loser);
        ASSERT_TRUE(mine);
        setValue(*mine, "name", text(testCase.loserName));

        auto theirs = articleIn(*winner);
        ASSERT_TRUE(theirs);
        setValue(*theirs, testCase.winnerKey, testCase.winnerValue);
        // The winner has to be committed before the loser saves, otherwise there is nothing to
        // lose against.
        ASSERT_EQ(saveFailure(*winner), "");

        // Starts after the winner's save, so the message about the repeated save can only come
        // from the loser.
        LogCapture log;
        std::string failure = saveFailure(*loser);
        EXPECT_TRUE(log.contains("Repeating the save the 2. time after a serialization conflict"));
        // Both cases repeat the save once. The second attempt succeeds when the winner changed the
        // stock and the loser the name; when both changed the name, the fresh check reports the
        // conflict.
        if (testCase.loserSaves) {
            EXPECT_EQ(failure, "");
        } else {
            EXPECT_NE(failure.find("Another user changed the data meanwhile"), std::string::npos) << failure;
            EXPECT_FALSE(loser->hasChanges()) << "a conflict discards the unsaved work";
        }
        EXPECT_EQ(storedArticle(), testCase.stored);
    }
}

TEST_P(SaveConflictTest, ASaveThatKeepsLosingGivesUpAsAConflictAfterItsLastAttempt)
{
    // The server refuses every UPDATE of the table as a serialization failure.
    PGconn* server = PQconnectdb(("host=127.0.0.1 dbname=" + textOfValue(connection->objectForKey("databaseName"))).c_str());
    ASSERT_EQ(PQstatus(server), CONNECTION_OK) << PQerrorMessage(server);
    // 40001 is the SQLSTATE of a serialization failure, so the database context takes the raised
    // error for a real conflict. The trigger fires only before an UPDATE: reading the article
    // still works, and no attempt can change the row.
    PGresult* made = PQexec(server, "CREATE FUNCTION \"ROOT\".always_conflicting() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                    "RAISE EXCEPTION 'concurrent update' USING ERRCODE = '40001'; END $$; "
                                    "CREATE TRIGGER conflicting BEFORE UPDATE ON \"ROOT\".\"TEST_ARTICLE\" FOR EACH ROW "
                                    "EXECUTE FUNCTION \"ROOT\".always_conflicting();");
    EXPECT_EQ(PQresultStatus(made), PGRES_COMMAND_OK) << PQresultErrorMessage(made);
    PQclear(made);
    PQfinish(server);

    auto loser = openContext(stockModel());
    auto mine = articleIn(*loser);
    ASSERT_TRUE(mine);
    setValue(*mine, "name", text("Wrench"));
    // Starts after the article was fetched and changed, so it records the statements of the save
    // alone.
    StatementLog statements;
    std::string failure = saveFailure(*loser);
    EXPECT_NE(failure.find("Another user changed the data meanwhile"), std::string::npos) << failure;
    EXPECT_NE(failure.find("the save lost 3 serialization conflicts"), std::string::npos) << failure;
    // One UPDATE for each attempt, which matches the three lost conflicts named in the reason.
    EXPECT_EQ(statements.countBeginningWith("UPDATE"), 3u) << "three attempts, each a whole transaction";
    EXPECT_FALSE(loser->hasChanges());
    // The row is as SetUp stored it, so none of the three attempts left anything behind.
    EXPECT_EQ(storedArticle(), (Rows {{"Spanner", "4"}}));
}

// Takes the second entry of bothAdaptors, so the position of the server adaptor in that list
// matters here.
INSTANTIATE_TEST_SUITE_P(ServerAdaptor, SaveConflictTest, ::testing::Values(bothAdaptors[1]), adaptorCaseName);

} // namespace
