/*
 * Checks how the channel brings a database file into line with a changed model. A typical test
 * synchronizes once to build CUSTOMER, changes the model or alters the file behind the channel's
 * back, and then looks at the statements the channel proposes and at the file after running them.
 * Listing the statements changes nothing, so an empty list after a synchronization shows that the
 * work is complete and will not be repeated. The fixture turns the confirmation question off, and
 * tests about the question turn it on again.
 */
#include "OVSQLiteBundle/tests/SQLiteTestSupport.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Number.h"

#include <functional>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Synchronisation as the SQLite channel offers it, reached by name like every plug-in call.
class SynchronizationTest : public SQLiteFileTest {
protected:
    // The base class opens the channel first. The order in which the attributes are added here is
    // the order of the columns that the tests expect.
    void SetUp() override
    {
        SQLiteFileTest::SetUp();
        customers = tableEntity(*model, "Customer", "CUSTOMER");
        name = typedAttribute(*customers, "name", "String");
        note = typedAttribute(*customers, "note", "ShortString");
        note->setWidth(20);
        age = typedAttribute(*customers, "age", "Integer");
    }

    // Only lists the statements as SQL expressions without running them. The call goes through a
    // selector, so its arguments are objects and the flag is wrapped in a Number.
    Ref<Array> statements(bool allowDestruction = false)
    {
        return as<Array>(channel->perform(Selector("statementsToSynchronizeSchemaForModel:allowDestruction:"),
            {model, Number::numberWithBool(allowDestruction)}));
    }

    // Keeps the order of the statements, which the tests compare too: a table must exist before
    // its index.
    std::vector<std::string> statementTexts(bool allowDestruction = false)
    {
        std::vector<std::string> texts;
        auto found = statements(allowDestruction);
        for (const auto& statement : *found)
            texts.push_back(descriptionOf(as<OVSQLExpression>(statement.get())->statement().get())->utf8());
        return texts;
    }

    // Runs what statements() would list. The answer is false when the confirmation refuses; a name
    // that cannot be used or a change the rows cannot take throws instead.
    bool synchronize(bool allowDestruction = false)
    {
        auto answer = channel->perform(Selector("synchronizeSchemaForObjectModel:allowDestruction:"),
            {model, Number::numberWithBool(allowDestruction)});
        return as<Number>(answer.get())->boolValue();
    }

    Rows rows(const char* sql) { return rowsInFile(*file, sql); }
    Rows customerRows() { return rows("SELECT ID, NAME, NOTE, AGE FROM CUSTOMER ORDER BY ID"); }
    // Name, declared type, NOT NULL and key flag of each column.
    Rows columnsOf(const char* table) { return rows((std::string("SELECT name, type, \"notnull\", pk FROM pragma_table_info('") + table + "')").c_str()); }
    // Answers an empty text when nothing of that name exists.
    std::string schemaText(const char* name)
    {
        auto found = rows((std::string("SELECT sql FROM sqlite_master WHERE name = '") + name + "'").c_str());
        return found.empty() ? "" : found[0][0];
    }

    ScopedUserDefault unasked {"SuppressSQLAffirmation", "YES"_s.get()};
    LogCapture log;
    Ref<OVModel> model = make<OVModel>();
    Ref<OVEntity> customers;
    Ref<OVAttribute> name;
    Ref<OVAttribute> note;
    Ref<OVAttribute> age;
};

// The rows as customerRows() gives them: ID, NAME, NOTE, AGE. Bob was inserted without note and
// age, which read as the text "NULL".
const Rows twoCustomers = {{"1", "Ada", "first", "36"}, {"2", "Bob", "NULL", "NULL"}};

} // namespace

TEST_F(SynchronizationTest, AFreshFileIsBuiltOnceAndASecondPassIssuesNothing)
{
    customers->addExplicitIndexAttributes(Array::withObjects({"name"_s, "age"_s}).get());
    ASSERT_TRUE(synchronize());
    EXPECT_EQ(columnsOf("CUSTOMER"), (Rows {{"ID", "INTEGER", "0", "1"}, {"NAME", "TEXT", "0", "0"}, {"NOTE", "TEXT", "0", "0"},
                                          {"AGE", "INTEGER", "0", "0"}}));
    // The index is named after the table and its attributes, and one list of two attributes makes
    // one index, not two.
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'index'"), (Rows {{"CUSTOMER_name_age"}}));
    EXPECT_FALSE(channel->hasTransaction()) << "committed";

    EXPECT_EQ(statementTexts(), std::vector<std::string> {});
    // Being asked is itself the failure here; the false answer would also make the synchronization
    // below fail.
    OVDatabaseChannel::setSchemaConfirmation([](const String&, const String&, const String&) {
        ADD_FAILURE() << "nothing to confirm";
        return false;
    });
    // Replaces the fixture's YES. With the question left off, the confirmation would not be called
    // and the check would prove nothing.
    ScopedUserDefault asked {"SuppressSQLAffirmation", "NO"_s.get()};
    EXPECT_TRUE(synchronize());
    OVDatabaseChannel::setSchemaConfirmation(nullptr);
}

TEST_F(SynchronizationTest, ChangedAttributesChangeTheirColumnsAndKeepTheRows)
{
    // One change to the model and its effect: whether the table is rebuilt, the columns
    // afterwards, and how Ada's age then reads.
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool rebuilds;
        Rows columns;
        const char* adasAge;
    };
    // The cases build on one another, as model and file carry over from one to the next: "made
    // optional again" undoes "made mandatory". Moving a case changes the columns expected of the
    // others. In the last one the copied 36 lands in a REAL column and reads as 36.0.
    const std::vector<Case> cases = {
        {"text widened", [this] { note->setWidth(2000); }, false,
            {{"ID", "INTEGER", "0", "1"}, {"NAME", "TEXT", "0", "0"}, {"NOTE", "TEXT", "0", "0"}, {"AGE", "INTEGER", "0", "0"}}, "36"},
        {"short text made a long one", [this] { note->setTypeInfoForType(*"Text"_s); }, false,
            {{"ID", "INTEGER", "0", "1"}, {"NAME", "TEXT", "0", "0"}, {"NOTE", "TEXT", "0", "0"}, {"AGE", "INTEGER", "0", "0"}}, "36"},
        {"made mandatory", [this] { name->setAllowsNull(false); }, true,
            {{"ID", "INTEGER", "0", "1"}, {"NAME", "TEXT", "1", "0"}, {"NOTE", "TEXT", "0", "0"}, {"AGE", "INTEGER", "0", "0"}}, "36"},
        {"made optional again", [this] { name->setAllowsNull(true); }, true,
            {{"ID", "INTEGER", "0", "1"}, {"NAME", "TEXT", "0", "0"}, {"NOTE", "TEXT", "0", "0"}, {"AGE", "INTEGER", "0", "0"}}, "36"},
        {"number made a float", [this] { age->setTypeInfoForType(*"Float"_s); }, true,
            {{"ID", "INTEGER", "0", "1"}, {"NAME", "TEXT", "0", "0"}, {"NOTE", "TEXT", "0", "0"}, {"AGE", "REAL", "0", "0"}}, "36.0"},
    };
    ASSERT_TRUE(synchronize());
    runInFile(*file, "INSERT INTO CUSTOMER VALUES (1, 'Ada', 'first', 36); INSERT INTO CUSTOMER (ID, NAME) VALUES (2, 'Bob');");
    for (const auto& change : cases) {
        SCOPED_TRACE(change.change);
        change.apply();
        // Read before synchronizing, as the list is empty afterwards.
        auto texts = statementTexts();
        // A rebuild shows in its first statement, which creates a second table, CUSTOMER_SYNC.
        // Calling rfind with position 0 tests for a prefix only.
        bool rebuilt = !texts.empty() && texts[0].rfind("CREATE TABLE \"CUSTOMER_SYNC\"", 0) == 0;
        EXPECT_EQ(rebuilt, change.rebuilds);
        EXPECT_EQ(texts.empty(), !change.rebuilds) << "SQLite's TEXT holds texts of any length";
        ASSERT_TRUE(synchronize());
        EXPECT_EQ(columnsOf("CUSTOMER"), change.columns);
        EXPECT_EQ(statementTexts(), std::vector<std::string> {}) << "a second pass finds nothing";
        // Just Ada's age, row 0 and column 3, may differ from the rows inserted at the start.
        Rows expected = twoCustomers;
        expected[0][3] = change.adasAge;
        EXPECT_EQ(customerRows(), expected);
    }
}

TEST_F(SynchronizationTest, ARebuiltTableKeepsItsIndexesTriggersViewsAndUnknownColumns)
{
    customers->addExplicitIndexAttributes(Array::withObjects({"name"_s}).get());
    ASSERT_TRUE(synchronize());
    // LEGACY is a column the model does not know. The trigger exists before Ada is inserted, so
    // META_LOG holds her once from the start.
    runInFile(*file, "ALTER TABLE CUSTOMER ADD COLUMN LEGACY TEXT NOT NULL DEFAULT 'x';"
                     "CREATE TABLE META_LOG (TEXT TEXT);"
                     "CREATE TRIGGER CUSTOMER_LOG AFTER INSERT ON CUSTOMER BEGIN INSERT INTO META_LOG VALUES (NEW.NAME); END;"
                     "CREATE VIEW ADULTS AS SELECT NAME FROM CUSTOMER WHERE AGE >= 18;"
                     "INSERT INTO CUSTOMER (ID, NAME, NOTE, AGE, LEGACY) VALUES (1, 'Ada', 'first', 36, 'kept');");
    // A column's NOT NULL cannot be changed in place, so this forces the rebuild.
    name->setAllowsNull(false);
    ASSERT_TRUE(synchronize());
    EXPECT_EQ(columnsOf("CUSTOMER"), (Rows {{"ID", "INTEGER", "0", "1"}, {"NAME", "TEXT", "1", "0"}, {"NOTE", "TEXT", "0", "0"},
                                          {"AGE", "INTEGER", "0", "0"}, {"LEGACY", "TEXT", "1", "0"}}));
    EXPECT_EQ(rows("SELECT LEGACY FROM CUSTOMER"), (Rows {{"kept"}}));
    // Sorted by bytes, capitals before small letters: CUSTOMER_LOG comes before CUSTOMER_name.
    EXPECT_EQ(rows("SELECT type, name FROM sqlite_master WHERE type <> 'table' ORDER BY 2"),
        (Rows {{"view", "ADULTS"}, {"trigger", "CUSTOMER_LOG"}, {"index", "CUSTOMER_name"}}));
    EXPECT_EQ(rows("SELECT NAME FROM ADULTS"), (Rows {{"Ada"}}));
    // Bob is inserted without LEGACY, which is NOT NULL. This works only if the rebuilt table has
    // kept the default 'x' as well.
    runInFile(*file, "INSERT INTO CUSTOMER (ID, NAME) VALUES (2, 'Bob')");
    EXPECT_EQ(rows("SELECT TEXT FROM META_LOG"), (Rows {{"Ada"}, {"Bob"}})) << "the trigger still fires, and not for the copied rows";
    EXPECT_EQ(statementTexts(), std::vector<std::string> {});
}

TEST_F(SynchronizationTest, AChangeTheRowsCannotTakeLeavesTheSchemaAsItWas)
{
    ASSERT_TRUE(synchronize());
    runInFile(*file, "INSERT INTO CUSTOMER VALUES (1, 'Ada', 'first', 36); INSERT INTO CUSTOMER (ID, NAME) VALUES (2, 'Bob');");
    auto before = schemaText("CUSTOMER");
    // Bob's missing age makes the rebuild fail. The new email column, harmless by itself, is in
    // the same pass to show that no part of it remains.
    age->setAllowsNull(false);
    auto email = typedAttribute(*customers, "email", "String");
    EXPECT_THROW(synchronize(), Exception) << "Bob has no age";
    EXPECT_FALSE(channel->hasTransaction());
    EXPECT_EQ(schemaText("CUSTOMER"), before);
    EXPECT_EQ(rows("SELECT name FROM sqlite_master ORDER BY 1"), (Rows {{"CUSTOMER"}})) << "no rebuilt table left behind";
    EXPECT_EQ(customerRows(), twoCustomers);

    // Without the demand on age only the email column is left, and a column that may be NULL is
    // added in place, without a rebuild.
    age->setAllowsNull(true);
    EXPECT_EQ(statementTexts(), (std::vector<std::string> {"ALTER TABLE \"CUSTOMER\" ADD COLUMN \"EMAIL\" TEXT;"}));
    ASSERT_TRUE(synchronize());
    EXPECT_EQ(customerRows(), twoCustomers);
}

TEST_F(SynchronizationTest, AMandatoryNewColumnRebuildsAnEmptyTableAndIsRefusedForRows)
{
    ASSERT_TRUE(synchronize());
    // SQLite's ALTER TABLE refuses a NOT NULL column without a default, so the table has to be
    // copied. With no rows, nothing lacks a value.
    auto code = typedAttribute(*customers, "code", "String");
    code->setAllowsNull(false);
    ASSERT_TRUE(synchronize()) << "SQLite adds no NOT NULL column, a copy of no rows takes it";
    EXPECT_EQ(columnsOf("CUSTOMER").back(), (std::vector<std::string> {"CODE", "TEXT", "1", "0"}));

    // One row is enough to make the next mandatory column impossible, as the copy has no city to
    // give it. CODE then stays the last column.
    runInFile(*file, "INSERT INTO CUSTOMER (ID, NAME, CODE) VALUES (1, 'Ada', 'A')");
    auto city = typedAttribute(*customers, "city", "String");
    city->setAllowsNull(false);
    EXPECT_THROW(synchronize(), Exception);
    EXPECT_EQ(columnsOf("CUSTOMER").back()[0], "CODE");
    EXPECT_EQ(rows("SELECT ID, NAME, CODE FROM CUSTOMER"), (Rows {{"1", "Ada", "A"}}));
}

TEST_F(SynchronizationTest, OnlyAllowedDestructionDropsTablesAndViews)
{
    ASSERT_TRUE(synchronize());
    // AUTOINCREMENT makes SQLite create its own table sqlite_sequence, which cannot be dropped.
    // The model knows neither the two META_ names nor OLD_ORDERS and NAMES, yet only the latter
    // two may go.
    runInFile(*file, "CREATE TABLE OLD_ORDERS (ID INTEGER PRIMARY KEY AUTOINCREMENT, TOTAL TEXT); INSERT INTO OLD_ORDERS (TOTAL) VALUES ('9');"
                     "CREATE TABLE META_SETTINGS (KEY TEXT); CREATE VIEW NAMES AS SELECT NAME FROM CUSTOMER;"
                     "CREATE VIEW META_NAMES AS SELECT NAME FROM CUSTOMER;");
    EXPECT_EQ(statementTexts(false), std::vector<std::string> {});
    // Views are dropped before tables.
    EXPECT_EQ(statementTexts(true), (std::vector<std::string> {"DROP VIEW \"NAMES\"", "DROP TABLE \"OLD_ORDERS\""}));
    ASSERT_TRUE(synchronize(true));
    EXPECT_EQ(rows("SELECT name FROM sqlite_master ORDER BY 1"),
        (Rows {{"CUSTOMER"}, {"META_NAMES"}, {"META_SETTINGS"}, {"sqlite_sequence"}}));
}

TEST_F(SynchronizationTest, AnEntityOnAViewGetsNoTable)
{
    auto names = tableEntity(*model, "Name", "NAMES");
    typedAttribute(*names, "name", "String");
    ASSERT_TRUE(synchronize());
    // Puts a view in the place of the table, under the name the entity still uses.
    runInFile(*file, "DROP TABLE NAMES; CREATE VIEW NAMES AS SELECT ID, NAME FROM CUSTOMER;");
    // The view lacks this column. SQLite cannot add columns to a view, so the list must stay empty
    // instead of holding an ALTER TABLE or a CREATE TABLE.
    typedAttribute(*names, "extra", "String");
    EXPECT_EQ(statementTexts(), std::vector<std::string> {});
}

TEST_F(SynchronizationTest, SchemaNamesAreReadUnderTheirSQLiteTableForColumnsAndIndexes)
{
    auto orders = tableEntity(*model, "Order", "SALES.ORDERS");
    typedAttribute(*orders, "name", "String");
    typedAttribute(*orders, "city", "String");
    orders->addExplicitIndexAttributes(Array::withObjects({"name"_s, "city"_s}).get());
    auto texts = statementTexts();
    // Two tables and one index. The table is called SALES_ORDERS, but the index keeps the dot of
    // the external name: SALES.ORDERS_name_city.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "CREATE INDEX \"SALES.ORDERS_name_city\" ON \"SALES_ORDERS\" (\"NAME\",\"CITY\");");
    ASSERT_TRUE(synchronize());
    // Had the channel looked for SALES.ORDERS in the file, it would find no such table and want to
    // create it again.
    EXPECT_EQ(statementTexts(), std::vector<std::string> {});
    typedAttribute(*orders, "zip", "String");
    EXPECT_EQ(statementTexts(), (std::vector<std::string> {"ALTER TABLE \"SALES_ORDERS\" ADD COLUMN \"ZIP\" TEXT;"}));
}

TEST_F(SynchronizationTest, IndexesNoKeyListNamesAreDroppedButNotThoseOfConstraints)
{
    customers->addExplicitIndexAttributes(Array::withObjects({"name"_s}).get());
    ASSERT_TRUE(synchronize());
    // CUSTOMER_age is in no key list of the model. UNIQUE makes SQLite create
    // sqlite_autoindex_KEYED_1, which belongs to the constraint and cannot be dropped by itself.
    runInFile(*file, "CREATE INDEX CUSTOMER_age ON CUSTOMER (AGE); CREATE TABLE KEYED (CODE TEXT UNIQUE);");
    // Built by hand because tableEntity would add a key, and the table KEYED has no column but
    // CODE.
    auto keyed = make<OVEntity>();
    keyed->setName(text("Keyed").get());
    keyed->setExternalName(text("KEYED").get());
    typedAttribute(*keyed, "code", "String");
    keyed->addExplicitIndexAttributes(Array::withObjects({"code"_s}).get());
    model->addEntity(keyed.get());
    // The index of the constraint is neither dropped nor taken for the wanted one, though it
    // covers the same column: KEYED_code is still created.
    EXPECT_EQ(statementTexts(), (std::vector<std::string> {"DROP INDEX \"CUSTOMER_age\";", "CREATE INDEX \"KEYED_code\" ON \"KEYED\" (\"CODE\");"}));
    ASSERT_TRUE(synchronize());
    EXPECT_TRUE(log.contains("We still have existingIndexNames CUSTOMER_age for entity Customer"));
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY 1"),
        (Rows {{"CUSTOMER_name"}, {"KEYED_code"}, {"sqlite_autoindex_KEYED_1"}}));
}

TEST_F(SynchronizationTest, EntitiesSharingATableShareItsColumnsAndIndexes)
{
    customers->addExplicitIndexAttributes(Array::withObjects({"name"_s}).get());
    // A second entity on the same table. Its source column joins those of the customers, at the
    // end.
    auto prospects = tableEntity(*model, "Prospect", "CUSTOMER");
    typedAttribute(*prospects, "source", "String");
    prospects->addExplicitIndexAttributes(Array::withObjects({"source"_s}).get());
    ASSERT_TRUE(synchronize());
    EXPECT_EQ(columnsOf("CUSTOMER").back(), (std::vector<std::string> {"SOURCE", "TEXT", "0", "0"}));
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY 1"), (Rows {{"CUSTOMER_name"}, {"CUSTOMER_source"}}));
    // Indexes must be judged against the lists of both entities together; judged singly, each pass
    // would drop one and the next would create it again.
    EXPECT_EQ(statementTexts(), std::vector<std::string> {}) << "neither entity drops the other's index";
}

TEST_F(SynchronizationTest, NamesSQLiteCannotTakeAreRefusedBeforeAnythingRuns)
{
    struct Case {
        const char* column;
        const char* table;
        const char* message;
    };
    // Each message may be just a part of the reason. The name with the line break is checked by
    // its explanation only.
    const std::vector<Case> cases = {
        {"NA\"ME", "CUSTOMER", "The column name \"NA\"ME\" cannot be used in SQL: it contains a double quote."},
        {"NA\nME", "CUSTOMER", "it contains a control character"},
        {"", "CUSTOMER", "The column name \"\" cannot be used in SQL: it is empty."},
        {"NAME", "sqlite_orders", "The table name \"sqlite_orders\" cannot be used in SQL: names beginning with sqlite_ belong to SQLite."},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.message);
        // Both names are set in every round, so the bad name of the round before is gone.
        name->setColumnName(text(bad.column).get());
        customers->setExternalName(text(bad.table).get());
        // Only an InvalidArgumentException counts as the refusal. A normal return is reported as a
        // failure, and another kind of exception fails the test by leaving it.
        try {
            synchronize();
            ADD_FAILURE() << "refused";
        } catch (const InvalidArgumentException& refused) {
            EXPECT_NE(std::string(refused.reason().utf8()).find(bad.message), std::string::npos) << refused.reason().utf8();
        }
        // No table was ever made in this file, so this holds after each round: the names are
        // checked before the first statement runs.
        EXPECT_EQ(rows("SELECT name FROM sqlite_master"), Rows {});
    }
}

TEST_F(SynchronizationTest, RefusedStatementsChangeNothing)
{
    ScopedHome home(*folder.path);
    ScopedUserDefault asked {"SuppressSQLAffirmation", "NO"_s.get()};
    std::string shown;
    // The third argument is the path of a file with the statements. It is read inside the call,
    // and the false answer then refuses them.
    OVDatabaseChannel::setSchemaConfirmation([&shown](const String&, const String&, const String& statementsFile) {
        shown = String::withContentsOfFile(statementsFile, StringEncoding::UTF8)->utf8();
        return false;
    });
    // A refusal is an ordinary answer, not an exception.
    EXPECT_FALSE(synchronize());
    OVDatabaseChannel::setSchemaConfirmation(nullptr);
    // The file shows the statement that would have run, ended by a line break.
    EXPECT_EQ(shown, "CREATE TABLE \"CUSTOMER\" (\"ID\" INTEGER PRIMARY KEY, \"NAME\" TEXT, \"NOTE\" TEXT, \"AGE\" INTEGER)\n");
    EXPECT_EQ(rows("SELECT name FROM sqlite_master"), Rows {});
}
