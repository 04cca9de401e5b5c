/*
 * Checks OVEntity on small models built by hand: unique names, inheritance of attributes and
 * relationships, key paths, shared tables, schema rules, custom logic instances, export rules and
 * property lists. Each test creates entities, hangs attributes and relationships on them and
 * compares the names in the resulting lists, so most expectations fix the order as well as the
 * content. Two fixtures hold models that several tests need; GoogleTest builds a new one for each
 * test, so a test may change its model freely. The user language and the switch for exporting
 * everything are not part of a model, and the tests that change them set them back. Several tests
 * ask for a value before and after a change, because the entity remembers merged results.
 */
#include "Entavo/Model/OVEntity.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/ResourceBundles/SRBundleExtension.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVValue.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using Names = std::vector<std::string>;

namespace {

// Joins the two attributes before the relationship is handed to the source entity. Callers may
// drop the returned reference: KeyPaths does so with "lines" and still finds it later, which works
// because the entity holds its own.
Ref<TestRelationship> joinedRelationship(const char* name, OVEntity& source, OVAttribute* sourceAttribute,
    OVEntity& destination, OVAttribute* destinationAttribute, bool toMany = false)
{
    auto relationship = make<TestRelationship>(name, &destination);
    relationship->join(sourceAttribute, destinationAttribute);
    relationship->toMany = toMany;
    source.addRelationship(relationship.get());
    return relationship;
}

// The order of the arguments is kept, which matters to the tests on constraints and indexes, where
// the column order is part of the rule.
Ref<Array> texts(std::initializer_list<const char*> utf8)
{
    Array::Elements elements;
    for (const char* item : utf8)
        elements.emplace_back(text(item));
    return Array::withElements(std::move(elements));
}

// Only InternalInconsistencyException is turned into text. An exception of another type passes
// through and fails the running test.
std::string inconsistencyReason(const std::function<void()>& action)
{
    try {
        action();
    } catch (const InternalInconsistencyException& exception) {
        return exception.reason().utf8();
    }
    // A text instead of an empty result, so that a comparison with the expected reason fails
    // readably when the action raised nothing.
    return "nothing raised";
}

} // namespace

// Custom-logic class found by module and class name.
class Shop_Customer : public Object {
    OBJECT_CLASS(Shop_Customer)
public:
    // The tests do not call this themselves: a changed reportedEntity shows that
    // createCustomInstance reported the entity to the instance.
    void setEntity(OVEntity* entity) { reportedEntity = entity; }
    // Not owning, and used just for comparing addresses. It holds the entity reported last, so a
    // shared instance shows who asked most recently.
    OVEntity* reportedEntity = nullptr;
};
// The method is registered under the text "setEntity:", so it can be called by name. Changing the
// text without changing the caller would leave reportedEntity null.
DEFINE_CLASS(Shop_Customer, Object, c.method("setEntity:", &Shop_Customer::setEntity););

// Attributes and relationships of one entity share a single set of names, whichever kind came
// first. Actions and values are each checked among themselves.
TEST(OVEntityTest, NamesAreUniqueAmongOwnAttributesAndRelationships)
{
    auto customer = entityNamed("Customer");
    auto invoice = entityNamed("Invoice");
    auto special = entityNamed("SpecialInvoice", invoice.get());
    invoice->addRelationship(make<TestRelationship>("customer", customer.get()).get());
    invoice->addAttribute(storedAttribute("number").get());

    EXPECT_EQ(inconsistencyReason([&] { invoice->addAttribute(storedAttribute("customer").get()); }),
        "The attribute customer cannot be added to the entity Invoice: the name is already used by an attribute or "
        "relationship.");
    {
        // Opened just around the refused relationship, so that the count of two lines covers this
        // call alone: one line for each of the two dictionaries, logged before the exception.
        LogCapture log;
        EXPECT_EQ(inconsistencyReason([&] { invoice->addRelationship(make<TestRelationship>("number", customer.get()).get()); }),
            "The relationship to Customer cannot be added as number to the entity Invoice: the name is already used by "
            "an attribute or relationship.");
        ASSERT_EQ(log.lines.size(), 2u);
        // Searching backwards from position 0 can match at the start only, so a result of 0 means
        // "begins with". The rest of the line, the dictionary's content, is not compared.
        EXPECT_EQ(log.lines[0].rfind("_attributeDic ", 0), 0u);
        EXPECT_EQ(log.lines[1].rfind("_relationshipDic ", 0), 0u);
    }

    // An inherited name may be declared again; the sub-entity's declaration wins.
    auto ownNumber = storedAttribute("number", "VARCHAR", "NSString");
    special->addAttribute(ownNumber.get());
    special->addAttribute(storedAttribute("customer").get());
    EXPECT_EQ(ownNumber->entity(), special.get());
    // Three attributes are declared along the lineage: number on Invoice, number and customer on
    // SpecialInvoice. The merged list has two, because the own number takes the place of the
    // inherited one.
    auto all = special->allAttributes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], ownNumber);

    auto action = make<OVAction>();
    action->setName(text("print").get());
    invoice->addAction(action.get());
    EXPECT_EQ(action->entity(), invoice.get());
    auto again = make<OVAction>();
    again->setName(text("print").get());
    EXPECT_EQ(inconsistencyReason([&] { invoice->addAction(again.get()); }),
        "The name print is already used by an action or value of the entity Invoice.");
    auto value = make<OVValue>();
    value->setName(text("print").get());
    // A value may carry the name of an action: "print" is already taken by an action here, yet
    // adding the value must not raise. Only the second value named "print" is refused below.
    invoice->addValue(value.get());
    auto valueAgain = make<OVValue>();
    valueAgain->setName(text("print").get());
    EXPECT_THROW(invoice->addValue(valueAgain.get()), InternalInconsistencyException);

    // The texts follow the user's language.
    setUserLanguage(1);
    // The refusal is the same as at the start of the test, so only the language of the text
    // differs.
    auto german = inconsistencyReason([&] { invoice->addAttribute(storedAttribute("customer").get()); });
    // Set back before the comparison, so that the other tests, which expect English texts, do not
    // depend on this one.
    setUserLanguage(0);
    EXPECT_EQ(german, "Das Attribut customer kann nicht zur Entität Invoice hinzugefügt werden: der Name ist bereits ein "
                      "Attribut oder eine Beziehung.");
}

// The merged lists are kept between model changes; every change in the lineage shows at the next
// ask, also after the lists were asked before it.
TEST(OVEntityTest, InheritedListsFollowEveryChangeOfTheLineage)
{
    auto customer = entityNamed("Customer");
    auto invoice = entityNamed("Invoice");
    auto special = entityNamed("SpecialInvoice", invoice.get());
    auto other = entityNamed("Document");
    invoice->addAttribute(storedAttribute("number").get());
    invoice->addRelationship(make<TestRelationship>("customer", customer.get()).get());
    special->addAttribute(storedAttribute("discount").get());
    other->addAttribute(storedAttribute("title").get());

    // Each entry: "<attribute or relationship name>@<owning entity>", sorted.
    auto lineage = [&] {
        Names names;
        // The owner is part of each entry because a name alone cannot tell an inherited attribute
        // from one declared again: number@Invoice becomes number@SpecialInvoice while the name
        // stays.
        for (const auto& attribute : special->allAttributes())
            names.push_back(attribute->name()->utf8() + "@" + attribute->entity()->name()->utf8());
        for (const auto& relationship : special->allRelationships())
            names.push_back(relationship->name()->utf8() + "@" + relationship->entity()->name()->utf8());
        // Sorted so that the steps test the content of the lists and not their order, which has a
        // test of its own.
        std::sort(names.begin(), names.end());
        return names;
    };
    // One change to the shared model, with the state of the whole lineage expected after it. The
    // label is printed when the comparison fails.
    struct Step {
        const char* change;
        std::function<void()> apply;
        Names expected;
    };
    // The steps build on each other and cannot be reordered. For example, "parent exchanged" drops
    // date@Invoice, added in the second step, and brings title@Document, while number stays
    // because SpecialInvoice has declared its own by then.
    const Step steps[] = {
        {"as built", [] {}, {"customer@Invoice", "discount@SpecialInvoice", "number@Invoice"}},
        {"attribute added to the parent", [&] { invoice->addAttribute(storedAttribute("date").get()); },
            {"customer@Invoice", "date@Invoice", "discount@SpecialInvoice", "number@Invoice"}},
        {"inherited attribute declared again", [&] { special->addAttribute(storedAttribute("number").get()); },
            {"customer@Invoice", "date@Invoice", "discount@SpecialInvoice", "number@SpecialInvoice"}},
        {"relationship removed from the parent", [&] { invoice->removeRelationship(*text("customer")); },
            {"date@Invoice", "discount@SpecialInvoice", "number@SpecialInvoice"}},
        {"own relationship added", [&] { special->addRelationship(make<TestRelationship>("payer", customer.get()).get()); },
            {"date@Invoice", "discount@SpecialInvoice", "number@SpecialInvoice", "payer@SpecialInvoice"}},
        {"parent exchanged", [&] { special->setParentEntity(other.get()); },
            {"discount@SpecialInvoice", "number@SpecialInvoice", "payer@SpecialInvoice", "title@Document"}},
        {"parent taken away", [&] { special->setParentEntity(nullptr); },
            {"discount@SpecialInvoice", "number@SpecialInvoice", "payer@SpecialInvoice"}},
    };
    for (const Step& step : steps) {
        step.apply();
        // Asking after each step also fills the merged lists again, so the next change meets lists
        // that are already remembered. The first step changes nothing and serves to fill them
        // once.
        EXPECT_EQ(lineage(), step.expected) << step.change;
    }
}

// The key moves to the front wherever it was declared: Business adds a, id, b and yields id, a, b.
// Below that come the attributes of the sub-entity in their own order.
TEST(OVEntityTest, SelectOrderPutsThePrimaryKeyFirstAndInheritedAttributesBeforeOwn)
{
    auto root = entityNamed("Business");
    auto id = storedAttribute("id");
    root->addAttribute(storedAttribute("a").get());
    root->addAttribute(id.get());
    root->addAttribute(storedAttribute("b").get());
    root->setPrimaryKeyAttribute(id.get());

    auto sub = entityNamed("Company", root.get());
    // The same name as the key of Business, so the merged list must show id once, not twice.
    auto ownId = storedAttribute("id");
    sub->addAttribute(storedAttribute("c").get());
    sub->addAttribute(ownId.get());
    sub->addAttribute(derivedAttribute("d").get());
    sub->setPrimaryKeyAttribute(ownId.get());

    auto txObject = entityNamed("TXObject");
    auto txId = storedAttribute("id");
    txObject->addAttribute(storedAttribute("creation").get());
    txObject->addAttribute(txId.get());
    txObject->setPrimaryKeyAttribute(txId.get());
    auto below = entityNamed("Shop_Item", txObject.get());
    // A key with another name than the inherited one. It is left out while the id of TXObject is
    // in the list and returns as soon as TXObject is suppressed.
    auto itemId = storedAttribute("itemId");
    below->addAttribute(storedAttribute("f").get());
    below->addAttribute(itemId.get());
    below->setPrimaryKeyAttribute(itemId.get());

    struct Case {
        const char* label;
        OVEntity* entity;
        // The two arguments of allAttributes: concrete leaves out derived attributes such as d,
        // suppress leaves out what TXObject contributes.
        bool concrete, suppress;
        Names expected;
    };
    // Shop_Item shows both sides of suppression: with TXObject the list is id, creation, f, and
    // without it itemId, f. TXObject itself has nothing left when it is suppressed.
    const Case cases[] = {
        {"root", root.get(), false, false, {"id", "a", "b"}},
        {"sub-entity", sub.get(), false, false, {"id", "a", "b", "c", "d"}},
        {"sub-entity, stored only", sub.get(), true, false, {"id", "a", "b", "c"}},
        {"below TXObject", below.get(), true, false, {"id", "creation", "f"}},
        {"below suppressed TXObject", below.get(), true, true, {"itemId", "f"}},
        {"suppressed TXObject", txObject.get(), false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(namesOf(c.entity->allAttributes(c.concrete, c.suppress)), c.expected);
    }
    // Both entities have an id, and here the object from the root is returned. The call without
    // arguments in the first test hands out the redeclared attribute instead, so the two forms are
    // not interchangeable.
    EXPECT_EQ(sub->allAttributes(false, false).front(), id);
}

// A chain of four entities: TXObject, Shop_Document with a table of its own, and Shop_Invoice and
// Shop_Credit, which both live in the table of Shop_Document. Each level adds attributes with
// distinct names, so a list of names shows which levels took part and in which order.
class MetaDerivedEntities : public ::testing::Test {
protected:
    void SetUp() override
    {
        txObject = entityNamed("TXObject");
        txId = storedAttribute("id");
        txObject->addAttribute(txId.get());
        txObject->setPrimaryKeyAttribute(txId.get());

        table = entityNamed("Shop_Document", txObject.get());
        // The row decides about the table: true stands for a class with its own table, false for
        // one that shares the table of an ancestor. TXObject gets no row at all.
        table->setTXClass(tableRow.get());
        tableId = storedAttribute("documentId");
        table->addAttribute(tableId.get());
        table->addAttribute(storedAttribute("t1").get());
        table->setPrimaryKeyAttribute(tableId.get());

        shared = entityNamed("Shop_Invoice", table.get());
        shared->setTXClass(sharedRow.get());
        shared->addAttribute(storedAttribute("u1").get());
        // Derived, so it must be missing from every list of columns and still appear where all
        // attributes are asked for.
        shared->addAttribute(derivedAttribute("u2").get());

        deeper = entityNamed("Shop_Credit", shared.get());
        deeper->setTXClass(deeperRow.get());
        deeper->addAttribute(storedAttribute("v1").get());
    }

    // The fixture has to hold the rows, because an entity does not keep its row alive: once the
    // last reference is dropped, the entity no longer counts as having a table class.
    Ref<TestClassRow> tableRow = make<TestClassRow>(true);
    Ref<TestClassRow> sharedRow = make<TestClassRow>(false);
    Ref<TestClassRow> deeperRow = make<TestClassRow>(false);
    Ref<OVEntity> txObject, table, shared, deeper;
    Ref<OVAttribute> txId, tableId;
};

// Expectations on the shared table, from the table entity itself, from the levels below it and
// from TXObject above it.
TEST_F(MetaDerivedEntities, ASubClassSharesItsParentsTableAndKey)
{
    EXPECT_EQ(shared->tableEntity(), table.get());
    EXPECT_EQ(deeper->tableEntity(), table.get());
    // Without a meta row there is no table entity to find, yet TXObject still counts as a table
    // entity and names its object IDs after itself, as checked below.
    EXPECT_EQ(txObject->tableEntity(), nullptr);
    EXPECT_FALSE(shared->isTableEntity());
    EXPECT_TRUE(table->isTableEntity());
    EXPECT_TRUE(txObject->isTableEntity());
    EXPECT_EQ(shared->primaryKeyAttribute(), tableId);
    // The single key is inherited from the table entity, but the list of key attributes holds an
    // entity's own ones, so it is empty for Shop_Invoice. Code that needs the effective key has to
    // ask for the single one.
    EXPECT_TRUE(shared->primaryKeyAttributes().empty());
    EXPECT_EQ(table->primaryKeyAttributes().size(), 1u);
    // Object IDs carry the name of the table entity, so a Shop_Invoice and a Shop_Document share
    // one ID space, as they share one table.
    EXPECT_EQ(shared->objectIDEntityName()->utf8(), "Shop_Document");
    EXPECT_EQ(txObject->objectIDEntityName()->utf8(), "TXObject");
    EXPECT_TRUE(table->isResponsibleForSchemaModifications());
    EXPECT_FALSE(shared->isResponsibleForSchemaModifications());
    EXPECT_TRUE(txObject->isResponsibleForSchemaModifications());
    // Unlike TXObject itself, an entity whose name merely starts with it is not responsible for
    // its schema.
    EXPECT_FALSE(entityNamed("TXObject_Shop")->isResponsibleForSchemaModifications());
}

// The table entity is remembered between model changes: moved under another table, an entity
// answers that one; once the meta row of its table entity is gone, none.
TEST_F(MetaDerivedEntities, TheTableEntityFollowsAMoveAndAMetaRowGone)
{
    // This first question makes the entity remember its table. Without it the checks after the
    // move could not notice an outdated answer.
    ASSERT_EQ(deeper->tableEntity(), table.get());
    auto otherRow = make<TestClassRow>(true);
    auto other = entityNamed("Shop_Order", txObject.get());
    other->setTXClass(otherRow.get());
    // Taken out of the old parent before it is added to the new one, so that it hangs under one
    // parent at a time.
    shared->removeSubEntity(deeper.get());
    other->addSubEntity(deeper.get());
    EXPECT_EQ(deeper->tableEntity(), other.get());
    EXPECT_EQ(deeper->objectIDEntityName()->utf8(), "Shop_Order");
    EXPECT_EQ(shared->tableEntity(), table.get());

    // Drops the test's reference, which ends the life of the row while the entity still exists.
    // The remembered table entity must not survive that.
    otherRow = nullptr;
    EXPECT_EQ(other->tableEntity(), nullptr);
    // The row of Shop_Credit itself is still there but has no own table, and neither Shop_Order
    // nor TXObject above it can supply one any more.
    EXPECT_EQ(deeper->tableEntity(), nullptr) << "the ancestors have no table class left";
}

// Each list walks the chain differently, so the order of the names tells which way was taken.
TEST_F(MetaDerivedEntities, ColumnListsFollowTheSharedTable)
{
    // The table has to hold the columns of all classes stored in it, hence u1 and v1 from below.
    // The derived u2 has no column, and the id of TXObject is not created here.
    EXPECT_EQ(namesOf(table->createTableAttributes()), (Names {"documentId", "t1", "u1", "v1"}));
    // Inserting starts at the entity itself and goes upwards to the table entity: v1, then u1,
    // then documentId and t1. TXObject is not reached.
    EXPECT_EQ(namesOf(deeper->insertRowAttributes()), (Names {"v1", "u1", "documentId", "t1"}));
    // The same way upwards, but without the entity's own v1 and with the derived u2.
    EXPECT_EQ(namesOf(deeper->parentAttributes()), (Names {"u1", "u2", "documentId", "t1"}));
    // When TXObject takes part, its id stands in the place of documentId. With TXObject suppressed
    // in the next check, documentId comes back in the first position.
    EXPECT_EQ(namesOf(table->selectListAttributes()), (Names {"id", "t1", "u1", "v1"}));
    EXPECT_EQ(namesOf(table->selectListAttributesSuppressTXObject(true)), (Names {"documentId", "t1", "u1", "v1"}));
    // Asked of a class in the middle, the list is the same as for the table entity, including v1
    // from the level below.
    EXPECT_EQ(namesOf(shared->selectListAttributes()), (Names {"id", "t1", "u1", "v1"}));

    // Without meta class rows an entity's table holds its own columns only.
    auto plain = entityNamed("Plain");
    plain->addAttribute(storedAttribute("p").get());
    auto plainSub = entityNamed("PlainSub", plain.get());
    plainSub->addAttribute(storedAttribute("q").get());
    EXPECT_EQ(namesOf(plain->createTableAttributes()), (Names {"p"}));
    EXPECT_EQ(namesOf(plainSub->insertRowAttributes()), (Names {"q"}));
}

// Employee declares one attribute for each case: a key, two names that Person has too, a foreign
// key and two derived attributes, one of them created with the additional flag.
TEST(OVEntityTest, ConcreteAttributesLeaveOutRedeclaredAndComputedOnes)
{
    auto parent = entityNamed("Person");
    parent->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
    parent->addAttribute(storedAttribute("groupId").get());
    auto child = entityNamed("Employee", parent.get());
    auto id = storedAttribute("id");
    child->addAttribute(id.get());
    child->setPrimaryKeyAttribute(id.get());
    child->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
    child->addAttribute(storedAttribute("groupId").get());
    auto foreignKey = storedAttribute("departmentId");
    foreignKey->setIsForeignKey(true);
    child->addAttribute(foreignKey.get());
    child->addAttribute(derivedAttribute("age").get());
    child->addAttribute(derivedAttribute("score", true).get());

    // Opened after the model is built, so that the count of lines covers the questions asked
    // below.
    LogCapture log;
    // name and groupId are left to Person, which declares them first. age is derived and drops
    // out, while score, derived with the flag set, stays.
    EXPECT_EQ(namesOf(child->concreteAttributes()), (Names {"id", "departmentId", "score"}));
    EXPECT_TRUE(log.contains("attribute Employee::groupId not considered concrete 0 0 root "
        + parent->attributeNamed(*text("groupId"))->description()->utf8()));
    // Of the two redeclared attributes only groupId is reported; name is left out without a line.
    EXPECT_EQ(log.lines.size(), 1u);
    // The counterpart: redeclared and derived attributes are in, while the key id and the foreign
    // key departmentId are out.
    EXPECT_EQ(namesOf(child->allNonKeyAttributes()), (Names {"name", "groupId", "age", "score"}));
}

// The same names are declared as stored in one place and as derived in another, so each answer
// shows which declaration was preferred.
TEST(OVEntityTest, AttributeSearchPrefersStoredAttributesOfSubEntities)
{
    auto order = entityNamed("Order");
    order->addAttribute(derivedAttribute("total").get());
    auto special = entityNamed("SpecialOrder", order.get());
    auto storedTotal = storedAttribute("total");
    special->addAttribute(storedTotal.get());
    special->addAttribute(derivedAttribute("rebate").get());
    auto other = entityNamed("OtherOrder", order.get());
    auto storedRebate = storedAttribute("rebate");
    other->addAttribute(storedRebate.get());

    const OVEntity* found = nullptr;
    // Order has a total of its own, but it is derived. With the search in sub-entities switched
    // on, the stored one of SpecialOrder wins, and the last argument receives the entity where it
    // was found.
    EXPECT_EQ(order->findAttributeNamed(*text("total"), false, true, &found), storedTotal);
    EXPECT_EQ(found, special.get());
    EXPECT_TRUE(order->findAttributeNamed(*text("total"))->isDerived());
    // SpecialOrder, added first, has a derived rebate, yet the stored one of OtherOrder is
    // returned. The argument for the finding entity may be null.
    EXPECT_EQ(order->findAttributeNamed(*text("rebate"), false, true, nullptr), storedRebate);
    EXPECT_FALSE(order->findAttributeNamed(*text("rebate")));
    EXPECT_TRUE(special->findAttributeNamed(*text("total"))->isConcrete());
    // Without sub-entity search an inherited attribute is found from below only.
    EXPECT_TRUE(other->findAttributeNamed(*text("total")));
    // Collects the matches from the sub-entities without choosing between them, so both the
    // derived and the stored rebate are listed.
    EXPECT_EQ(namesOf(order->findAttributesNamed(*text("rebate"))), (Names {"rebate", "rebate"}));
}

// An order with three kinds of relationships: customer joined to one object, lines joined to many,
// and agent without any join. SpecialOrder declares nothing itself, so what the tests find through
// it is inherited.
class KeyPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        customer = entityNamed("Customer");
        auto customerId = storedAttribute("id");
        customer->addAttribute(customerId.get());
        customer->setPrimaryKeyAttribute(customerId.get());
        customer->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
        customer->addAttribute(derivedAttribute("total").get());
        customer->addAttribute(derivedAttribute("score", true).get());

        line = entityNamed("Line");
        auto lineOrder = storedAttribute("orderId");
        line->addAttribute(lineOrder.get());
        line->addAttribute(storedAttribute("amount").get());

        order = entityNamed("Order");
        auto orderId = storedAttribute("id");
        order->addAttribute(orderId.get());
        order->setPrimaryKeyAttribute(orderId.get());
        order->addAttribute(storedAttribute("number").get());
        auto foreignKey = storedAttribute("customerId");
        foreignKey->setIsForeignKey(true);
        order->addAttribute(foreignKey.get());
        customerLink = joinedRelationship("customer", *order, foreignKey.get(), *customer, customerId.get());
        joinedRelationship("lines", *order, orderId.get(), *line, lineOrder.get(), true);
        // No join, so there are no columns that lead from an order to its agent. Paths through it
        // can be followed in memory but not in SQL.
        order->addRelationship(make<TestRelationship>("agent", customer.get()).get());

        special = entityNamed("SpecialOrder", order.get());
    }

    Ref<OVEntity> customer, line, order, special;
    Ref<TestRelationship> customerLink;
};

// Follows paths from SpecialOrder. The flag reports that some part of the path cannot be read from
// the database.
TEST_F(KeyPaths, AttributesAlongRelationshipsAndWhetherMemoryMustEvaluateThem)
{
    struct Case {
        const char* path;
        bool found;
        bool inMemory;
    };
    // agent.name needs memory because of the relationship, customer.total because of the derived
    // attribute at its end. customer.score is derived too but created with the flag, so the
    // database can deliver it. A path that is not found leaves the flag alone.
    const Case cases[] = {
        {"number", true, false},
        {"customer.name", true, false},
        {"agent.name", true, true},
        {"customer.total", true, true},
        {"customer.score", true, false},
        {"lines.amount", true, false},
        {"customer.missing", false, false},
        {"nothing.name", false, false},
        {"missing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Has to start as false for each case, because a lookup may raise the flag but does not
        // lower it.
        bool inMemory = false;
        auto attribute = special->attributeForDefinition(*text(c.path), &inMemory);
        EXPECT_EQ(bool(attribute), c.found);
        EXPECT_EQ(inMemory, c.inMemory);
        // The general search must agree with the definition lookup when it is told to follow paths
        // by its second argument.
        EXPECT_EQ(bool(special->findAttributeNamed(*text(c.path), true)), c.found);
    }
    // A flag that is already set stays set.
    bool inMemory = true;
    special->attributeForDefinition(*text("customer.name"), &inMemory);
    EXPECT_TRUE(inMemory);
}

// Stricter than finding an attribute: lines.amount exists and is stored, but it goes through a
// to-many relationship and is refused as a key for SQL.
TEST_F(KeyPaths, KeysThatSQLCanQualifyAndSortOn)
{
    struct Case {
        const char* key;
        bool valid;
    };
    const Case cases[] = {
        {"", false},
        {"number", true},
        {"customer.name", true},
        {"customer.score", true},
        {"customer.total", false},
        {"lines.amount", false},
        {"agent.name", false},
        {"customer.missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(special->isValidKeyForExternalQualification(text(c.key).get()), c.valid);
    }
    // A missing key is answered with false, as the empty one is, and does not raise.
    EXPECT_FALSE(special->isValidKeyForExternalQualification(nullptr));

    auto orderings = [](const char* key) {
        return Array::withObjects({SRSortOrdering::sortOrderingWithKey(*text(key), true)});
    };
    // An empty list of orderings passes, so callers need not treat "unsorted" separately.
    EXPECT_TRUE(order->checkSortOrderings(*Array::array()));
    EXPECT_TRUE(order->checkSortOrderings(*orderings("number")));
    // Valid as a qualifier key above, but sorting accepts attributes of the entity itself and no
    // path through a relationship.
    EXPECT_FALSE(order->checkSortOrderings(*orderings("customer.name")));
    EXPECT_FALSE(order->checkSortOrderings(*orderings("missing")));

    EXPECT_TRUE(special->isValidPropertyKey(*text("customer.name")));
    // A property key may end at a relationship, even a to-many one, unlike the keys for SQL.
    EXPECT_TRUE(special->isValidPropertyKey(*text("lines")));
    EXPECT_FALSE(special->isValidPropertyKey(*text("customer.nothing")));
}

// Looks relationships up by name, path, destination and foreign key, from the entity that declares
// them and from the one below it.
TEST_F(KeyPaths, RelationshipLookups)
{
    const OVEntity* found = nullptr;
    EXPECT_EQ(special->findRelationshipNamed(*text("customer"), false, false, &found), customerLink);
    // The finding entity is the one that declares the relationship, Order, not SpecialOrder, which
    // was asked.
    EXPECT_EQ(found, order.get());
    auto address = entityNamed("Address");
    customer->addRelationship(make<TestRelationship>("address", address.get()).get());
    EXPECT_EQ(special->relationshipForDefinition(*text("customer.address"))->name()->utf8(), "address");
    EXPECT_EQ(special->findRelationshipNamed(*text("customer.address"), true)->name()->utf8(), "address");
    // Without the flag for paths the whole text is taken as one name, and no relationship is
    // called "customer.address".
    EXPECT_FALSE(special->findRelationshipNamed(*text("customer.address")));
    EXPECT_FALSE(special->relationshipForDefinition(*text("lines.nothing")));

    // A relationship declared below is found only when sub-entities are searched.
    special->addRelationship(make<TestRelationship>("approver", customer.get()).get());
    EXPECT_FALSE(order->findRelationshipNamed(*text("approver")));
    EXPECT_TRUE(order->findRelationshipNamed(*text("approver"), false, true, nullptr));

    // approver and agent lead to the same entity but have no join, so they do not compete with the
    // joined customer.
    EXPECT_EQ(special->findRelationshipToEntity(*customer), customerLink);
    // A second joined relationship to the same destination makes the question ambiguous. It starts
    // at number, so that the foreign key customerId still belongs to one relationship only.
    auto second = joinedRelationship("buyer", *order, order->attributeNamed(*text("number")).get(), *customer,
        customer->primaryKeyAttribute().get());
    {
        LogCapture log;
        // With several candidates the one added later is returned, and a single line in the log
        // warns about it. Callers that need a certain relationship should ask by name.
        EXPECT_EQ(order->findRelationshipToEntity(*customer), second);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("ATTENTION: Multiple relationships found: ", 0), 0u);
    }
    EXPECT_EQ(special->relationshipForForeignKeyAttribute(order->attributeNamed(*text("customerId")).get()), customerLink);
    EXPECT_EQ(namesOf(order->toManyRelationships()), (Names {"lines"}));
    EXPECT_EQ(namesOf(special->relationshipsVisitChildren()), (Names {"approver"}));
    // Four from Order, namely customer, lines, agent and buyer, and approver from SpecialOrder.
    // The address added to Customer does not count.
    EXPECT_EQ(order->allRelationshipsVisitChildren().size(), 5u);
}

// Document, Invoice and Credit each declare a relationship under another name on the same two
// columns. The fourth one, agent, has the same columns with source and destination exchanged and
// so must not match.
TEST(OVEntityTest, InheritedRelationshipsWithTheSameJoin)
{
    auto customer = entityNamed("Customer");
    auto customerId = storedAttribute("id");
    customer->addAttribute(customerId.get());
    customer->setPrimaryKeyAttribute(customerId.get());
    auto document = entityNamed("Document");
    auto foreignKey = storedAttribute("customerId");
    document->addAttribute(foreignKey.get());
    auto invoice = entityNamed("Invoice", document.get());
    auto credit = entityNamed("Credit", invoice.get());

    auto top = joinedRelationship("customer", *document, foreignKey.get(), *customer, customerId.get());
    auto middle = joinedRelationship("client", *invoice, foreignKey.get(), *customer, customerId.get());
    auto lowest = joinedRelationship("payer", *credit, foreignKey.get(), *customer, customerId.get());
    auto unrelated = joinedRelationship("agent", *credit, customerId.get(), *customer, foreignKey.get());

    // Climbs to the topmost declaration with the same join. A relationship without an equal one
    // above it, such as agent, is its own root.
    EXPECT_EQ(credit->rootRelationshipForRelationship(*lowest), top);
    EXPECT_EQ(credit->rootRelationshipForRelationship(*unrelated), unrelated);
    // The second argument leaves out the relationship asked about. The others follow from the
    // nearest entity upwards.
    EXPECT_EQ(namesOf(credit->relevantRelationshipsForRelationship(*lowest, true)), (Names {"client", "customer"}));
    EXPECT_EQ(namesOf(credit->relevantRelationshipsForRelationship(*lowest, false)), (Names {"payer", "client", "customer"}));
    EXPECT_TRUE(credit->hasRelationshipWithSourceAttribute(foreignKey.get(), customerId.get()));
    // The exchanged join exists on Credit, further down, and is not visible from Document.
    EXPECT_FALSE(document->hasRelationshipWithSourceAttribute(customerId.get(), foreignKey.get()));
    // Three relationships have this join; the one declared nearest to the entity asked is
    // returned.
    EXPECT_EQ(credit->relationshipWithSourceAttribute(foreignKey.get(), customerId.get()), lowest);

    // The second constraint on the same columns is left to the first.
    credit->validateForeignKeyConstraintCreationForRelationship(*lowest);
    credit->validateForeignKeyConstraintCreationForRelationship(*unrelated);
    document->validateForeignKeyConstraintCreationForRelationship(*top);
    EXPECT_TRUE(lowest->isProtocolRelationship);
    EXPECT_FALSE(unrelated->isProtocolRelationship);
    EXPECT_FALSE(top->isProtocolRelationship);
    // The join equals the one of payer, but a to-many relationship has no foreign key constraint
    // on its own side, so it is not marked.
    auto list = joinedRelationship("payments", *credit, foreignKey.get(), *customer, customerId.get(), true);
    credit->validateForeignKeyConstraintCreationForRelationship(*list);
    EXPECT_FALSE(list->isProtocolRelationship);

    auto flattened = make<TestRelationship>("friends", customer.get());
    // Defined by a path over other relationships and without a join. There is nothing to compare,
    // so no relevant relationships are found and it is its own root.
    flattened->definition = {"customer", "friends"};
    credit->addRelationship(flattened.get());
    EXPECT_TRUE(credit->relevantRelationshipsForRelationship(*flattened, false).empty());
    EXPECT_EQ(credit->rootRelationshipForRelationship(*flattened), flattened);
    EXPECT_EQ(namesOf(credit->findRelationshipsWithFirstDefinitionComponent(*text("customer"))), (Names {"friends"}));
}

// Asks the parent entity about columns, some of which belong to rules declared on the sub-entity.
// The column names are the attribute names in capitals.
TEST(OVEntityTest, SchemaRulesCompareColumnNamesInOrder)
{
    auto entity = entityNamed("Item");
    auto sub = entityNamed("Part", entity.get());
    entity->addAttribute(storedAttribute("code").get());
    entity->addAttribute(storedAttribute("variant").get());
    entity->addAttribute(derivedAttribute("label").get());
    sub->addAttribute(storedAttribute("serial").get());
    auto supplierId = storedAttribute("supplierId");
    sub->addAttribute(supplierId.get());
    auto supplier = entityNamed("Supplier");
    auto id = storedAttribute("id");
    supplier->addAttribute(id.get());
    joinedRelationship("supplier", *sub, supplierId.get(), *supplier, id.get());
    joinedRelationship("parts", *supplier, id.get(), *sub, supplierId.get(), true);
    entity->addUniqueConstraintAttributes(texts({"code", "variant"}).get());
    // label is derived and has no column, so the index covers CODE alone. This is why the single
    // column is expected to have an index below.
    entity->addExplicitIndexAttributes(texts({"code", "label"}).get());
    sub->addUniqueConstraintAttributes(texts({"serial"}).get());

    struct Case {
        // An initializer list does not own its elements. They live as long as the array of cases,
        // so a case must not be copied out to something that lives longer.
        std::initializer_list<const char*> columns;
        bool unique, index, foreignKey;
    };
    // CODE and VARIANT are unique together in this order only; exchanged, or CODE alone, they are
    // not. SERIAL and SUPPLIERID come from the sub-entity. The last row shows that capitals
    // matter.
    const Case cases[] = {
        {{"CODE", "VARIANT"}, true, false, false},
        {{"VARIANT", "CODE"}, false, false, false},
        {{"CODE"}, false, true, false},
        {{"SERIAL"}, true, false, false},
        {{"SUPPLIERID"}, false, false, true},
        {{"supplierid"}, false, false, false},
    };
    for (const auto& c : cases) {
        auto columns = texts(c.columns);
        SCOPED_TRACE(columns->description()->utf8());
        EXPECT_EQ(entity->shouldHaveUniqueConstraintForColumnNames(*columns), c.unique);
        EXPECT_EQ(entity->shouldHaveExplicitIndexForColumnNames(*columns), c.index);
        EXPECT_EQ(entity->shouldHaveForeignKeyConstraintForColumnNames(*columns), c.foreignKey);
    }
    // The column ID is the source of the to-many relationship parts. The constraint belongs to the
    // other side, where supplierId is stored.
    EXPECT_FALSE(supplier->shouldHaveForeignKeyConstraintForColumnNames(*texts({"ID"})));
}

TEST(OVEntityTest, KindsOfEntities)
{
    auto root = entityNamed("Business");
    auto company = entityNamed("Company", root.get());
    auto other = entityNamed("Person");
    auto anyObject = entityNamed("TXObject_Contacts");
    LogCapture log;
    EXPECT_TRUE(company->isKindOfEntity(company.get()));
    EXPECT_TRUE(company->isKindOfEntity(root.get()));
    EXPECT_FALSE(root->isKindOfEntity(company.get()));
    EXPECT_FALSE(company->isKindOfEntity(other.get()));
    // The two entities are not connected, so it is the name starting with TXObject that makes any
    // entity count as this kind.
    EXPECT_TRUE(other->isKindOfEntity(anyObject.get()));
    // Checked before the null question, so that the warning found afterwards can come from that
    // call only.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(company->isKindOfEntity(nullptr));
    EXPECT_TRUE(log.contains("Warning: isKindOfEntity called with argument nil"));

    // Turning a name into an entity needs the model. Without one the question raises instead of
    // answering false.
    EXPECT_EQ(inconsistencyReason([&] { company->isKindOfEntityNamed(*text("Business")); }), "OVEntity should have ivar _model set!");
    auto model = make<TestModel>();
    model->add(root.get());
    model->add(company.get());
    EXPECT_TRUE(company->isKindOfEntityNamed(*text("Business")));
    // Once there is a model, an unknown name is simply answered with false.
    EXPECT_FALSE(company->isKindOfEntityNamed(*text("Unknown")));
}

// The tree is A with the children B and C, and D below B. D makes the difference visible between
// going level by level and going branch by branch.
TEST(OVEntityTest, InheritanceTraversals)
{
    auto a = entityNamed("A");
    auto b = entityNamed("B", a.get());
    auto c = entityNamed("C", a.get());
    auto d = entityNamed("D", b.get());
    // Level by level: both children come before D. The variant that includes the entity itself
    // puts it at the end, not at the start.
    EXPECT_EQ(namesOf(a->subEntitiesVisitChildren()), (Names {"B", "C", "D"}));
    EXPECT_EQ(namesOf(a->subEntitiesVisitChildrenIncludingSelf()), (Names {"B", "C", "D", "A"}));
    // Branch by branch with the entity first: D follows its parent B and comes before C.
    EXPECT_EQ(namesOf(a->allSubEntitiesIncludingSelf()), (Names {"A", "B", "D", "C"}));
    auto chain = d->superEntitiesIncludingSelf();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2], a.get());
    EXPECT_EQ(d->rootEntity(), a.get());
    // The whole branch leaves: D stays below B, so its root changes from A to B although D itself
    // was not touched.
    a->removeSubEntity(b.get());
    EXPECT_EQ(b->parentEntity(), nullptr);
    EXPECT_EQ(d->rootEntity(), b.get());
    EXPECT_EQ(namesOf(a->subEntities()), (Names {"C"}));
}

TEST(OVEntityTest, ActionsAndValuesAreInherited)
{
    auto parent = entityNamed("Person");
    auto child = entityNamed("Employee", parent.get());
    // The reference returned is dropped right after the action is added; the entity keeps the
    // action alive.
    auto makeAction = [](const char* name) {
        auto action = make<OVAction>();
        action->setName(text(name).get());
        return action;
    };
    parent->addAction(makeAction("becomeCustomer").get());
    child->addAction(makeAction("promote").get());
    EXPECT_EQ(child->findActionNamed(*text("becomeCustomer"))->entity(), parent.get());
    EXPECT_FALSE(parent->findActionNamed(*text("promote")));
    auto all = child->allActions();
    ASSERT_EQ(all.size(), 2u);
    // Inherited actions come before the entity's own.
    EXPECT_EQ(all[0]->name()->utf8(), "becomeCustomer");

    auto value = make<OVValue>();
    value->setName(text("isCustomer").get());
    parent->addValue(value.get());
    EXPECT_EQ(child->findValueNamed(*text("isCustomer")), value);
    EXPECT_EQ(child->allValues().size(), 1u);
    LogCapture log;
    EXPECT_FALSE(child->findValueNamed(*text("isSupplier")));
    // The search passes two entities, Employee and Person, and leaves two lines. Finding nothing
    // is logged but does not raise.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].rfind("Nothing registered for isSupplier ", 0), 0u);
    EXPECT_EQ(log.lines[1], "Nothing registered for isSupplier (null)");
}

// Walks down a chain in which only Shop_Customer has a class defined in this program, and checks
// who creates an instance and who borrows one.
TEST(OVEntityTest, CustomLogicInstanceIsSharedWithSubEntitiesWithoutClass)
{
    auto business = entityNamed("Shop_Business");
    auto businessRow = make<TestClassRow>(true, "Shop_Business");
    business->setTXClass(businessRow.get());
    // The meta row names a class, but none is defined under that name and no ancestor has one, so
    // the result is null.
    EXPECT_FALSE(business->createCustomInstance());

    auto customer = entityNamed("Shop_Customer", business.get());
    auto customerRow = make<TestClassRow>(false, "Shop_Customer");
    customer->setTXClass(customerRow.get());
    // The cast gives null for an object of another class, which the next line turns into a clear
    // failure before the instance is used.
    auto instance = as<Shop_Customer>(customer->createCustomInstance());
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->reportedEntity, customer.get());

    auto vip = entityNamed("Shop_VipCustomer", customer.get());
    auto vipRow = make<TestClassRow>(false, "Shop_VipCustomer");
    vip->setTXClass(vipRow.get());
    // There is no class for Shop_VipCustomer, so it receives the instance of its parent, and that
    // instance is told about the new entity. Code in a shared instance therefore sees the entity
    // that asked last.
    EXPECT_EQ(vip->createCustomInstance(), instance);
    EXPECT_EQ(instance->reportedEntity, vip.get());
    EXPECT_EQ(customer->customInstance(), instance);

    // An entity read from a model directory has no class of its own.
    auto plain = entityNamed("Plain", customer.get());
    EXPECT_EQ(plain->createCustomInstance(), instance);

    // Same name and same row as the customer above; being a meta entity is the sole reason why it
    // gets no instance.
    auto meta = entityNamed("Shop_Customer");
    meta->setTXClass(customerRow.get());
    meta->setIsMetaEntity(true);
    EXPECT_FALSE(meta->createCustomInstance());
}

TEST(OVEntityTest, ExportRules)
{
    auto role = entityNamed("Role");
    role->setIsRoleEntity(true);
    auto help = entityNamed("Help");
    help->setIsHelpEntity(true);
    auto hidden = entityNamed("Hidden");
    hidden->setSuppressImportExport(true);
    auto plain = entityNamed("Plain");

    auto entity = entityNamed("TXClass");
    auto id = storedAttribute("id");
    entity->addAttribute(id.get());
    entity->setPrimaryKeyAttribute(id.get());
    entity->addAttribute(storedAttribute("remark", "VARCHAR", "NSString").get());
    entity->addAttribute(storedAttribute("title", "VARCHAR", "NSString").get());
    auto foreignKey = storedAttribute("ownerId");
    foreignKey->setIsForeignKey(true);
    entity->addAttribute(foreignKey.get());
    auto counter = storedAttribute("numberOfLines");
    counter->setIsNumberOfAttribute(true);
    entity->addAttribute(counter.get());
    // Returns the relationship so that a definition can still be set after adding it. joined
    // decides whether there is a join at all; with neither join nor definition there is nothing to
    // export.
    auto add = [&](const char* name, OVEntity* destination, bool toMany, bool joined) {
        auto relationship = make<TestRelationship>(name, destination);
        relationship->toMany = toMany;
        if (joined)
            relationship->join(id.get(), id.get());
        entity->addRelationship(relationship.get());
        return relationship;
    };
    add("owner", plain.get(), false, true);
    add("secret", hidden.get(), false, true);
    add("lines", plain.get(), true, true);
    add("roles", role.get(), true, true);
    add("links", help.get(), true, true);
    add("computed", plain.get(), true, false);
    // A path over links, whose destination is the help entity. The relationship links is refused
    // itself, but friends leads to an ordinary entity and is exported.
    add("friends", plain.get(), true, false)->definition = {"links", "friends"};
    add("roleFriends", plain.get(), true, false)->definition = {"roles", "friends"};

    struct Case {
        const char* name;
        bool exported;
    };
    // Keys, foreign keys and counters are refused whatever their type. secret fails because its
    // destination suppresses the exchange, links because it leads to a help entity, computed
    // because it has neither join nor definition. An unknown name is refused without raising.
    const Case cases[] = {
        {"remark", false},
        {"title", true},
        {"id", false},
        {"ownerId", false},
        {"numberOfLines", false},
        {"missing", false},
        {"owner", true},
        {"secret", false},
        {"lines", true},
        {"roles", true},
        {"links", false},
        {"computed", false},
        {"friends", true},
        {"roleFriends", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entity->shouldExportPropertyNamed(*text(c.name)), c.exported);
    }
    // With the export of everything switched on, the internal "remark" is exchanged too; keys and
    // counters still are not.
    TXClassDescription::setExportImportAll(true);
    // Switches back when the test ends, even if it ends early through an exception. Otherwise
    // later tests would run with everything exported.
    const ScopeGuard exportAllOff([] { TXClassDescription::setExportImportAll(false); });
    EXPECT_TRUE(entity->shouldExportPropertyNamed(*text("remark")));
    EXPECT_FALSE(entity->shouldExportPropertyNamed(*text("ownerId")));
}

TEST(OVEntityTest, ColumnNamesAndPropertiesForKeys)
{
    auto entity = entityNamed("Item");
    entity->addAttribute(storedAttribute("code").get());
    entity->addAttribute(derivedAttribute("label").get());
    entity->addRelationship(make<TestRelationship>("supplier", entity.get()).get());
    EXPECT_TRUE(entity->columnNamesForKeys(*texts({"code"}))->isEqual(texts({"CODE"}).get()));

    LogCapture log;
    // The attribute is fetched first because its description is part of the message expected.
    auto label = entity->attributeNamed(*text("label"));
    auto expected = "No columnName for attribute " + label->description()->utf8() + " label Item key label";
    EXPECT_EQ(inconsistencyReason([&] { entity->columnNamesForKeys(*texts({"code", "label"})); }), expected);
    EXPECT_TRUE(log.contains(expected));
    // For an unknown key the message has the same form, with (null) where the attribute and its
    // name would be.
    EXPECT_EQ(inconsistencyReason([&] { entity->columnNamesForKeys(*texts({"nothing"})); }),
        "No columnName for attribute (null) (null) Item key nothing");

    // Attributes and relationships are both accepted as keys, whereas column names exist for
    // stored attributes alone.
    EXPECT_EQ(entity->propertiesForKeys(*texts({"code", "supplier"}))->count(), 2u);
    EXPECT_THROW(entity->propertiesForKeys(*texts({"nothing"})), InternalInconsistencyException);
}

// Writing and reading are not mirror images: some settings are not written, and others are written
// but not taken over when a single entity is read back. The expectations below fix which is which.
TEST(OVEntityTest, PropertyListRoundTrip)
{
    auto parent = entityNamed("Business");
    auto parentId = storedAttribute("id");
    parent->addAttribute(parentId.get());
    parent->setPrimaryKeyAttribute(parentId.get());

    auto entity = entityNamed("Customer", parent.get());
    entity->setClassName(text("CustomerClass").get());
    entity->setExternalName(text("crm.C12").get());
    entity->setIsMetaEntity(true);
    entity->setIsRoleEntity(true);
    entity->setSuppressImportExport(true);
    entity->setUserInfo(Dictionary::withEntries({{"remark"_s, "x"_s}}));
    entity->setCareRelationshipName(text("owner").get());
    entity->setInverseCareRelationshipName(text("customers").get());
    auto id = storedAttribute("id");
    entity->addAttribute(id.get());
    entity->setPrimaryKeyAttribute(id.get());
    entity->addAttribute(storedAttribute("title", "VARCHAR", "NSString").get());
    entity->addAttribute(derivedAttribute("total").get());
    entity->addUniqueConstraintAttributes(texts({"title"}).get());
    entity->addRelationship(make<TestRelationship>("owner", parent.get()).get());
    auto silent = make<TestRelationship>("silent", parent.get());
    // Makes this relationship return no list, so that the writer has to skip it with a warning and
    // go on.
    silent->givesPropertyList = false;
    entity->addRelationship(silent.get());

    Ref<Dictionary> list;
    {
        LogCapture log;
        list = entity->propertyList();
        // Counts the matching lines instead of all of them, so other messages logged while writing
        // do not disturb the test.
        auto warnings = std::count_if(log.lines.begin(), log.lines.end(),
            [](const std::string& line) { return line.rfind("Warning: no propertyList for relationship ", 0) == 0; });
        EXPECT_EQ(warnings, 1);
    }
    EXPECT_TRUE(list->objectForKey("className")->isEqual(text("CustomerClass").get()));
    EXPECT_TRUE(list->objectForKey("parent")->isEqual(text("Business").get()));
    EXPECT_TRUE(list->objectForKey("isHelpEntity")->isEqual(text("N").get()));
    EXPECT_TRUE(list->objectForKey("isRoleEntity")->isEqual(text("Y").get()));
    // Although set above, neither this switch nor the user info is written. Empty groups such as
    // the explicit indexes are left out altogether.
    EXPECT_FALSE(list->objectForKey("suppressImportExport"));
    EXPECT_FALSE(list->objectForKey("userInfo"));
    EXPECT_FALSE(list->objectForKey("explicitIndexes"));
    EXPECT_TRUE(list->objectForKey("uniqueConstraints"));
    EXPECT_EQ(as<Array>(list->objectForKey("relationships"))->count(), 1u);
    EXPECT_EQ(as<Array>(list->objectForKey("attributes"))->count(), 3u);

    auto copy = OVEntity::entityWithPropertyList(*list);
    EXPECT_EQ(copy->name()->utf8(), "Customer");
    // The class name is in the list as CustomerClass, yet the entity read back answers its own
    // name.
    EXPECT_EQ(copy->className()->utf8(), "Customer");
    EXPECT_EQ(copy->externalName()->utf8(), "crm.C12");
    EXPECT_TRUE(copy->externalNameHasSchema());
    EXPECT_TRUE(copy->isMetaEntity());
    EXPECT_TRUE(copy->isRoleEntity());
    EXPECT_FALSE(copy->isHelpEntity());
    EXPECT_FALSE(copy->suppressImportExport());
    EXPECT_FALSE(copy->userInfo());
    // Constraints, relationships and the parent are in the list, but reading one entity leaves
    // them unset. Whoever reads has to connect them afterwards.
    EXPECT_FALSE(copy->hasUniqueConstraints());
    EXPECT_TRUE(copy->relationships().empty());
    EXPECT_EQ(copy->parentEntity(), nullptr);
    EXPECT_EQ(copy->careRelationshipName()->utf8(), "owner");
    EXPECT_EQ(copy->inverseCareRelationshipName()->utf8(), "customers");
    // Three attributes were written and two come back: the derived total is not created.
    EXPECT_EQ(namesOf(copy->allAttributes(false)), (Names {"id", "title"}));
    // The key must be the copy's own attribute, not one that still belongs to the original.
    EXPECT_EQ(copy->primaryKeyAttribute()->entity(), copy.get());
    auto written = as<Array>(list->objectForKey("attributes"));
    // Writing the copy again has to give the same entries. The indexes match because the skipped
    // total was written last.
    auto reread = copy->attributesPropertyList();
    ASSERT_EQ(reread->count(), 2u);
    EXPECT_TRUE(reread->objectAtIndex(0)->isEqual(written->objectAtIndex(0)));
    EXPECT_TRUE(reread->objectAtIndex(1)->isEqual(written->objectAtIndex(1)));

    // A sub-entity without its own key writes the inherited one.
    auto sub = entityNamed("VipCustomer", parent.get());
    EXPECT_TRUE(sub->propertyList()->objectForKey("primaryKeyAttribute")->isEqual(text("id").get()));
    // Neither an own nor an inherited key, so the entry is absent rather than empty.
    EXPECT_FALSE(entityNamed("Loose")->propertyList()->objectForKey("primaryKeyAttribute"));
}

TEST(OVEntityTest, ReadingAnEntityEntry)
{
    // Stored attributes carry a column name. The entry without one in the list below stands for a
    // computed attribute.
    auto attribute = [](const char* name) {
        return Dictionary::withEntries({{"name"_s, text(name)}, {"columnName"_s, text(name)->uppercaseString()}});
    };
    auto list = Dictionary::withEntries({
        {"name"_s, "Pair"_s},
        {"primaryKeyAttributes"_s, texts({"a", "b"})},
        {"primaryKeyAttribute"_s, "a"_s},
        {"attributes"_s, Array::withObjects({attribute("a"), attribute("b"), attribute("a"),
                             Dictionary::withEntries({{"name"_s, "computed"_s}})})},
        {"userInfo"_s, Dictionary::withEntries({{"kind"_s, "view"_s}, {"careRelationshipName"_s, "owner"_s}})},
        {"suppressImportExport"_s, "Y"_s},
        {"isHelpEntity"_s, "YES"_s},
    });
    auto entity = OVEntity::entityWithPropertyList(*list);
    // The list of keys outweighs the single entry, and its last name is taken: with a and b in the
    // list, b wins over the single a.
    EXPECT_EQ(entity->primaryKeyAttributeName()->utf8(), "b");
    // Four entries give two attributes: the second a is a duplicate, and computed has no column
    // name.
    EXPECT_EQ(entity->attributes().size(), 2u);
    EXPECT_TRUE(entity->isViewEntity());
    // Read from a list although propertyList does not write it, so the setting has to be entered
    // in the list by other means.
    EXPECT_TRUE(entity->suppressImportExport());
    // Only "Y" counts as true; "YES" is read as false without any complaint from the reader.
    EXPECT_FALSE(entity->isHelpEntity());
    // The name stands inside the user info, and from there it is not taken over into the entity.
    EXPECT_FALSE(entity->careRelationshipName());
}
