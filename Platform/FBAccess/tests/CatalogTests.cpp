/*
 * Each test defines tables in a fresh database of its own, commits them, and checks what the
 * EXTRACT statements then say about them. The answer comes back as property-list text in a
 * record's message, is parsed into a dictionary, and its entries are compared as text. Steps
 * within a test build on each other, since later statements alter or query what earlier ones
 * committed.
 */
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/PropertyLists/PropertyList.h"
#include "Platform/FBAccess/tests/FBAccessTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A missing message is recorded as a failure and answered with null rather than ending the test
// here, so callers assert the result before they read from it.
Ref<Dictionary> extracted(FBDatabaseConnection& connection, const std::string& statement)
{
    auto record = run(connection, statement);
    EXPECT_TRUE(record->message()) << statement;
    return record->message() ? as<Dictionary>(PropertyList::propertyListFromString(*record->message())) : nullptr;
}

// An absent key becomes "(none)", so a missing entry shows up as a readable mismatch instead of a
// null dereference.
std::string textAt(const Dictionary& dictionary, const char* key)
{
    auto* value = dictionary.objectForKey(key);
    return value ? value->description()->utf8() : "(none)";
}

TEST(FBCatalog, ExtractAnswersTheSchemaAndTablesAsTheSynchronisationReadsThem)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("catalog");
    ASSERT_TRUE(connection);
    runEach(*connection, {"CREATE TABLE \"ROOT\".\"CUSTOMER\" (\"ID\" INTEGER NOT NULL, \"NAME\" VARCHAR(40), \"BALANCE\" NUMERIC(10,2), "
                          "\"NOTE\" CLOB, \"FLAGS\" BIT(8));",
                             "ALTER TABLE \"ROOT\".\"CUSTOMER\" ADD CONSTRAINT PK_CUSTOMER PRIMARY KEY (\"ID\");",
                             "ALTER TABLE \"ROOT\".\"CUSTOMER\" ADD CHECK(\"NAME\" IS NOT NULL);",
                             "ALTER TABLE \"ROOT\".\"CUSTOMER\" ADD UNIQUE (\"NAME\", \"BALANCE\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
                             "CREATE INDEX IX_NAME ON \"ROOT\".\"CUSTOMER\" (\"NAME\");",
                             "CREATE VIEW \"ROOT\".\"RICH\" AS SELECT \"ID\" FROM \"ROOT\".\"CUSTOMER\" WHERE \"BALANCE\" > 1000;", "COMMIT;"});

    auto schema = extracted(*connection, "EXTRACT SCHEMA \"ROOT\"");
    ASSERT_TRUE(schema);
    // Arrays are compared in their description form: parentheses, one element per line, four
    // spaces of indent. Views are listed apart from tables.
    EXPECT_EQ(textAt(*schema, "TABLES"), "(\n    CUSTOMER\n)");
    EXPECT_EQ(textAt(*schema, "VIEWS"), "(\n    RICH\n)");
    EXPECT_TRUE(connection->executeDirectSQL(*utf8Text("EXTRACT SCHEMA \"NOWHERE\""))->errorsFound());
    // Ends the transaction of the refused statement before the next EXTRACT. The tables survive it
    // because they were committed above.
    connection->rollback();

    // Schema and table stand here inside one pair of quotes; further down the table is named
    // without its schema.
    auto table = extracted(*connection, "EXTRACT TABLE \"ROOT.CUSTOMER\"");
    ASSERT_TRUE(table);
    auto* columns = as<Array>(table->objectForKey("COLUMNS"));
    ASSERT_TRUE(columns);
    std::vector<std::string> described;
    for (const auto& column : *columns) {
        auto* entry = static_cast<Dictionary*>(column.get());
        described.push_back(textAt(*entry, "NAME") + " " + textAt(*entry, "DATATYPE") + " " + textAt(*entry, "WIDTH") + " " + textAt(*entry, "SCALE"));
    }
    // Widths are the dialect's, not the server's: VARCHAR(40) is held as 40 * 4 = 160 characters
    // but must answer 40. A type declared without width or scale answers 0 for them.
    EXPECT_EQ(described, (std::vector<std::string> {"ID INTEGER 0 0", "NAME VARCHAR 40 0", "BALANCE NUMERIC 10 2", "NOTE CLOB 0 0", "FLAGS BIT 8 0"}));
    std::string checks = textAt(*table, "CHECK");
    // The nested description escapes double quotes, so the text searched for is \"ID\" with its
    // backslashes. This check stems from the NOT NULL in the column definition, the next one from
    // the added CHECK.
    EXPECT_NE(checks.find("\\\"ID\\\" IS NOT NULL"), std::string::npos) << checks;
    EXPECT_NE(checks.find("\\\"NAME\\\" IS NOT NULL"), std::string::npos) << checks;
    auto* primaryKey = as<Dictionary>(table->objectForKey("PRIMARY KEY"));
    ASSERT_TRUE(primaryKey);
    EXPECT_EQ(textAt(*primaryKey, "NAME"), "PK_CUSTOMER");
    EXPECT_EQ(textAt(*primaryKey, "COLUMNS"), "(\n    ID\n)");
    auto* uniques = as<Array>(table->objectForKey("UNIQUE"));
    ASSERT_TRUE(uniques && uniques->count() == 1);
    // Columns keep the order in which the constraint names them.
    EXPECT_EQ(textAt(*static_cast<Dictionary*>(uniques->firstObject()), "COLUMNS"), "(\n    NAME,\n    BALANCE\n)");
    auto* indexes = as<Array>(table->objectForKey("INDEXES"));
    ASSERT_TRUE(indexes);
    std::vector<std::string> kinds;
    for (const auto& index : *indexes)
        kinds.push_back(textAt(*static_cast<Dictionary*>(index.get()), "NAME") + " " + textAt(*static_cast<Dictionary*>(index.get()), "TYPE"));
    // The pairs are searched for rather than compared as a list, so neither the order nor further
    // indexes matter. The index behind the primary key counts as one, told apart by its type.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "IX_NAME EXPLICIT"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "PK_CUSTOMER PRIMARY"), kinds.end());
    run(*connection, "COMMIT");

    // Constraints are dropped by the names EXTRACT TABLE gives, a NOT NULL among them.
    runEach(*connection, {"ALTER TABLE \"ROOT\".\"CUSTOMER\" DROP CONSTRAINT \"ROOT\".\"PK_CUSTOMER\" CASCADE", "COMMIT"});
    // The NOT NULL of ID is kept as a check named by the prefix "$NN_" and the column's name,
    // hence "$NN_ID".
    runEach(*connection, {"ALTER TABLE \"ROOT\".\"CUSTOMER\" DROP CONSTRAINT \"$NN_ID\"", "COMMIT"});
    auto after = extracted(*connection, "EXTRACT TABLE CUSTOMER");
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->objectForKey("PRIMARY KEY"));
    // Holds as well when no check is left at all, because textAt then gives "(none)".
    EXPECT_EQ(textAt(*after, "CHECK").find("\\\"ID\\\" IS NOT NULL"), std::string::npos);
    // The catalogue's names are quoted in mixed case here, yet must still be found.
    EXPECT_EQ(rowsOf(*connection, "SELECT \"SCHEMA_NAME\" FROM \"Information_Schema\".\"Schemata\" WHERE \"SCHEMA_NAME\" = 'ROOT';"),
        (Rows {{"ROOT"}}));
    runEach(*connection, {"CREATE SCHEMA \"META\"", "COMMIT"});
}

TEST(FBCatalog, ColumnsAnswerTheTypesTheyWereDeclaredWith)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("declared");
    ASSERT_TRUE(connection);
    // The unquoted names fold to upper case, which is why "T" and "E" find them below. PRIMARY KEY
    // (A) sits among the columns but must not be taken for one.
    runEach(*connection, {"CREATE TABLE T (A FLOAT, B DOUBLE PRECISION, C DECIMAL(8,3) NOT NULL, D BYTE(4), E CHARACTER VARYING(12), "
                          "PRIMARY KEY (A))",
                             "ALTER TABLE T ADD COLUMN F INT", "ALTER TABLE T ADD G TINYINT DEFAULT 1", "COMMIT"});
    runEach(*connection, {"ALTER COLUMN \"ROOT\".\"T\".\"E\" TO VARCHAR(20)", "COMMIT"});
    auto table = extracted(*connection, "EXTRACT TABLE \"T\"");
    ASSERT_TRUE(table);
    std::vector<std::string> described;
    for (const auto& column : *as<Array>(table->objectForKey("COLUMNS"))) {
        auto* entry = static_cast<Dictionary*>(column.get());
        described.push_back(textAt(*entry, "NAME") + " " + textAt(*entry, "DATATYPE") + " " + textAt(*entry, "WIDTH") + " " + textAt(*entry, "SCALE"));
    }
    // FLOAT and DOUBLE PRECISION are the same type to PostgreSQL, and BYTE(4) is kept as BIT(32),
    // so these answers depend on the declared types being remembered. E shows the type of the
    // later ALTER COLUMN, no longer width 12.
    EXPECT_EQ(described, (std::vector<std::string> {"A FLOAT 0 0", "B DOUBLE PRECISION 0 0", "C DECIMAL 8 3", "D BYTE 4 0", "E VARCHAR 20 0",
                             "F INT 0 0", "G TINYINT 0 0"}));
    // A text stored with its quotes written as "#39;" fits a column of the width the text has.
    runEach(*connection, {"CREATE TABLE QUOTES (Q CHAR(2), V VARCHAR(3))", "INSERT INTO QUOTES VALUES ('#34;#34;', '#39;#39;#39;')", "COMMIT"});
    // V has room for 3 * 4 = 12 characters, exactly three times "#39;", and Q for 2 * 4 = 8. The
    // text is read back in its escaped form.
    EXPECT_EQ(rowsOf(*connection, "SELECT V FROM QUOTES"), (std::vector<std::vector<std::string>> {{"#39;#39;#39;"}}));
}

TEST(FBCatalog, ForeignKeysOfTheDialectNameTheirColumnsCapitalized)
{
    ASSERT_POSTGRES_CLUSTER();
    auto connection = rootSessionOnFreshDatabase("foreignkeys");
    ASSERT_TRUE(connection);
    // The columns are created in capitals while the foreign key below quotes them as "Kunde_Id"
    // and "Id". Quoted names match by exact case on the server, so both lists must be put in
    // capitals first.
    runEach(*connection, {"CREATE TABLE \"CUSTOMER\" (\"ID\" INTEGER PRIMARY KEY)", "CREATE TABLE \"ORDERS\" (\"ID\" INTEGER, \"KUNDE_ID\" INTEGER)",
                             "ALTER TABLE \"ORDERS\" SET INDEX PRESERVE TIME;",
                             "ALTER TABLE \"ORDERS\" ADD FOREIGN KEY (\"Kunde_Id\") REFERENCES \"CUSTOMER\" (\"Id\") DEFERRABLE INITIALLY DEFERRED;",
                             "COMMIT"});
    auto table = extracted(*connection, "EXTRACT TABLE \"ORDERS\"");
    ASSERT_TRUE(table);
    auto* foreignKeys = as<Array>(table->objectForKey("FOREIGN KEY"));
    ASSERT_TRUE(foreignKeys && foreignKeys->count() == 1);
    EXPECT_EQ(textAt(*static_cast<Dictionary*>(foreignKeys->firstObject()), "COLUMNS"), "(\n    KUNDE_ID\n)");
    // The constraint is deferred, so the INSERT may pass and the violation appear only at COMMIT;
    // the commit runs only if the INSERT reported no error. CUSTOMER is empty, so 7 matches
    // nothing.
    EXPECT_TRUE(connection->executeDirectSQL(*utf8Text("INSERT INTO ORDERS VALUES (1, 7)"))->errorsFound() || connection->commit()->errorsFound())
        << "an order of no customer is refused";
}

} // namespace
