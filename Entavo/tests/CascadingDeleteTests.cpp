/*
 * Builds a small in-memory model of related entities, inserts objects and checks the texts of the
 * DELETE statements that OVSQLExpression derives from the delete rules of the relationships. SetUp
 * wires entities, foreign keys and joins before it makes the context from the model; a test then
 * inserts an object, asks for its statements and compares them as text. Besides the returned
 * statements, a call files the SELECTs of the cascaded paths under the entity name in the shared
 * dictionary, so a test that wants the SELECTs of a second call apart has to replace that
 * dictionary first.
 */
#include "Entavo/SQL/OVSQLExpression.h"

#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Values as an adaptor writes them: numbers in decimal, texts single-quoted.
class OVCascadeTestExpression : public OVSQLExpression {
    OBJECT_CLASS(OVCascadeTestExpression)
public:
    // The attribute is ignored: the type of the value alone decides, and null gives a null string.
    // Strings are tested first because the fallback, the plain description, would lack the quotes.
    // The result stands literally in the WHERE clauses, hence "CUSTOMERID" = 1 in the expectations
    // below.
    Ref<String> formatValue(Object* value, OVAttribute*) override
    {
        if (auto* string = as<String>(value))
            return String::format("'%@'", string);
        return value ? value->description() : nullptr;
    }
};

DEFINE_CLASS(OVCascadeTestExpression, OVSQLExpression, );

namespace {

// Keeps the order of the statements, so an index into the texts is also the position at which the
// statement is to run.
std::vector<std::string> statementTexts(const Array& statements)
{
    std::vector<std::string> texts;
    for (const auto& statement : statements)
        texts.push_back(descriptionOf(statement.get())->utf8());
    return texts;
}

// Customers own orders, orders own lines, customers own contact persons (a sub-entity of Party,
// in a table of its own); a customer's notes are nullified and a customer's account denies the
// deletion. Nodes own their child nodes.
class CascadeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        customer = tableEntity("Customer", "CUSTOMER");
        order = tableEntity("Order", "ORDERS");
        line = tableEntity("OrderLine", "ORDERLINE");
        note = tableEntity("Note", "NOTE");
        account = tableEntity("Account", "ACCOUNT");
        party = tableEntity("Party", "PARTY");
        // Person has Party as its parent and gets just a table name here, no key attribute as
        // tableEntity would add. That is the case in which a row is spread over two tables, PARTY
        // and PERSON.
        person = entityNamed("Person", party.get());
        person->setExternalName(text("PERSON").get());
        node = tableEntity("Node", "NODE");
        for (auto [entity, foreignKey] : {std::pair {order, "customerId"}, {line, "orderId"}, {note, "customerId"},
                 {person, "customerId"}, {node, "parentId"}})
            entity->addAttribute(storedAttribute(foreignKey).get());
        // The to-one join to Account reads its key from the customer's side. As long as this
        // attribute is nil, the denying rule has nothing to refuse.
        customer->addAttribute(storedAttribute("accountId").get());

        // The first test expects the ORDERS branch before the PERSON branch, which is the order of
        // these joins; swapping them can change the expected positions.
        join(*customer, "orders", *order, "id", "customerId", OVRelationship::DeleteRuleCascade, true);
        join(*order, "lines", *line, "id", "orderId", OVRelationship::DeleteRuleCascade, true);
        join(*customer, "contacts", *person, "id", "customerId", OVRelationship::DeleteRuleCascade, true);
        join(*customer, "notes", *note, "id", "customerId", OVRelationship::DeleteRuleNullify, true);
        join(*customer, "account", *account, "accountId", "id", OVRelationship::DeleteRuleDeny, false);
        // Source and destination are the same entity, so following this cascade has no natural end
        // and needs the recursion limit.
        join(*node, "children", *node, "id", "parentId", OVRelationship::DeleteRuleCascade, true);

        model = make<TestModel>();
        for (const auto& entity : {customer, order, line, note, account, party, person, node})
            model->add(entity.get());
        context = make<InMemoryEditingContext>(model.get());
        selects = MutableDictionary::dictionary();
    }
    void TearDown() override { context->shutdown(); }

    // Entity name and table name are separate: the dictionary of SELECTs is keyed by the first
    // ("Order"), the SQL texts use the second (ORDERS).
    static Ref<OVEntity> tableEntity(const char* name, const char* table)
    {
        auto entity = entityNamed(name);
        entity->setExternalName(text(table).get());
        auto key = storedAttribute("id");
        entity->addAttribute(key.get());
        entity->setPrimaryKeyAttribute(key.get());
        return entity;
    }

    static void join(OVEntity& source, const char* name, OVEntity& destination, const char* from, const char* to, int32_t rule,
        bool toMany)
    {
        addJoinRelationship(source, name, destination, from, to, toMany)->setDeleteRule(rule);
    }

    // The tests rely on the first object inserted into a fresh context having the key 1, which
    // appears in the expected WHERE clauses.
    Ref<OVObject> insert(OVEntity& entity)
    {
        auto object = context->createObjectForEntity(&entity);
        context->insertObject(*object);
        return object;
    }

    // The number says how many further rounds a recursive relationship may take. The optional
    // reference receives the SELECT at which the recursion stopped, or null if none did; the
    // dictionary is filled as a side effect.
    Ref<Array> deleteStatements(OVObject& object, unsigned recursions, Ref<OVSQLExpression>* expression = nullptr)
    {
        return OVSQLExpression::deleteStatementsForObject(object, *selects, recursions, expression,
            OVCascadeTestExpression::staticClass());
    }

    // An entity without an entry gives an empty list, so a missing entry and an empty one look the
    // same to the caller.
    std::vector<std::string> selectsFor(const char* entityName) const
    {
        auto* list = as<Array>(selects->objectForKey(entityName));
        return list ? statementTexts(*list) : std::vector<std::string> {};
    }

    Ref<OVEntity> customer, order, line, note, account, party, person, node;
    Ref<TestModel> model;
    Ref<InMemoryEditingContext> context;
    Ref<MutableDictionary> selects;
};

} // namespace

TEST_F(CascadeFixture, CascadingPathsDeleteChildrenBeforeTheirOwnersAndTheObjectLast)
{
    auto first = insert(*customer);
    EXPECT_EQ(first->primaryKey()->description()->utf8(), "1");
    // A stale expression goes in so that the test can tell a reference reset to null from one left
    // untouched.
    Ref<OVSQLExpression> handedBack = OVSQLExpression::expressionForString(*"stale"_s);
    auto statements = deleteStatements(*first, 0, &handedBack);
    ASSERT_GE(statements->count(), 5u);
    auto texts = statementTexts(*statements);
    // The order matters because the subquery reads ORDERS: were the orders deleted first, it would
    // find no rows and the order lines would stay behind. The same holds for PARTY, whose
    // condition reads PERSON.
    EXPECT_EQ(texts[0], "DELETE FROM \"ORDERLINE\" WHERE ORDERID IN (SELECT \"ID\" FROM \"ORDERS\" WHERE \"CUSTOMERID\" = 1)");
    EXPECT_EQ(texts[1], "DELETE FROM \"ORDERS\" WHERE \"CUSTOMERID\" = 1");
    EXPECT_EQ(texts[2], "DELETE FROM \"PARTY\" WHERE ID in (SELECT \"ID\" FROM \"PERSON\" WHERE \"CUSTOMERID\" = 1)")
        << "the family of the destination's root entity goes first";
    EXPECT_EQ(texts[3], "DELETE FROM \"PERSON\" WHERE \"CUSTOMERID\" = 1");
    EXPECT_EQ(texts.size(), 5u) << "nullified notes add nothing; the account key is nil";
    EXPECT_NE(texts.back().find("DELETE FROM \"CUSTOMER\""), std::string::npos) << texts.back();
    EXPECT_FALSE(handedBack) << "no recursion stopped";

    EXPECT_EQ(selectsFor("OrderLine"), (std::vector<std::string> {"SELECT \"ID\" FROM \"ORDERLINE\" WHERE ORDERID IN (SELECT \"ID\" FROM \"ORDERS\" WHERE \"CUSTOMERID\" = 1)"}));
    EXPECT_EQ(selectsFor("Order"), (std::vector<std::string> {"SELECT \"ID\" FROM \"ORDERS\" WHERE \"CUSTOMERID\" = 1"}));
    EXPECT_EQ(selectsFor("Person").size(), 1u);
    EXPECT_TRUE(selectsFor("Note").empty());
    EXPECT_EQ(&as<Array>(selects->objectForKey("Order"))->objectAtIndex(0)->objectClass(), &OVCascadeTestExpression::staticClass());
}

TEST_F(CascadeFixture, ADenyingRelationshipRefusesTheDeletion)
{
    auto denied = insert(*customer);
    // No account with the key 9 exists in the context; a key that is not nil is enough for the
    // refusal.
    denied->takeValueForKey(Number::numberWithInt(9).get(), text("accountId").get());
    try {
        deleteStatements(*denied, 0);
        ADD_FAILURE() << "the account denies the deletion";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "Deletion denied (Customer::account)");
    }
}

TEST_F(CascadeFixture, ARecursiveRelationshipIsFollowedAsOftenAsAllowed)
{
    auto root = insert(*node);
    Ref<OVSQLExpression> handedBack;
    // Without further recursion three statements remain: grandchildren, children and the node
    // itself.
    auto texts = statementTexts(*deleteStatements(*root, 0, &handedBack));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "DELETE FROM \"NODE\" WHERE PARENTID IN (SELECT \"ID\" FROM \"NODE\" WHERE \"PARENTID\" = 1)");
    EXPECT_EQ(texts[1], "DELETE FROM \"NODE\" WHERE \"PARENTID\" = 1");
    ASSERT_TRUE(handedBack) << "the second occurrence hands its SELECT back";
    EXPECT_EQ(handedBack->description()->utf8(), "SELECT \"ID\" FROM \"NODE\" WHERE PARENTID IN (SELECT \"ID\" FROM \"NODE\" WHERE \"PARENTID\" = 1)");
    EXPECT_EQ(selectsFor("Node").size(), 2u) << "one per cascaded path, the stopped one included";

    // A new dictionary keeps the SELECTs of the first call from mixing with those of the second.
    selects = MutableDictionary::dictionary();
    EXPECT_EQ(deleteStatements(*root, 1)->count(), 4u) << "one more level with one recursion allowed";
}

TEST_F(CascadeFixture, KeysAbove32BitsAreKeptWhole)
{
    auto big = insert(*node);
    // The value exceeds 4294967295; cut to 32 bits it would read 705032704 in the statement. It is
    // set twice, as the primary key and as "id", the source attribute of the children join.
    big->setPrimaryKey(Number::numberWithLongLong(5000000000LL).get());
    big->takeValueForKey(Number::numberWithLongLong(5000000000LL).get(), text("id").get());
    auto texts = statementTexts(*deleteStatements(*big, 0));
    EXPECT_EQ(texts[1], "DELETE FROM \"NODE\" WHERE \"PARENTID\" = 5000000000");
}

TEST_F(CascadeFixture, WithoutCascadesOnlyTheObjectsOwnRowsGo)
{
    // An entity of a meta class owns a table below its root's: its row goes from both.
    auto txObject = tableEntity("TXObject", "TXOBJECT");
    auto rootClass = make<TestClassRow>(true);
    txObject->setTXClass(rootClass.get());
    auto invoice = entityNamed("Invoice", txObject.get());
    invoice->setExternalName(text("INVOICE").get());
    auto invoiceClass = make<TestClassRow>(true, "Test_Invoice");
    invoice->setTXClass(invoiceClass.get());
    model->add(txObject.get());
    model->add(invoice.get());
    auto plain = insert(*invoice);
    auto texts = statementTexts(*deleteStatements(*plain, 0));
    ASSERT_EQ(texts.size(), 2u);
    // The row of the lower table goes before the row of the root's table, and without a cascade no
    // SELECT is recorded.
    EXPECT_NE(texts[0].find("DELETE FROM \"INVOICE\""), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("DELETE FROM \"TXOBJECT\""), std::string::npos) << texts[1];
    EXPECT_EQ(selects->count(), 0u);
}
