/*
 * Checks the texts of the schema and privilege statements that the FrontBase expression builds,
 * without sending them to a server. The fixture supplies a small model of customers and orders; a
 * test passes its entities, attributes or plain names to the expression, often by selector, and
 * compares the resulting list of statements word for word. Order within a list matters, since a
 * grant follows the table or view it applies to. An empty list means there is nothing to execute,
 * whereas names that cannot be quoted raise an exception.
 */
#include "OVFrontBaseBundle/tests/FrontBaseDialectTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/Exception.h"

#include <functional>

namespace {

using Texts = std::vector<std::string>;

Ref<Object> intNumber(int value) { return Number::numberWithInt(value); }

// Entities, attributes and relationships such as customer, order and toCustomer come from the
// second base class. googletest makes a new fixture object for each test, and the expression is
// created in SetUp because the adaptor has to be loaded first.
class DialectStatementTest : public ::testing::Test, protected CustomersAndOrders {
protected:
    void SetUp() override
    {
        loadFrontBaseAdaptor();
        expression = frontBaseExpression();
    }

    // Calls the method by its selector name and answers the texts of the statements it returns, in
    // their order.
    Texts statements(const char* selector, std::vector<Ref<Object>> arguments)
    {
        return performedStatements(*expression, selector, std::move(arguments));
    }

    Ref<OVSQLExpression> expression;
};

} // namespace

TEST_F(DialectStatementTest, ColumnTypesFollowTheTypeTable)
{
    // The numbers after the type are width, precision and scale. Types that take none drop them:
    // INTEGER with width 8 stays INTEGER, and TIMESTAMP with precision 6 stays TIMESTAMP.
    struct {
        Ref<OVAttribute> attribute;
        const char* type;
    } cases[] = {
        {frontBaseAttribute("a", "NUMERIC", 0, 10, 2), "NUMERIC(10,2)"},
        {frontBaseAttribute("a", "VARCHAR", 40), "VARCHAR(40)"},
        {frontBaseAttribute("a", "TIMESTAMP", 0, 6), "TIMESTAMP"},
        {frontBaseAttribute("a", "FLOAT", 0, 20), "FLOAT"},
        {frontBaseAttribute("a", "INTEGER", 8), "INTEGER"},
        {frontBaseAttribute("a", "INTERVAL DAY TO SECOND", 3, 1), "INTERVAL DAY TO SECOND(3)"},
        {frontBaseAttribute("a", "BLOB", 100), "BLOB"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(textOfValue(expression->columnTypeStringForAttribute(*testCase.attribute).get()), testCase.type);
    // The width argument doubles as the precision of a decimal type: 12 and 3 give DECIMAL(12,3),
    // while CHAR uses the width alone and DATE uses neither.
    auto typed = [&](const char* type, Ref<Object> width, Ref<Object> scale) {
        return textOfValue(expression->perform(Selector("columnTypeStringForDataType:width:scale:"), {text(type), width, scale}).get());
    };
    EXPECT_EQ(typed("DECIMAL", intNumber(12), intNumber(3)), "DECIMAL(12,3)");
    EXPECT_EQ(typed("CHAR", intNumber(8), intNumber(0)), "CHAR(8)");
    EXPECT_EQ(typed("DATE", intNumber(8), intNumber(0)), "DATE");
    EXPECT_EQ(textOfValue(expression->createClauseForAttribute(*name).get()), "\"NAME\" VARCHAR(40) NOT NULL");
}

TEST_F(DialectStatementTest, TablesColumnsAndSchemas)
{
    EXPECT_EQ(statements("createTableStatementsForEntity:", {customer}),
        (Texts {"CREATE TABLE \"CUSTOMER\" (\"ID\" INTEGER NOT NULL, \"NAME\" VARCHAR(40) NOT NULL, \"NOTE\" VARCHAR(60), \"BALANCE\" NUMERIC(10,2))",
            "GRANT ALL PRIVILEGES ON \"CUSTOMER\" TO PUBLIC"}));
    // Added only after the CREATE TABLE text has been compared, because the new column would
    // otherwise appear in it.
    auto fax = addAttribute(*customer, frontBaseAttribute("fax", "CHAR", 20));
    EXPECT_EQ(statements("statementsToInsertColumnForAttribute:", {fax}),
        (Texts {"ALTER TABLE \"CUSTOMER\" ADD COLUMN \"FAX\" CHAR(20);", "GRANT ALL PRIVILEGES ON \"CUSTOMER\" TO PUBLIC"}));
    EXPECT_EQ(statements("statementsToConvertTypeOfAttribute:", {note}), (Texts {"ALTER COLUMN \"CUSTOMER\".\"NOTE\" TO VARCHAR(60);"}));
    EXPECT_EQ(statements("statementsToDeleteColumnNamed:inTableNamed:", {text("NOTE"), text("CUSTOMER")}),
        (Texts {"ALTER TABLE \"CUSTOMER\" DROP COLUMN \"NOTE\" CASCADE"}));
    EXPECT_EQ(statements("statementsToDropConstraint:fromTable:", {text("C17"), text("CUSTOMER")}),
        (Texts {"ALTER TABLE \"CUSTOMER\" DROP CONSTRAINT \"C17\" CASCADE;"}));
    EXPECT_EQ(statements("dropTableStatementsForTableNamed:", {text("CUSTOMER")}), (Texts {"DROP TABLE \"CUSTOMER\" CASCADE"}));
    EXPECT_EQ(statements("dropViewStatementsForViewNamed:", {text("V_CUSTOMER")}), (Texts {"DROP VIEW \"V_CUSTOMER\" CASCADE"}));
    EXPECT_EQ(statements("createSchemaStatementsForSchema:authorization:", {text("shop"), text("anna")}),
        (Texts {"CREATE SCHEMA \"SHOP\" AUTHORIZATION \"ANNA\""}));
    // An empty owner and a null one both leave out the AUTHORIZATION clause.
    EXPECT_EQ(statements("createSchemaStatementsForSchema:authorization:", {text("shop"), text("")}), (Texts {"CREATE SCHEMA \"SHOP\""}));
    EXPECT_EQ(statements("createSchemaStatementsForSchema:authorization:", {text("shop"), nullptr}), (Texts {"CREATE SCHEMA \"SHOP\""}));
    EXPECT_EQ(statements("dropSchemaStatementsForSchema:", {text("shop")}), (Texts {"DROP SCHEMA \"SHOP\" CASCADE"}));
}

TEST_F(DialectStatementTest, NamesThatCannotStayInTheirQuotesAreRefused)
{
    // The double quotes of an external name are its own quoting.
    auto quoted = frontBaseEntity("Quoted", "\"ROOT\".\"ORDERS\"");
    // The quotes around each part are taken as delimiters and not doubled, and the dot between
    // them separates schema and table.
    EXPECT_EQ(textOfValue(expression->selectStatementForPrimaryKey(*quoted)->statement().get()), "SELECT UNIQUE FROM \"ROOT\".\"ORDERS\";");

    // Puts the column name on the primary key attribute, so the same helper can spoil either the
    // table or the key column while the other stays valid.
    auto entityWithColumn = [](const char* table, const char* column) {
        auto entity = frontBaseEntity("Bad", table);
        entity->primaryKeyAttribute()->setColumnName(text(column).get());
        return entity;
    };
    // The call is wrapped in a function so that it runs inside EXPECT_THROW and not while the
    // table of cases is being built.
    struct Case {
        const char* name;
        std::function<void()> statement;
    };
    const Case cases[] = {
        {"schema with a quote", [&] { statements("createSchemaStatementsForSchema:authorization:", {text("s\" CASCADE; --"), text("x")}); }},
        {"user with a quote", [&] { statements("createSchemaStatementsForSchema:authorization:", {text("shop"), text("x\"y")}); }},
        {"table with a quote", [&] { expression->selectStatementForPrimaryKey(*entityWithColumn("ROOT.OR\"DERS", "ID")); }},
        {"table without name", [&] { expression->selectStatementForPrimaryKey(*entityWithColumn("ROOT.", "ID")); }},
        {"column with a line break", [&] { statements("createTableStatementsForEntity:", {entityWithColumn("T", "I\nD")}); }},
        {"key column with a quote", [&] { expression->fixStatementForPrimaryKeyCounter(*entityWithColumn("T", "ID\") FROM T; --")); }},
        {"table of the catalogue", [&] { statements("dropTableStatementsForTableNamed:", {text("T\" CASCADE")}); }},
    };
    for (const auto& testCase : cases)
        EXPECT_THROW(testCase.statement(), InvalidArgumentException) << testCase.name;
}

TEST_F(DialectStatementTest, KeyCountersGrantsAndPrimaryKeys)
{
    EXPECT_EQ(textOfValue(expression->selectStatementForPrimaryKey(*order)->statement().get()), "SELECT UNIQUE FROM \"ORDERS\";");
    EXPECT_EQ(textOfValue(expression->fixStatementForPrimaryKeyCounter(*order)->statement().get()), "SET UNIQUE FOR \"ORDERS\" (\"ID\");");
    // This entity belongs to the model like the others, but it is marked as a meta entity, so the
    // statements for the whole model pass over it and name just CUSTOMER and ORDERS.
    auto meta = frontBaseEntity("_User_", "_USER_");
    meta->setIsMetaEntity(true);
    model->add(meta.get());
    EXPECT_EQ(statements("setUniqueStatementsForModel:schema:", {model, text("ROOT")}),
        (Texts {"SET UNIQUE FOR \"ROOT\".\"CUSTOMER\" (\"ID\");", "SET UNIQUE FOR \"ROOT\".\"ORDERS\" (\"ID\");"}));
    EXPECT_EQ(statements("grantAllPrivilegesStatementsForModel:schema:", {model, text("ROOT")}),
        (Texts {"GRANT ALL PRIVILEGES ON \"ROOT\".\"CUSTOMER\" TO PUBLIC;", "GRANT ALL PRIVILEGES ON \"ROOT\".\"ORDERS\" TO PUBLIC;"}));
    EXPECT_EQ(statements("primaryKeyConstraintStatementsForEntity:", {customer}),
        (Texts {"ALTER TABLE \"CUSTOMER\" ADD PRIMARY KEY (\"ID\") NOT DEFERRABLE INITIALLY IMMEDIATE;"}));
}

TEST_F(DialectStatementTest, AForeignKeyReferencesThePrimaryKeyOfATable)
{
    // The foreign key is checked at commit, since it is initially deferred, so within a
    // transaction an order may be written before its customer. Primary keys and unique constraints
    // are checked at once.
    EXPECT_EQ(statements("foreignKeyConstraintStatementsForRelationship:", {toCustomer}),
        (Texts {"ALTER TABLE \"ORDERS\" SET INDEX PRESERVE TIME;",
            "ALTER TABLE \"ORDERS\" ADD FOREIGN KEY (\"Kunde_Id\") REFERENCES \"CUSTOMER\" (\"Id\") DEFERRABLE INITIALLY DEFERRED;"}));
    auto orders = relationshipBetween("orders", *customer, *customer->primaryKeyAttribute(), *order, *customerId, true);
    EXPECT_EQ(statements("foreignKeyConstraintStatementsForRelationship:", {orders}), Texts {}) << "to-many";
    auto byName = relationshipBetween("byName", *order, *customerId, *customer, *name);
    EXPECT_EQ(statements("foreignKeyConstraintStatementsForRelationship:", {byName}), Texts {}) << "not the primary key";
    // Comes last because it changes the shared customer entity: the cases before it need a table
    // as the target, or they would be empty for the wrong reason.
    customer->setIsViewEntity(true);
    EXPECT_EQ(statements("foreignKeyConstraintStatementsForRelationship:", {toCustomer}), Texts {}) << "a view";
}

TEST_F(DialectStatementTest, IndexesAndUniqueConstraintsLeaveOutUnknownKeys)
{
    LogCapture log;
    // The unknown key "x" is skipped and the index is built from what is left. When no key is
    // left, as with "x" alone, there is no statement at all.
    EXPECT_EQ(statements("explicitCreateIndexStatementsForKeys:entity:", {textArray({"x", "name"}), customer}),
        (Texts {"CREATE INDEX ON \"CUSTOMER\" (\"NAME\");"}));
    EXPECT_TRUE(log.contains("statement CREATE INDEX ON \"CUSTOMER\" (\"NAME\");"));
    EXPECT_EQ(statements("explicitCreateIndexStatementsForKeys:entity:", {textArray({"name", "balance"}), customer}),
        (Texts {"CREATE INDEX ON \"CUSTOMER\" (\"NAME\",\"BALANCE\");"}));
    EXPECT_EQ(statements("explicitCreateIndexStatementsForKeys:entity:", {textArray({"x"}), customer}), Texts {}) << "no column is no index";
    EXPECT_EQ(statements("explicitCreateIndexStatementsForKeys:entity:", {textArray({}), customer}), Texts {});
    EXPECT_EQ(statements("uniqueConstraintStatementsForKeys:entity:", {textArray({"name", "balance"}), customer}),
        (Texts {"ALTER TABLE \"CUSTOMER\" ADD UNIQUE (\"NAME\",\"BALANCE\") NOT DEFERRABLE INITIALLY IMMEDIATE;"}));
    EXPECT_EQ(statements("uniqueConstraintStatementsForKeys:entity:", {textArray({}), customer}), Texts {});
}

TEST_F(DialectStatementTest, AViewSelectsTheColumnsOfItsSourceTable)
{
    auto view = entityNamed("CustomerView");
    view->setExternalName(text("V_CUSTOMER").get());
    view->setIsViewEntity(true);
    view->setUserInfo(Dictionary::withEntries({{"tableName"_s, "CUSTOMER"_s}}));
    auto plain = addAttribute(*view, frontBaseAttribute("name", "VARCHAR", 40));
    // The identifier names the source column behind the view's column. Without a "quote" entry it
    // is put in double quotes.
    plain->setUserInfo(Dictionary::withEntries({{"identifier"_s, "NAME"_s}}));
    auto computed = addAttribute(*view, frontBaseAttribute("total", "NUMERIC", 0, 10, 2));
    // Here "quote" is "Y" and the identifier goes into the select list as it stands, which an
    // expression like BALANCE * 2 needs: in quotes it would be read as one column name.
    computed->setUserInfo(Dictionary::withEntries({{"identifier"_s, "BALANCE * 2"_s}, {"quote"_s, "Y"_s}}));
    // Has no identifier, so it is left out of the column list and the select list alike, which
    // keeps the two the same length.
    addAttribute(*view, frontBaseAttribute("unmapped", "INTEGER"));
    const char* create = "CREATE VIEW \"V_CUSTOMER\" (\"NAME\",\"TOTAL\") AS SELECT \"NAME\",BALANCE * 2 FROM \"CUSTOMER\"";
    // With meta privileges the public may only read the view and ROOT gets everything; without
    // them the public gets all privileges.
    EXPECT_EQ(statements("createViewStatementsForEntity:setMetaPrivileges:", {view, Number::numberWithBool(true)}),
        (Texts {create, "GRANT SELECT ON \"V_CUSTOMER\" TO PUBLIC", "GRANT ALL PRIVILEGES ON \"V_CUSTOMER\" TO ROOT"}));
    EXPECT_EQ(statements("createViewStatementsForEntity:setMetaPrivileges:", {view, Number::numberWithBool(false)}),
        (Texts {create, "GRANT ALL PRIVILEGES ON \"V_CUSTOMER\" TO PUBLIC"}));
}

TEST_F(DialectStatementTest, RowPrivilegesOwnersAndGroups)
{
    Ref<OVQualifier> qualifier = OVKeyValueQualifier::qualifierWithKey(*text("name"), Selector("isEqualTo:"), text("Anna"));
    // The mask holds three bits each for user, group and everyone, starting at 1, 8 and 64. In the
    // user's part 2 adds UPDATE and 4 adds DELETE, and all three bits together are written as *.
    auto privileges = [&](int mask) {
        return textOfValue(
            expression->perform(Selector("privilegesStatementWithQualifier:entity:mask:"), {qualifier, customer, intNumber(mask)}).get());
    };
    const std::string where = " WHERE \"NAME\" = 'Anna'";
    EXPECT_EQ(privileges(2), "UPDATE \"CUSTOMER\" SET PRIVILEGES (USER = SELECT+UPDATE)" + where);
    EXPECT_EQ(privileges(7), "UPDATE \"CUSTOMER\" SET PRIVILEGES (USER = *)" + where);
    // SELECT is written for the user even when no bit is set, while a group or public part without
    // bits is left out.
    EXPECT_EQ(privileges(0), "UPDATE \"CUSTOMER\" SET PRIVILEGES (USER = SELECT)" + where);
    // 4 gives the user DELETE, 8 and 32 give the group SELECT and DELETE, and 64, 128 and 256 fill
    // the public part, which therefore becomes *.
    EXPECT_EQ(privileges(4 | 8 | 32 | 64 | 128 | 256), "UPDATE \"CUSTOMER\" SET PRIVILEGES (USER = SELECT+DELETE,GROUP = SELECT+DELETE,* = *)" + where);
    auto owner = [&](Ref<Object> condition) {
        return textOfValue(expression->perform(Selector("setOwnerStatementWithQualifier:entity:owner:"), {condition, customer, text("anna")}).get());
    };
    EXPECT_EQ(owner(qualifier), "UPDATE \"CUSTOMER\" SET USER \"ANNA\"" + where);
    EXPECT_EQ(owner(nullptr), "UPDATE \"CUSTOMER\" SET USER \"ANNA\"") << "every row";
    EXPECT_EQ(textOfValue(expression->perform(Selector("setGroupStatementWithQualifier:entity:group:"), {qualifier, customer, text("sales")}).get()),
        "UPDATE \"CUSTOMER\" SET GROUP \"SALES\"" + where);
    // Unlike the owner statement, which takes a missing qualifier as every row, the privileges
    // statement refuses one.
    EXPECT_THROW(expression->perform(Selector("privilegesStatementWithQualifier:entity:mask:"), {nullptr, customer, intNumber(2)}),
        InvalidArgumentException);
    EXPECT_THROW(expression->perform(Selector("setGroupStatementWithQualifier:entity:group:"), {qualifier, nullptr, text("g")}),
        InvalidArgumentException);
}
