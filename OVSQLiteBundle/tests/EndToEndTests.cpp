/*
 * Runs rows through a database channel on a real SQLite file and checks them from two sides: as
 * the channel fetches them back and as the file stores them. The fixture opens the file, adapts
 * the model and brings the schema in line before a test starts. Objects live in an in-memory
 * editing context that writes nothing to the file here, so the tests turn each object into an
 * external row, build the statement, execute it and commit on the channel themselves. The tests
 * cover the fresh database, a full round of insert, fetch, update and delete, the choice of index,
 * and the password.
 */
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Entavo/Qualifiers/OVQualifierGeneration.h"
#include "Entavo/tests/InMemoryEditingContext.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

namespace {

// A fresh database file opened as ROOT with create-schema, as the log-on does it: the model is
// adapted, the schema brought in line with it, the user ROOT made sure of and the password
// checked. Objects live in an in-memory editing context; their rows go through the channel.
class EndToEndTest : public ::testing::Test {
protected:
    // The order matters: the adaptor is loaded before a channel is opened, the model is customized
    // before the schema is derived from it, and the user is created once the schema is up to date.
    // The context comes last and works on the same adapted model.
    void SetUp() override
    {
        loadSQLiteAdaptor();
        file = folder / "Shop.sqlite";
        model = articleModel();
        channel = openChannel(*file, "root", "", true);
        ASSERT_TRUE(channel);
        channel->customizeModel(*model);
        {
            // The default is overridden for this block alone, so it covers the schema update and
            // nothing after it.
            ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
            ASSERT_TRUE(channel->updateSchemaForModel(*model, false));
        }
        // The log-on gave the name as "root", while the user is compared and stored as "ROOT".
        if (channel->shouldHaveROOTUser() && channel->username()->isEqualToASCII("ROOT"))
            channel->createUser(*channel->username());
        ASSERT_TRUE(channel->userTableExists());
        ASSERT_TRUE(channel->acceptsLogOnPassword());
        context = make<InMemoryEditingContext>(model.get());
        article = model->entityNamed(*"Test_Article"_s);
    }
    void TearDown() override { context->shutdown(); }

    // The channel's next key of the entity: the first row of its key statement, 1 for an empty table.
    Ref<Number> nextKey(OVEntity& entity)
    {
        // The key statement runs on the test's own channel and so sees rows not yet committed: two
        // articles inserted before the first commit get the keys 1 and 2. The fetch is finalized
        // before the channel is used for the next statement.
        auto select = channel->selectStatementForPrimaryKey(entity);
        EXPECT_TRUE(channel->executeSQLExpression(*select, nullptr));
        auto rows = channel->fetchRowsWithSQLExpression(*select);
        channel->finalizeFetch();
        // Points into the fetched rows, which stay alive until the key is wrapped for the return.
        // A first column that holds no number gives null here and so the key 1.
        auto* key = rows ? as<Number>(as<Array>(rows->objectAtIndex(0))->objectAtIndex(0)) : nullptr;
        return key ? Ref<Number>(key) : Number::numberWithInt(1);
    }

    // The object's values of the given keys (all attributes without keys) as a row.
    static Ref<Dictionary> rowOf(OVObject& object, std::initializer_list<const char*> keys = {})
    {
        // Without keys the names of all attributes of the entity are taken, which gives a full row
        // for an insert; an update passes the few keys it wants to write.
        auto row = MutableDictionary::dictionary();
        std::vector<Ref<String>> names;
        for (const char* key : keys)
            names.push_back(text(key));
        if (names.empty())
            for (const auto& attribute : object.entity()->attributes())
                names.push_back(attribute->name());
        for (const auto& name : names) {
            auto value = object.valueForKey(*name);
            // A missing value is entered as Null, so its column still appears in the row.
            row->setObjectForKey(value ? value.get() : Null::null(), *name);
        }
        return row;
    }

    // A failed assertion in here ends this helper and marks the test as failed, but the calling
    // test goes on with its next line.
    void execute(OVSQLExpression& expression)
    {
        Ref<String> message;
        ASSERT_TRUE(channel->executeSQLExpression(expression, &message)) << textOfValue(message.get());
    }

    // Creates the object, gives it its key and values, converts the row to its external form and
    // inserts it. Nothing is committed: the caller does that, so several articles can share one
    // transaction.
    Ref<OVObject> insertArticle(std::initializer_list<std::pair<const char*, Ref<Object>>> values)
    {
        auto object = context->createObjectForEntity(article.get());
        context->insertObject(*object);
        object->setPrimaryKey(nextKey(*article).get());
        for (const auto& [key, value] : values)
            object->takeValueForKey(value.get(), text(key).get());
        auto row = channel->convertRowToExternal(*rowOf(*object), *article, object.get());
        execute(*channel->insertStatementForRow(row.get(), article.get()));
        return object;
    }

    // Gives the rows as dictionaries by attribute name. A null qualifier fetches every row of the
    // entity; a failed fetch is recorded with the channel's message and returns null.
    Ref<Array> fetch(const char* entityName, Ref<OVQualifier> qualifier)
    {
        auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text(entityName).get(), qualifier, nullptr);
        auto select = channel->selectStatementForFetchSpecification(*specification, *model->entityNamed(*text(entityName)));
        Ref<String> message;
        auto rows = channel->fetchRowDictionariesWithSQLExpression(*select, &message);
        EXPECT_TRUE(rows) << textOfValue(message.get());
        return rows;
    }

    // Declared first and so destroyed last, after the channel that works on a file inside the
    // folder.
    ScratchFolder folder;
    Ref<String> file;
    Ref<OVModel> model;
    Ref<OVDatabaseChannel> channel;
    Ref<InMemoryEditingContext> context;
    Ref<OVEntity> article;
};

Ref<OVQualifier> equals(const char* key, Ref<Object> value) { return OVKeyValueQualifier::qualifierWithKey(*text(key), Selector("isEqualTo:"), value); }

} // namespace

TEST_F(EndToEndTest, TheFreshDatabaseHoldsRootWithoutPassword)
{
    // The helper gives a missing value as the text "NULL", so this row means that no password is
    // stored.
    EXPECT_EQ(rowsInFile(*file, "SELECT USER_NAME, PASSWORD FROM META_USERS"), (std::vector<std::vector<std::string>> {{"ROOT", "NULL"}}));
    EXPECT_EQ(rowsInFile(*file, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('META_USERS', 'TEST_ARTICLE')"),
        (std::vector<std::vector<std::string>> {{"2"}}));
}

TEST_F(EndToEndTest, ArticlesAreInsertedFetchedUpdatedAndDeletedWithTheirValuesIntact)
{
    // Listens from before the first commit, so the names collected up to the end match the commits
    // one for one.
    TransactionNotifications notifications(*channel);
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the "e" would become part of it.
    auto name = String::withUTF8("O'Brien's \"Gute\" Stra\xC3\x9F" "e");
    auto price = DecimalNumber::decimalNumberWithString(*"1234.56"_s);
    // Midnight UTC at the start of the year 2100, past the range of a signed 32-bit count of
    // seconds.
    auto delivered = Date::dateWithTimeIntervalSince1970(4102444800.0);
    auto changed = Date::dateWithTimeIntervalSince1970(1700000000.0);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The apostrophe tests quoting within binary data.
    auto picture = Data::withString(std::string("\0\1\2'", 4));
    // The values are picked for their edges: a line break in the text, a stock of 5000000000 that
    // does not fit into 32 bits, and a weight of 2.5 that a float holds exactly, so it can be
    // compared without tolerance.
    auto first = insertArticle({{"name", name}, {"code", "A-1"_s}, {"note", "two\nlines"_s}, {"price", price},
        {"stock", Number::numberWithLongLong(5000000000LL)}, {"weight", Number::numberWithFloat(2.5f)}, {"delivered", delivered},
        {"changed", changed}, {"picture", picture}});
    // No code is given here; the fetch of this row further down expects Null for it.
    auto second = insertArticle({{"name", "plain"_s}, {"price", DecimalNumber::decimalNumberWithString(*"0.10"_s)}});
    ASSERT_TRUE(channel->commit());
    ASSERT_EQ(notifications.names, (std::vector<std::string> {OVTransactionDidCommit.utf8()}));
    ASSERT_TRUE(notifications.userInfo);
    EXPECT_EQ(textOfValue(notifications.userInfo->objectForKey("userName")), "ROOT");
    EXPECT_EQ(textOfValue(first->primaryKey().get()), "1");
    // A date column keeps the day: the object holds the delivery date at local midnight, a day of 2100.
    const double deliveredSeconds = first->dateForKey(*"delivered"_s)->timeIntervalSince1970();
    EXPECT_GT(deliveredSeconds, 4102444800.0 - 86400);
    EXPECT_LT(deliveredSeconds, 4102444800.0 + 86400);
    EXPECT_EQ(textOfValue(second->primaryKey().get()), "2");

    // The file holds the stored forms.
    auto stored = rowsInFile(*file, "SELECT NAME, PRICE, STOCK, DELIVERED, CHANGED FROM TEST_ARTICLE WHERE ID = 1");
    ASSERT_EQ(stored.size(), 1u);
    // Text is stored in escaped form: the apostrophe as #39;, the double quote as #34; and the
    // sharp s as #DF;.
    EXPECT_EQ(stored[0][0], "O#39;Brien#39;s #34;Gute#34; Stra#DF;e");
    // The expected price comes from the channel's own conversion, so the check does not depend on
    // how decimals are written.
    EXPECT_EQ(stored[0][1], textOfValue(channel->writeValue(price.get(), *article->attributeNamed(*"price"_s)).get()));
    EXPECT_EQ(stored[0][2], "5000000000");
    // A date is stored as whole seconds since 1970, here those of the local midnight found above.
    EXPECT_EQ(stored[0][3], std::to_string(static_cast<long long>(deliveredSeconds)));
    EXPECT_EQ(stored[0][4], "1700000000");

    // Fetched by its text, the row reads back as it was written.
    auto rows = fetch("Test_Article", equals("name", name));
    // The qualifier holds the plain text while the file holds the escaped one, so a match shows
    // that the condition is converted like the value.
    ASSERT_EQ(rows->count(), 1u);
    auto* row = as<Dictionary>(rows->objectAtIndex(0));
    EXPECT_TRUE(::isEqual(row->objectForKey("name"), name.get())) << textOfValue(row->objectForKey("name"));
    EXPECT_TRUE(::isEqual(row->objectForKey("price"), price.get())) << textOfValue(row->objectForKey("price"));
    EXPECT_EQ(as<Number>(row->objectForKey("stock"))->longLongValue(), 5000000000LL);
    EXPECT_EQ(as<Date>(row->objectForKey("delivered"))->timeIntervalSince1970(), deliveredSeconds);
    EXPECT_EQ(as<Date>(row->objectForKey("changed"))->timeIntervalSince1970(), 1700000000.0);
    EXPECT_TRUE(::isEqual(row->objectForKey("picture"), picture.get()));
    EXPECT_EQ(textOfValue(row->objectForKey("note")), "two\nlines");
    EXPECT_EQ(as<Number>(row->objectForKey("weight"))->doubleValue(), 2.5);
    EXPECT_TRUE(Null::isNull(as<Dictionary>(fetch("Test_Article", equals("id", Number::numberWithInt(2)))->objectAtIndex(0))->objectForKey("code")));

    // Updated through its own qualifier.
    auto newPrice = DecimalNumber::decimalNumberWithString(*"99.90"_s);
    first->takeValueForKey(newPrice.get(), text("price").get());
    first->takeValueForKey(text("Caf\xC3\xA9 \"Sch\xC3\xB6n\"").get(), text("name").get());
    // The row holds price and name alone, so the statement leaves the other columns untouched, as
    // the stock shows afterwards. The qualifier built from the object limits it to the row with ID
    // 1.
    auto update = channel->updateStatementForRow(
        channel->convertRowToExternal(*rowOf(*first, {"price", "name"}), *article, first.get()).get(), qualifierForObject(*article, first.get()).get(),
        article.get());
    execute(*update);
    ASSERT_TRUE(channel->commit());
    auto updatedRows = fetch("Test_Article", equals("id", Number::numberWithInt(1)));
    auto* updated = as<Dictionary>(updatedRows->objectAtIndex(0));
    EXPECT_TRUE(::isEqual(updated->objectForKey("price"), newPrice.get())) << textOfValue(updated->objectForKey("price"));
    EXPECT_EQ(textOfValue(updated->objectForKey("name")), "Caf\xC3\xA9 \"Sch\xC3\xB6n\"");
    EXPECT_EQ(as<Number>(updated->objectForKey("stock"))->longLongValue(), 5000000000LL) << "other columns stay";

    // Deleted.
    channel->executeExpressions(*channel->deleteStatementsWithQualifier(qualifierForObject(*article, second.get()).get(), article.get()));
    ASSERT_TRUE(channel->commit());
    EXPECT_EQ(fetch("Test_Article", nullptr)->count(), 1u);
    EXPECT_EQ(rowsInFile(*file, "SELECT ID FROM TEST_ARTICLE"), (std::vector<std::vector<std::string>> {{"1"}}));
    // One notification for each of the three commits: insert, update and delete.
    EXPECT_EQ(notifications.names, (std::vector<std::string>(3, OVTransactionDidCommit.utf8())));
}

// The condition on the class ids holds for most rows of a table its classes share: SQLite finds
// the rows through the index of the fetch's own condition, even where it would otherwise take the
// index of the class-like column (the newer one on a tie).
TEST_F(EndToEndTest, TheClassIdConditionLeavesTheIndexToTheFetchsOwnCondition)
{
    // Both articles share the name, so a condition on the name fits both rows while the code picks
    // out one of them.
    insertArticle({{"name", "plain"_s}, {"code", "A-1"_s}});
    insertArticle({{"name", "plain"_s}, {"code", "A-2"_s}});
    ASSERT_TRUE(channel->commit());
    // The indexes are created over a second connection. The rows are committed first, since an
    // open write transaction on the channel would lock this connection out. ARTICLE_NAME is
    // created last to be the newer of the two.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file->utf8().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE INDEX ARTICLE_CODE ON TEST_ARTICLE (CODE); CREATE INDEX ARTICLE_NAME ON TEST_ARTICLE (NAME);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Article").get(), equals("code", "A-2"_s), nullptr);
    // The name plays the part of the class-like column here, since the articles have no column of
    // that kind to share.
    specification->setClassIdQualifier(OVInQualifier::qualifierWithKey(*text("name"), Array::withObjects({"plain"_s})));
    auto select = channel->selectStatementForFetchSpecification(*specification, *article);
    // Explains the very statement the channel would run. A single plan row means one search of one
    // table, and its last column is the text that names the index used.
    const auto plan = rowsInFile(*file, ("EXPLAIN QUERY PLAN " + select->statement()->utf8()).c_str());
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].back().find("INDEX ARTICLE_CODE"), std::string::npos) << plan[0].back();
    Ref<String> message;
    auto rows = channel->fetchRowDictionariesWithSQLExpression(*select, &message);
    ASSERT_TRUE(rows) << textOfValue(message.get());
    ASSERT_EQ(rows->count(), 1u);
    EXPECT_EQ(textOfValue(as<Dictionary>(rows->firstObject())->objectForKey("code")), "A-2");
}

TEST_F(EndToEndTest, RootSetsAPasswordThatTheNextLogOnNeeds)
{
    auto users = fetch("_User_", equals("username", "ROOT"_s));
    ASSERT_EQ(users->count(), 1u);
    auto root = context->createObjectForEntity(model->entityNamed(*"_User_"_s).get());
    context->insertObject(*root);
    // Copies the fetched user into an object of the context, turning Null back into a null
    // pointer, so that the user exists there when the password is set.
    for (const auto& [key, value] : *as<Dictionary>(users->objectAtIndex(0)))
        root->takeValueForKey(Null::isNull(value.get()) ? nullptr : value.get(), as<String>(key.get()));

    channel->setPassword(*"geheim"_s, *"root"_s, *context);
    // Setting the password changes the object in the context; the test writes the row itself, with
    // the password as its single column.
    auto row = channel->convertRowToExternal(*rowOf(*root, {"password"}), *model->entityNamed(*"_User_"_s), root.get());
    execute(*channel->updateStatementForRow(row.get(), equals("username", "ROOT"_s).get(), model->entityNamed(*"_User_"_s).get()));
    ASSERT_TRUE(channel->commit());
    // The file holds the digest and not the password. The digest is computed from the password and
    // the user name in capitals, though the password was set for "root".
    EXPECT_EQ(rowsInFile(*file, "SELECT PASSWORD FROM META_USERS")[0][0], textOfValue(channel->digestedPassword(text("geheim").get(), text("ROOT").get()).get()));

    // Two of the log-ons below are meant to fail. Raising is switched off so that they return
    // false instead of throwing, and the collected errors are cleared before it is switched on
    // again for later tests.
    SRErrorManager::setRaiseImmediately(false);
    EXPECT_TRUE(openChannel(*file, "root", "geheim")->acceptsLogOnPassword());
    EXPECT_FALSE(openChannel(*file, "root", "")->acceptsLogOnPassword()) << "a stored digest is always compared";
    // Unlike the user name, the password is compared with regard to case.
    EXPECT_FALSE(openChannel(*file, "root", "GEHEIM")->acceptsLogOnPassword());
    SRErrorManager::clear();
    SRErrorManager::setRaiseImmediately(true);
}
