/*
 * Compares a model with a described catalogue and checks the text of the SQL statements that would
 * bring the schema in line. No server takes part: the fixture writes table descriptions as text,
 * describe() hands them to a CatalogChannel as its answers, and the expression under test reads
 * them from there. A test changes either the model or the table texts; after a change to the texts
 * it has to call describe() again, as the channel keeps the earlier answers. Expected statements
 * are compared whole and mostly in order, so spelling, quoting and sequence all count.
 */
#include "OVFrontBaseBundle/tests/FrontBaseDialectTestSupport.h"

#include "Baserik/tests/LogCapture.h"

#include <algorithm>

namespace {

using Texts = std::vector<std::string>;

// "EXTRACT TABLE" answers as the server gives them.
std::string columnText(const char* name, const char* type, int width = 0, int scale = 0)
{
    // columnText("NAME", "VARCHAR", 40) gives {NAME = NAME; DATATYPE = "VARCHAR"; WIDTH = 40;
    // SCALE = 0;}.
    return std::string("{NAME = ") + name + "; DATATYPE = \"" + type + "\"; WIDTH = " + std::to_string(width) + "; SCALE = " + std::to_string(scale) + ";}";
}

// The column name is quoted within a text that is itself quoted, so its quotes carry backslashes:
// for ID the condition reads "\"ID\" IS NOT NULL".
std::string notNullCheck(const char* name, const char* column)
{
    return std::string("{NAME = ") + name + "; COND = \"\\\"" + column + "\\\" IS NOT NULL\";}";
}

// One table's answer in parts that a test can change singly. Columns and checks are lists of
// entries; the other parts are inserted as they stand, so several entries need their commas
// written out.
struct TableText {
    std::vector<std::string> columns;
    std::vector<std::string> checks;
    // Both tables start with a primary key of this name on ID. A table without one is described by
    // "{}", because this part is a single entry and not a list in parentheses.
    std::string primaryKey = "{NAME = PK_ID; COLUMNS = (ID);}";
    std::string foreignKeys;
    std::string uniques;
    std::string indexes;

    std::string text() const
    {
        auto joined = [](const std::vector<std::string>& items) {
            std::string list;
            // A separator goes before each entry but the first, so an empty list becomes "()".
            for (const auto& item : items)
                list += (list.empty() ? "" : ", ") + item;
            return list;
        };
        return "{COLUMNS = (" + joined(columns) + "); CHECK = (" + joined(checks) + "); \"PRIMARY KEY\" = " + primaryKey + "; \"FOREIGN KEY\" = ("
            + foreignKeys + "); UNIQUE = (" + uniques + "); INDEXES = (" + indexes + ");}";
    }
};

// The model of customers and their orders, and a catalogue that holds exactly its tables: the
// schema ROOT as the statements of a first synchronisation leave it.
class SchemaSynchronizationTest : public ::testing::Test, protected CustomersAndOrders {
protected:
    // Describes a catalogue that agrees with the model, so that each test adds just the difference
    // it is about.
    void SetUp() override
    {
        loadFrontBaseAdaptor();
        order->addExplicitIndexAttributes(textArray({"kunde_id"}).get());

        customerTable.columns = {columnText("ID", "INTEGER"), columnText("NAME", "VARCHAR", 40), columnText("NOTE", "VARCHAR", 60),
            columnText("BALANCE", "NUMERIC", 10, 2)};
        customerTable.checks = {notNullCheck("C_ID", "ID"), notNullCheck("C_NAME", "NAME")};
        // INT here and INTEGER for the other columns: the model has INTEGER for both, and the two
        // names must count as the same type, or a schema in line with the model would get a
        // statement.
        orderTable.columns = {columnText("ID", "INT"), columnText("KUNDE_ID", "INTEGER")};
        orderTable.checks = {notNullCheck("O_ID", "ID")};
        orderTable.foreignKeys = "{NAME = FK_CUSTOMER; COLUMNS = (KUNDE_ID);}";
        // IX_CUSTOMER answers the explicit index set on the order above. IX_ID belongs to the
        // primary key and is marked with that type.
        orderTable.indexes = "{NAME = IX_CUSTOMER; TYPE = EXPLICIT; COLUMNS = (KUNDE_ID);}, {NAME = IX_ID; TYPE = PRIMARY; COLUMNS = (ID);}";
        describe();
    }

    // The catalogue after changes to the table texts.
    void describe(const std::string& tables = "CUSTOMER, ORDERS", const std::string& views = "")
    {
        // Cleared first, so that nothing of an earlier description remains beside the new one.
        channel->answers.clear();
        channel->schemas.clear();
        channel->describeSchema("ROOT", tables, views);
        // Both tables are described even if the list of the schema leaves them out. The list
        // decides whether a table exists.
        channel->describeTable("CUSTOMER", customerTable.text());
        channel->describeTable("ORDERS", orderTable.text());
    }

    // A null schema stands for the session's own schema, which the channel supplies.
    Texts schemaStatements(bool allowDestruction = false, const char* schema = "ROOT")
    {
        return statementTexts(frontBaseExpression()->statementsToUpdateSchema(schema ? text(schema).get() : nullptr, *model, channel.get(),
            allowDestruction, false).get());
    }
    // Statements that add what the catalogue lacks; constraintDrops() gives those that remove what
    // the model does not have.
    Texts constraintStatements() { return statementTexts(frontBaseExpression()->statementsToUpdateConstraintsForModel(*model, channel.get()).get()); }
    Texts constraintDrops() { return statementTexts(frontBaseExpression()->statementsToDestroyConstraintsForModel(*model, channel.get()).get()); }

    Ref<CatalogChannel> channel = make<CatalogChannel>();
    TableText customerTable;
    TableText orderTable;
    LogCapture log;
};

} // namespace

TEST_F(SchemaSynchronizationTest, AnEmptySchemaGetsEveryTable)
{
    // The schema exists but lists no table, which is different from a schema that cannot be read.
    describe("");
    EXPECT_EQ(schemaStatements(),
        (Texts {"CREATE TABLE \"CUSTOMER\" (\"ID\" INTEGER NOT NULL, \"NAME\" VARCHAR(40) NOT NULL, \"NOTE\" VARCHAR(60), \"BALANCE\" NUMERIC(10,2))",
            "GRANT ALL PRIVILEGES ON \"CUSTOMER\" TO PUBLIC", "CREATE TABLE \"ORDERS\" (\"ID\" INTEGER NOT NULL, \"KUNDE_ID\" INTEGER)",
            "GRANT ALL PRIVILEGES ON \"ORDERS\" TO PUBLIC"}));
    EXPECT_EQ(constraintStatements(), Texts {}) << "tables that are not there yet get their constraints with the next run";
}

TEST_F(SchemaSynchronizationTest, ASchemaInLineWithTheModelNeedsNoStatement)
{
    EXPECT_EQ(schemaStatements(), Texts {});
    // Permission to destroy alone must not cause a statement when nothing is superfluous.
    EXPECT_EQ(schemaStatements(true), Texts {});
    EXPECT_EQ(constraintStatements(), Texts {});
    EXPECT_EQ(constraintDrops(), Texts {});
    EXPECT_EQ(statementTexts(frontBaseExpression()->statementsToUpdateSchema(nullptr, *model, channel.get(), false, false).get()), Texts {})
        << "the session's schema";
}

TEST_F(SchemaSynchronizationTest, NotNullChecksFollowTheAttributes)
{
    // Only the model changes in this test, so the catalogue needs no new description.
    note->setAllowsNull(false);
    EXPECT_EQ(schemaStatements(), (Texts {"ALTER TABLE \"CUSTOMER\" ADD CHECK(\"NOTE\" IS NOT NULL);"}));
    // Puts the first change back, so the next statement is due to NAME alone. Its check C_NAME is
    // in the catalogue while the attribute now allows null.
    note->setAllowsNull(true);
    name->setAllowsNull(true);
    EXPECT_EQ(schemaStatements(), (Texts {"ALTER TABLE \"CUSTOMER\" DROP CONSTRAINT \"C_NAME\" CASCADE;"}));
    EXPECT_TRUE(log.contains(" drop superfluous NOT NULL constraint C_NAME on column NAME"));
}

TEST_F(SchemaSynchronizationTest, ColumnTypesChangeWhereTypeWidthPrecisionOrScaleDiffer)
{
    name->setWidth(60);
    EXPECT_EQ(schemaStatements(), (Texts {"ALTER COLUMN \"CUSTOMER\".\"NAME\" TO VARCHAR(60);"}));
    // Each change is undone before the next one, so a single statement is expected each time.
    name->setWidth(40);
    balance->setScale(3);
    EXPECT_EQ(schemaStatements(), (Texts {"ALTER COLUMN \"CUSTOMER\".\"BALANCE\" TO NUMERIC(10,3);"}));
    balance->setScale(2);
    // The width stays at 60, so the type alone makes the difference.
    note->setExternalType(text("CHAR").get());
    EXPECT_EQ(schemaStatements(), (Texts {"ALTER COLUMN \"CUSTOMER\".\"NOTE\" TO CHAR(60);"}));
    EXPECT_TRUE(log.contains("DATATYPE VARCHAR externalType CHAR"));
}

TEST_F(SchemaSynchronizationTest, MissingColumnsAreAddedAndColumnNamesMatchWhateverTheirCase)
{
    // The lower-case name must still match the model's NAME; otherwise a second column would be
    // added.
    customerTable.columns[1] = columnText("name", "VARCHAR", 40);
    // Entry 2 is NOTE, the column that the model then misses.
    customerTable.columns.erase(customerTable.columns.begin() + 2);
    describe();
    // The privileges are granted again after a column was added.
    EXPECT_EQ(schemaStatements(),
        (Texts {"ALTER TABLE \"CUSTOMER\" ADD COLUMN \"NOTE\" VARCHAR(60);", "GRANT ALL PRIVILEGES ON \"CUSTOMER\" TO PUBLIC"}));
}

TEST_F(SchemaSynchronizationTest, OnlyDestructionDropsWhatTheModelDoesNotKnow)
{
    customerTable.columns.push_back(columnText("FAX", "VARCHAR", 30));
    // ARCHIVE is listed without a table description of its own; being unknown to the model is
    // enough for its removal.
    describe("CUSTOMER, ORDERS, ARCHIVE", "V_OLD");
    EXPECT_EQ(schemaStatements(false), Texts {});
    // Views go first, then columns of the tables that stay, and last the tables that the model
    // does not know.
    EXPECT_EQ(schemaStatements(true), (Texts {"DROP VIEW \"V_OLD\" CASCADE", "ALTER TABLE \"CUSTOMER\" DROP COLUMN \"FAX\" CASCADE",
                                          "DROP TABLE \"ARCHIVE\" CASCADE"}));
}

TEST_F(SchemaSynchronizationTest, ViewsOfTheModelAreCreatedOnceAndAgainAfterDestruction)
{
    auto view = entityNamed("CustomerView");
    view->setExternalName(text("V_CUSTOMER").get());
    view->setIsViewEntity(true);
    // The view's statement is built from this information: tableName gives the table to select
    // from, and the identifier on the attribute gives the selected column.
    view->setUserInfo(Dictionary::withEntries({{"tableName"_s, "CUSTOMER"_s}, {"kind"_s, "view"_s}}));
    addAttribute(*view, frontBaseAttribute("name", "VARCHAR", 40))->setUserInfo(Dictionary::withEntries({{"identifier"_s, "NAME"_s}}));
    model->add(view.get());
    const std::string create = "CREATE VIEW \"V_CUSTOMER\" (\"NAME\") AS SELECT \"NAME\" FROM \"CUSTOMER\"";
    EXPECT_EQ(schemaStatements(), (Texts {create, "GRANT ALL PRIVILEGES ON \"V_CUSTOMER\" TO PUBLIC"}));
    describe("CUSTOMER, ORDERS", "V_CUSTOMER");
    EXPECT_EQ(schemaStatements(), Texts {});
    // With destruction allowed even a view the model knows is dropped and made anew, and its
    // privileges have to be granted again.
    EXPECT_EQ(schemaStatements(true), (Texts {"DROP VIEW \"V_CUSTOMER\" CASCADE", create, "GRANT ALL PRIVILEGES ON \"V_CUSTOMER\" TO PUBLIC"}));
}

// The result here is null and not an empty list. An empty list says that the schema is in line, so
// a caller can tell the two apart.
TEST_F(SchemaSynchronizationTest, AnUnreadableSchemaGivesNoStatements)
{
    EXPECT_FALSE(frontBaseExpression()->statementsToUpdateSchema(text("SHOP").get(), *model, channel.get(), false, false)) << "unknown schema";
    channel->schema.clear();
    EXPECT_FALSE(frontBaseExpression()->statementsToUpdateSchema(nullptr, *model, channel.get(), false, false)) << "no session schema";
    EXPECT_FALSE(frontBaseExpression()->statementsToUpdateConstraintsForModel(*model, channel.get()));
    // Gives the session its schema back, so that the damaged answer is the only reason left for
    // the failure.
    channel->schema = "ROOT";
    // The answer breaks off within the list of tables, without its closing signs.
    channel->answers["EXTRACT SCHEMA \"ROOT\""] = "{TABLES = (CUSTOMER";
    EXPECT_FALSE(frontBaseExpression()->statementsToUpdateSchema(text("ROOT").get(), *model, channel.get(), false, false)) << "damaged answer";
}

TEST_F(SchemaSynchronizationTest, ATableThatCannotBeExtractedIsCreated)
{
    // The schema still lists ORDERS, but the answer for the table itself is gone.
    channel->answers.erase("EXTRACT TABLE \"ORDERS\"");
    auto statements = schemaStatements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0], "CREATE TABLE \"ORDERS\" (\"ID\" INTEGER NOT NULL, \"KUNDE_ID\" INTEGER)");
    EXPECT_EQ(constraintStatements(), Texts {}) << "and its constraints are left alone";
    EXPECT_TRUE(log.contains("executeSQL failed"));
}

TEST_F(SchemaSynchronizationTest, MissingConstraintsComeWithPrimaryKeysFirst)
{
    // Takes the primary key, the foreign key and the index on KUNDE_ID alone from ORDERS. The
    // remaining index covers KUNDE_ID together with ID and does not count as the one the model
    // asks for, so CREATE INDEX is still expected.
    orderTable.primaryKey = "{}";
    orderTable.foreignKeys = "";
    orderTable.indexes = "{NAME = IX_TWO; TYPE = EXPLICIT; COLUMNS = (KUNDE_ID, ID);}";
    describe();
    // The primary key comes before the foreign key, since a foreign key can only refer to columns
    // that already have a key.
    EXPECT_EQ(constraintStatements(), (Texts {"ALTER TABLE \"ORDERS\" ADD PRIMARY KEY (\"ID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
                                          "ALTER TABLE \"ORDERS\" SET INDEX PRESERVE TIME;",
                                          "ALTER TABLE \"ORDERS\" ADD FOREIGN KEY (\"Kunde_Id\") REFERENCES \"CUSTOMER\" (\"Id\") DEFERRABLE INITIALLY DEFERRED;",
                                          "CREATE INDEX ON \"ORDERS\" (\"KUNDE_ID\");"}));
}

TEST_F(SchemaSynchronizationTest, ConstraintsTheModelNoLongerHasAreDroppedOnce)
{
    // Three constraints the model does not have: a foreign key on AGENT_ID, a unique constraint on
    // ID and a primary key on KUNDE_ID instead of ID. FK_CUSTOMER matches the order's relationship
    // and has to stay in the first run.
    orderTable.foreignKeys = "{NAME = FK_CUSTOMER; COLUMNS = (KUNDE_ID);}, {NAME = FK_AGENT; COLUMNS = (AGENT_ID);}";
    orderTable.uniques = "{NAME = UQ_ID; COLUMNS = (ID);}";
    orderTable.primaryKey = "{NAME = PK_WRONG; COLUMNS = (KUNDE_ID);}";
    describe();
    auto drops = constraintDrops();
    // Sorted because the order of the drops is not part of the expectation.
    std::sort(drops.begin(), drops.end());
    EXPECT_EQ(drops, (Texts {"ALTER TABLE \"ORDERS\" DROP CONSTRAINT \"FK_AGENT\" CASCADE;", "ALTER TABLE \"ORDERS\" DROP CONSTRAINT \"PK_WRONG\" CASCADE;",
                         "ALTER TABLE \"ORDERS\" DROP CONSTRAINT \"UQ_ID\" CASCADE;"}));
    // The list of columns may be logged on one line or spread over several; both forms are
    // accepted.
    EXPECT_TRUE(log.contains("Order should not have FK_AGENT (AGENT_ID)") || log.contains("Order should not have FK_AGENT (\n    AGENT_ID\n)"));

    // A second entity on the table rejects the same constraints, and the order's foreign key too.
    model->add(frontBaseEntity("OrderTwin", "ORDERS").get());
    auto twice = constraintDrops();
    std::sort(twice.begin(), twice.end());
    // Two entities reject the same constraints, yet each drop appears once; a second drop of the
    // same constraint would fail on the server.
    EXPECT_EQ(twice, (Texts {"ALTER TABLE \"ORDERS\" DROP CONSTRAINT \"FK_AGENT\" CASCADE;", "ALTER TABLE \"ORDERS\" DROP CONSTRAINT \"FK_CUSTOMER\" CASCADE;",
                         "ALTER TABLE \"ORDERS\" DROP CONSTRAINT \"PK_WRONG\" CASCADE;", "ALTER TABLE \"ORDERS\" DROP CONSTRAINT \"UQ_ID\" CASCADE;"}));
}

TEST_F(SchemaSynchronizationTest, IndexRemovalDropsEveryIndexAndConstraintThenThePrimaryKeys)
{
    orderTable.uniques = "{NAME = UQ_ID; COLUMNS = (ID);}";
    describe();
    // Foreign keys are dropped before the primary keys they may depend on. IX_ID gets no DROP
    // INDEX, as it belongs to a primary key and goes with that constraint. Both tables call their
    // key PK_ID, so the table name tells the two statements apart.
    EXPECT_EQ(statementTexts(frontBaseExpression()->perform(Selector("statementsToRemoveAllIndexesForModel:databaseChannel:"), {model, channel.get()}).get()),
        (Texts {"DROP INDEX \"ROOT\".\"IX_CUSTOMER\";", "ALTER TABLE \"ROOT\".\"ORDERS\" DROP CONSTRAINT \"ROOT\".\"UQ_ID\" CASCADE;",
            "ALTER TABLE \"ROOT\".\"ORDERS\" DROP CONSTRAINT \"ROOT\".\"FK_CUSTOMER\" CASCADE;",
            "ALTER TABLE \"ROOT\".\"CUSTOMER\" DROP CONSTRAINT \"ROOT\".\"PK_ID\" CASCADE;",
            "ALTER TABLE \"ROOT\".\"ORDERS\" DROP CONSTRAINT \"ROOT\".\"PK_ID\" CASCADE;"}));
}

TEST_F(SchemaSynchronizationTest, EverythingTheSchemaHoldsCanBeDroppedOrEmptied)
{
    describe("CUSTOMER, ORDERS", "V_OLD");
    auto expression = frontBaseExpression();
    // The view goes before the tables.
    EXPECT_EQ(performedStatements(*expression, "statementsToDropAllTablesFromSchema:databaseChannel:", {text("ROOT"), channel}),
        (Texts {"DROP VIEW \"ROOT\".\"V_OLD\" CASCADE;", "DROP TABLE \"ROOT\".\"CUSTOMER\" CASCADE;", "DROP TABLE \"ROOT\".\"ORDERS\" CASCADE;"}));
    // The lower-case name still finds the schema ROOT and appears in the statements as it was
    // given. V_OLD gets no DELETE, since only tables hold data.
    EXPECT_EQ(performedStatements(*expression, "statementsToRemoveDataFromSchema:databaseChannel:", {text("root"), channel}),
        (Texts {"DELETE FROM \"root\".\"CUSTOMER\";", "DELETE FROM \"root\".\"ORDERS\";"}));
    // An unknown schema gives null and not an empty list of statements.
    EXPECT_FALSE(expression->perform(Selector("statementsToRemoveDataFromSchema:databaseChannel:"), {text("SHOP"), channel}));
}
