/*
 * Checks which tables and indexes the channel makes in a new database file, by comparing them with
 * what SQLite lists in sqlite_master. Each test that looks at the file builds a model, lets the
 * channel secure or update the schema for it, and reads the result over a separate connection, so
 * only committed work counts. The schema confirmation is shared through OVDatabaseChannel, not
 * held by the fixture, so a test that sets one must clear it before it ends.
 */
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Entavo/Model/OVJoin.h"
#include "Entavo/tests/InMemoryEditingContext.h"

#include <algorithm>

namespace {

// The type is pasted into the SQL as it is, so pass only plain words such as "table" or "index".
// SQLite's default order compares bytes, as std::sort does for std::string, so callers can compare
// the result with a sorted list directly.
std::vector<std::string> namesInFile(const String& file, const char* type)
{
    std::vector<std::string> names;
    for (const auto& row : rowsInFile(file, (std::string("SELECT NAME FROM sqlite_master WHERE TYPE = '") + type + "' ORDER BY 1").c_str()))
        names.push_back(row[0]);
    return names;
}

class SchemaTest : public SQLiteFileTest {
protected:
    SchemaTest() : SQLiteFileTest("Fresh.sqlite") {}

    // The context lasts for this one call and is shut down whatever the answer, so a test can
    // secure the same model repeatedly.
    bool secure(OVModel& model)
    {
        auto context = make<InMemoryEditingContext>(&model);
        bool secured = channel->secureExistenceOfMetaTablesWithEditingContext(*context);
        context->shutdown();
        return secured;
    }

    LogCapture log;
};

} // namespace

TEST_F(SchemaTest, AFreshDatabaseGetsTheObjectStoresTablesAndIndexes)
{
    auto model = OVModel::createObjectStoreModel();
    ASSERT_TRUE(model);
    channel->customizeModel(*model);
    ASSERT_TRUE(secure(*model));
    // The expected names come from the model after customizeModel. Since sqlite_master lists a
    // table once, the comparison also fails if two entities share an external name.
    std::vector<std::string> expected;
    for (const auto& entity : model->entities())
        expected.push_back(descriptionOf(entity->externalName().get())->utf8());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesInFile(*file, "table"), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), "META_USERS"), expected.end());
    auto indexes = namesInFile(*file, "index");
    for (const char* index : {"TXCLASS_identification", "TXCLASS_name", "TXOBJECT_creation", "TXPROPERTY_identification"})
        EXPECT_NE(std::find(indexes.begin(), indexes.end(), index), indexes.end()) << index;
    EXPECT_FALSE(channel->hasTransaction()) << "the tables are committed";

    channel->createUser(*"ROOT"_s);
    EXPECT_EQ(rowsInFile(*file, "SELECT USER_NAME FROM META_USERS"), (std::vector<std::vector<std::string>> {{"ROOT"}}));
}

TEST_F(SchemaTest, ASecondPassFindsNothingToDo)
{
    auto model = articleModel();
    ASSERT_TRUE(secure(*model));
    // The confirmation answers yes, so a true result alone would not show that there was nothing
    // to do; an empty list does.
    std::vector<std::string> asked;
    OVDatabaseChannel::setSchemaConfirmation([&asked](const String&, const String&, const String& file) {
        asked.push_back(file.utf8());
        return true;
    });
    EXPECT_TRUE(channel->updateSchemaForModel(*model, false));
    // The confirmation refers to the local list and must not outlive it.
    OVDatabaseChannel::setSchemaConfirmation(nullptr);
    EXPECT_TRUE(asked.empty()) << "no statements, no question";
    ASSERT_TRUE(secure(*model));
}

TEST_F(SchemaTest, TablesAreCreatedWithTypedQuotedColumnsAndTheKeyAsRowId)
{
    auto model = articleModel();
    ASSERT_TRUE(secure(*model));
    // SQLite keeps the text of the CREATE TABLE statement, so this one comparison fixes column
    // order, quoting and types. INTEGER PRIMARY KEY makes ID another name for the row id, and TEXT
    // keeps the digits of a price exact.
    EXPECT_EQ(rowsInFile(*file, "SELECT sql FROM sqlite_master WHERE name = 'TEST_ARTICLE'"),
        (std::vector<std::vector<std::string>> {{"CREATE TABLE \"TEST_ARTICLE\" (\"ID\" INTEGER PRIMARY KEY, \"NAME\" TEXT, \"CODE\" TEXT, "
                                                 "\"NOTE\" TEXT, \"PRICE\" TEXT, \"STOCK\" INTEGER, \"WEIGHT\" REAL, \"DELIVERED\" INTEGER, "
                                                 "\"CHANGED\" INTEGER, \"PICTURE\" BLOB)"}}));
}

TEST_F(SchemaTest, NamesThatAreKeywordsStillWork)
{
    auto model = make<OVModel>();
    auto order = tableEntity(*model, "Order", "ORDER");
    typedAttribute(*order, "group", "String");
    order->addExplicitIndexAttributes(Array::withObjects({"group"_s}).get());
    auto line = tableEntity(*model, "Line", "SELECT");
    typedAttribute(*line, "order", "Integer");
    auto toOrder = make<OVRelationship>();
    toOrder->setName(text("toOrder").get());
    // The join adds no index of its own: the list below holds just the explicit ORDER_group.
    toOrder->addJoin(OVJoin::joinWithSourceAttribute(line->attributeNamed(*"order"_s).get(), order->attributeNamed(*"id"_s).get()).get());
    line->addRelationship(toOrder.get());
    ASSERT_TRUE(secure(*model)) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_EQ(namesInFile(*file, "table"), (std::vector<std::string> {"ORDER", "SELECT"}));
    EXPECT_EQ(namesInFile(*file, "index"), (std::vector<std::string> {"ORDER_group"}));
    ASSERT_TRUE(secure(*model)) << "the index is found again by its name";
    EXPECT_EQ(namesInFile(*file, "index"), (std::vector<std::string> {"ORDER_group"}));
}

TEST_F(SchemaTest, BaseTypesWithoutColumnTypeAreReported)
{
    auto model = make<OVModel>();
    auto odd = tableEntity(*model, "Odd", "ODD");
    auto count = typedAttribute(*odd, "count", "Long");
    auto expression = OVSQLExpression::expressionOfClass(*Class::named("OVSQLiteSQLExpression"), odd.get());
    EXPECT_FALSE(expression->columnTypeStringForAttribute(*count));
    EXPECT_TRUE(log.contains("Warning: baseType 0 not yet supported (Long)!"));
}

// A name SQLite cannot take (a column name with a double quote) fails the schema update with the
// reason: no success is reported for a table that was not made.
TEST_F(SchemaTest, ANameThatCannotBeQuotedFailsTheSchemaUpdate)
{
    auto model = articleModel();
    typedAttribute(*model->entityNamed(*"Test_Article"_s), "quoted", "String", "QUO\"TED");
    // Agreeing to everything makes sure that the false result comes from the bad name and not from
    // a refusal.
    OVDatabaseChannel::setSchemaConfirmation([](const String&, const String&, const String&) { return true; });
    EXPECT_FALSE(channel->updateSchemaForModel(*model, false));
    EXPECT_FALSE(secure(*model));
    OVDatabaseChannel::setSchemaConfirmation(nullptr);
    EXPECT_TRUE(log.contains("The column name \"QUO\"TED\" cannot be used in SQL: it contains a double quote."));
    // Not even the users table is there, although its own names are fine: one bad name stops the
    // whole update.
    EXPECT_EQ(namesInFile(*file, "table"), std::vector<std::string> {});
}
