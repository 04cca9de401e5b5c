/*
 * Checks how OVEntity objects are built from plain names, from meta class rows and from property
 * rows, and how foreign keys, protocols and roles extend them. Two stub rows supply the meta data,
 * and two helpers compare strings and key attributes. Most scenarios are tables of cases run
 * through one loop, where an entity is built, looked up again by name and compared with literal
 * names and columns. Protocol and role building also needs other entities, so those tests share a
 * fixture that puts three entities into a model first.
 */
#include "Entavo/Model/OVEntity.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/MetaModel/TXBaseTypes.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Model/OVAction.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVValue.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A meta class row with the fields the entity builders read.
class MetaClassRow : public Object, public TXClassDescription {
public:
    MetaClassRow(std::string className, std::string moduleName, std::string table)
        : className_(std::move(className)), moduleName_(std::move(moduleName)), table_(std::move(table))
    {
    }

    // The flags are public fields, so a test can build a row and then change single answers before
    // handing it to a builder.
    bool isTableClass() const override { return tableClass; }
    Ref<String> entityNameWithModulePrefix() const override
    {
        // The module is joined with an underscore only when there is one: "CRM" and "Supplier"
        // give "CRM_Supplier", while an empty module leaves "Addressable" as it is. The protocol
        // and role tests depend on this to match entity names in the model.
        return String::withUTF8(moduleName_.empty() ? className_ : moduleName_ + "_" + className_);
    }
    Ref<String> name() const override { return String::withUTF8(className_); }
    Ref<String> externalName() const override { return String::withUTF8(table_); }
    bool isProtocolClass() const override { return protocolClass; }
    bool shouldBeSubclassOfTXObject() const override { return subclassOfTXObject; }

    bool tableClass = true;
    bool protocolClass = false;
    // The default is true, and the role test leaves it so when it expects the new entity to have
    // the TXObject entity as its parent.
    bool subclassOfTXObject = true;

private:
    std::string className_;
    std::string moduleName_;
    std::string table_;
};

// A property row that answers as one of two kinds, switched by oneToMany. Exactly one of
// attributeName and backToAttributeName is non-null at a time, so a builder that reads the wrong
// one gets null instead of a plausible name. The column is the same for both kinds.
class MetaPropertyRow : public Object, public TXPropertyDescription {
public:
    Ref<String> columnName() const override { return "A17"_s; }
    Ref<String> attributeName() const override { return oneToMany ? nullptr : "customerId"_s; }
    Ref<String> backToAttributeName() const override { return oneToMany ? "backToCustomerordersId"_s : nullptr; }
    bool isOneToManyRelationship() const override { return oneToMany; }

    bool oneToMany = false;
};

// A null string counts as a mismatch, so a missing name or column fails the expectation instead of
// being dereferenced.
bool isText(const Ref<String>& value, const char* expected) { return value && value->utf8() == expected; }

// Holds what primary and foreign keys have in common: the shared key type and an integer object
// value. Only the column and the foreign key flag differ between callers. The attribute's name is
// added to each failure, since the callers run this for several attributes.
void expectKeyAttribute(const OVAttribute& attribute, const char* column, bool foreignKey)
{
    EXPECT_TRUE(isText(attribute.columnName(), column)) << attribute.name()->utf8();
    EXPECT_TRUE(attribute.type()->isEqual(TXBaseTypes::keyType().get())) << attribute.name()->utf8();
    EXPECT_TRUE(attribute.isIntegerObject()) << attribute.name()->utf8();
    EXPECT_EQ(attribute.isForeignKey(), foreignKey) << attribute.name()->utf8();
}

} // namespace

// The key name is derived from the entity name unless one is passed: "Invoice" gives "invoiceId",
// and an explicit "number" is used unchanged. The external name is the entity name in upper case.
TEST(EntityBuildingTest, EntityFromNameWithConventionalPrimaryKey)
{
    struct Case {
        bool createPrimaryKey;
        const char* keyName;
        const char* expectedKey; // nullptr: no attributes at all
    };
    const Case cases[] = {
        {true, nullptr, "invoiceId"},
        {true, "number", "number"},
        {false, nullptr, nullptr},
    };
    for (const auto& test : cases) {
        // The string is held in a local because entityWithName receives only a raw pointer from
        // it, and that pointer must stay valid during the call.
        auto keyName = test.keyName ? text(test.keyName) : nullptr;
        auto entity = OVEntity::entityWithName(*"Invoice"_s, test.createPrimaryKey, keyName.get());
        EXPECT_TRUE(isText(entity->name(), "Invoice"));
        EXPECT_TRUE(isText(entity->externalName(), "INVOICE"));
        if (!test.expectedKey) {
            EXPECT_TRUE(entity->attributes().empty());
            EXPECT_FALSE(entity->primaryKeyAttribute());
            continue;
        }
        // Comparing the whole list also proves that no attribute besides the key was created.
        EXPECT_EQ(namesOf(entity->attributes()), std::vector<std::string> {test.expectedKey});
        auto primaryKey = entity->primaryKeyAttribute();
        ASSERT_TRUE(primaryKey);
        EXPECT_TRUE(isText(primaryKey->name(), test.expectedKey));
        // The column is PRIMKEY whatever the attribute is called, unlike entities built from a
        // meta class row, whose key column follows the attribute name.
        expectKeyAttribute(*primaryKey, "PRIMKEY", false);
    }
}

TEST(EntityBuildingTest, EntityFromMetaClassRow)
{
    struct Case {
        const char* title;
        bool tableClass;
        bool protocolClass;
        bool subclassOfTXObject;
        std::vector<std::string> expectedAttributes; // primary key first
    };
    // The primary key is "txobjectId" when the class is a protocol or a sub-class of the common
    // meta object, and otherwise comes from the class name, as in "invoiceId". The third row shows
    // that the protocol flag alone is enough. The last row shows that a class without its own
    // table gets no attributes, even though its sub-class flag is set.
    const Case cases[] = {
        {"plain table class", true, false, false, {"invoiceId", "txclassId"}},
        {"sub-class of the common meta object", true, false, true, {"txobjectId", "txclassId"}},
        {"protocol class", true, true, false, {"txobjectId", "txclassId"}},
        {"class sharing its ancestor's table", false, false, true, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        auto row = make<MetaClassRow>("Invoice", "CRM", "C12");
        row->tableClass = test.tableClass;
        row->protocolClass = test.protocolClass;
        row->subclassOfTXObject = test.subclassOfTXObject;

        auto entity = OVEntity::entityWithTXClass(*row);
        EXPECT_EQ(entity->txclass(), row.get());
        // The row could supply "CRM_Invoice", but this builder leaves the name null; only the
        // external name is taken over.
        EXPECT_FALSE(entity->name());
        EXPECT_TRUE(isText(entity->externalName(), "C12"));
        auto attributes = entity->attributes();
        std::vector<std::string> names = namesOf(attributes);
        // Both lists are sorted so that the order of attributes doesn't matter. The expected names
        // are sorted in a copy, because the first entry of the original must remain the primary
        // key for the check further down.
        std::sort(names.begin(), names.end());
        auto expected = test.expectedAttributes;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        // Leaving here also keeps the code below from reading the first entry of an empty list.
        if (test.expectedAttributes.empty()) {
            EXPECT_FALSE(entity->hasExplicitIndexes());
            continue;
        }
        auto primaryKey = entity->primaryKeyAttribute();
        ASSERT_TRUE(primaryKey);
        EXPECT_TRUE(isText(primaryKey->name(), test.expectedAttributes[0].c_str()));
        // The expected column is computed from the name found, so "invoiceId" must be stored in
        // INVOICEID and "txobjectId" in TXOBJECTID.
        expectKeyAttribute(*primaryKey, primaryKey->name()->uppercaseString()->utf8().c_str(), false);
        expectKeyAttribute(*entity->attributeNamed(*"txclassId"_s), "TXCLASSID", false);
        // The one explicit index covers just "txclassId". The count is asserted first because the
        // next line reads index 0.
        ASSERT_EQ(entity->explicitIndexes()->count(), 1u);
        EXPECT_TRUE(entity->explicitIndexes()->objectAtIndex(0)->isEqual(Array::withObjects({"txclassId"_s}).get()));
    }
}

// A type name brings its own external type and width: ShortString means VARCHAR with 40
// characters. An explicit width of 12 replaces the 40, and null is allowed unless the caller
// passes false.
TEST(EntityBuildingTest, AttributesTypedByBaseTypeName)
{
    auto entity = OVEntity::entityWithName(*"Customer"_s, true);
    auto keptWidth = entity->addAttributeWithName(*"shortName"_s, *"ShortString"_s);
    auto ownWidth = entity->addAttributeWithName(*"code"_s, *"ShortString"_s, false, 12);

    EXPECT_EQ(entity->attributeNamed(*"shortName"_s), keptWidth);
    EXPECT_TRUE(isText(keptWidth->columnName(), "SHORTNAME"));
    EXPECT_TRUE(isText(keptWidth->type(), "ShortString"));
    EXPECT_TRUE(isText(keptWidth->externalType(), "VARCHAR"));
    EXPECT_EQ(keptWidth->width(), 40u);
    EXPECT_TRUE(keptWidth->allowsNull());
    EXPECT_EQ(ownWidth->width(), 12u);
    EXPECT_FALSE(ownWidth->allowsNull());

    // Adding a name twice throws, even with a different type. The foreign key below clashes with
    // the primary key "customerId" that was derived from "Customer".
    EXPECT_THROW(entity->addAttributeWithName(*"code"_s, *"Long"_s), InternalInconsistencyException);
    EXPECT_THROW(entity->addForeignKeyWithName(*"customerId"_s), InternalInconsistencyException);
}

// Here a name clash is resolved by appending underscores instead of throwing. Names count as taken
// when the entity itself or its parent has them, which is why the parent gets "customerId" before
// the sub-entity is attached.
TEST(EntityBuildingTest, ForeignKeysForEntitiesAvoidTakenNames)
{
    auto parent = OVEntity::entityWithName(*"Partner"_s, false);
    parent->addForeignKeyWithName(*"customerId"_s);
    auto order = OVEntity::entityWithName(*"Order"_s, true);
    parent->addSubEntity(order.get());
    auto customer = OVEntity::entityWithName(*"CRM_Customer"_s, true);
    auto user = OVEntity::entityWithName(*"_User_"_s, true);

    struct Case {
        const OVEntity* target;
        const char* column;
        const char* expectedName;
        const char* expectedColumn;
    };
    // The cases build on each other because all keys go into the same entity, so their order
    // matters. The second finds "customerId" in the parent and "customerId_" from the first case,
    // and ends up with "customerId__". An explicit column is kept as given; otherwise it is the
    // final name in upper case. The base name drops everything up to the first underscore, so
    // "CRM_Customer" gives "customerId" and "_User_" gives "user_Id".
    const Case cases[] = {
        {customer.get(), nullptr, "customerId_", "CUSTOMERID_"}, // the parent has customerId
        {customer.get(), "C_CUSTOMER", "customerId__", "C_CUSTOMER"},
        {user.get(), nullptr, "user_Id", "USER_ID"},
    };
    for (const auto& test : cases) {
        auto column = test.column ? text(test.column) : nullptr;
        auto key = order->addForeignKeyForEntity(*test.target, column.get());
        EXPECT_TRUE(isText(key->name(), test.expectedName));
        EXPECT_EQ(order->attributeNamed(*key->name()), key);
        expectKeyAttribute(*key, test.expectedColumn, true);
    }
}

// A property names the key itself, through its attribute name or, for one-to-many, its back
// attribute name. A role key is named after the class without its module, "supplierId", and its
// column is the external name of the role class.
TEST(EntityBuildingTest, ForeignKeysForPropertiesAndRoles)
{
    auto entity = OVEntity::entityWithName(*"Order"_s, true);
    auto toOne = make<MetaPropertyRow>();
    auto oneToMany = make<MetaPropertyRow>();
    oneToMany->oneToMany = true;
    auto roleClass = make<MetaClassRow>("Supplier", "CRM", "C42");

    struct Case {
        Ref<OVAttribute> key;
        const char* expectedName;
        const char* expectedColumn;
    };
    // Both property keys use column A17 under different names, so a shared column is accepted
    // within one entity.
    const Case cases[] = {
        {entity->addForeignKeyForProperty(*toOne), "customerId", "A17"},
        {entity->addForeignKeyForProperty(*oneToMany), "backToCustomerordersId", "A17"},
        {entity->addForeignKeyForRole(*roleClass), "supplierId", "C42"},
    };
    for (const auto& test : cases) {
        EXPECT_TRUE(isText(test.key->name(), test.expectedName));
        EXPECT_EQ(entity->attributeNamed(*test.key->name()), test.key);
        expectKeyAttribute(*test.key, test.expectedColumn, true);
    }
}

// Provides a model with a common root entity, a company and a protocol entity. GoogleTest creates
// a new fixture object for each test, so attributes and relationships added by one test don't
// reach another.
class EntityFamilyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model->add(txobject.get());
        model->add(company.get());
        model->add(addressable.get());
    }

    Ref<TestModel> model = make<TestModel>();
    Ref<OVEntity> txobject = OVEntity::entityWithName(*"TXObject"_s, true, "txobjectId"_s.get());
    Ref<OVEntity> company = OVEntity::entityWithName(*"CRM_Company"_s, true);
    Ref<OVEntity> addressable = OVEntity::entityWithName(*"Addressable"_s, true);
};

// The destination is found in the model by the row's entity name, and the relationship is called
// "addressable", with a lower-case first letter.
TEST_F(EntityFamilyTest, ProtocolRelationshipSharesThePrimaryKey)
{
    auto protocolClass = make<MetaClassRow>("Addressable", "", "C7");
    protocolClass->protocolClass = true;
    company->addProtocol(*protocolClass, nullptr);

    auto relationship = company->relationshipNamed(*"addressable"_s);
    ASSERT_TRUE(relationship);
    EXPECT_EQ(relationship->destinationEntity(), addressable.get());
    ASSERT_EQ(relationship->joins().size(), 1u);
    // The join runs from primary key to primary key, so the two records belong together by having
    // equal key values, with no foreign key in between.
    EXPECT_EQ(relationship->sourceAttribute(), company->primaryKeyAttribute());
    EXPECT_EQ(relationship->destinationAttribute(), addressable->primaryKeyAttribute());
    EXPECT_FALSE(relationship->isToMany());
    EXPECT_EQ(relationship->joinSemantic(), OVRelationship::InnerJoin);
    EXPECT_TRUE(relationship->isMandatory());
    EXPECT_EQ(relationship->deleteRule(), OVRelationship::DeleteRuleCascade);
    EXPECT_TRUE(relationship->ownsDestination());
    EXPECT_TRUE(relationship->isProtocolRelationship());
    EXPECT_TRUE(company->hasProtocols());
}

// No entity called "Printable" is in the model, so no join can be made. The call doesn't throw; it
// logs the problem and leaves the company without the relationship.
TEST_F(EntityFamilyTest, ProtocolWithoutDestinationIsLoggedAndNotAdded)
{
    auto protocolClass = make<MetaClassRow>("Printable", "", "C8");
    protocolClass->protocolClass = true;
    // Created before addProtocol so that the warning ends up in its lines.
    LogCapture log;
    company->addProtocol(*protocolClass, nullptr);

    EXPECT_FALSE(company->relationshipNamed(*"printable"_s));
    EXPECT_FALSE(company->hasProtocols());
    ASSERT_EQ(log.lines.size(), 6u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text after the prefix is left unchecked.
    EXPECT_EQ(log.lines[0].rfind("Warning (CRM_Company): Could not create toDestJoin for protocolRelationshipName printable "
                                 "sourceAttribute ",
                  0),
        0u);
    EXPECT_EQ(log.lines[1].rfind("destEntityName Printable destEntity ", 0), 0u);
}

// One addRole call changes both sides: it puts a supplier entity into the model and gives each
// entity a foreign key and a relationship to the other. The company also receives actions and
// values for handling the role.
TEST_F(EntityFamilyTest, RoleBuildsRelationshipsActionsAndValues)
{
    auto roleClass = make<MetaClassRow>("Supplier", "CRM", "C42");
    company->addRole(*roleClass, nullptr);

    // The fixture adds no supplier, so finding one here shows that addRole registered it under its
    // name with module prefix.
    auto supplier = model->entityNamed(*"CRM_Supplier"_s);
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->txclass(), roleClass.get());
    EXPECT_EQ(supplier->parentEntity(), txobject.get());
    EXPECT_TRUE(isText(supplier->externalName(), "C42"));

    auto roleKey = company->attributeNamed(*"supplierId"_s);
    ASSERT_TRUE(roleKey);
    expectKeyAttribute(*roleKey, "C42", true);
    // The back key is named after the company without its module prefix, and its column is derived
    // from that name, whereas the role key above takes its column from the role class.
    auto backKey = supplier->attributeNamed(*"companyId"_s);
    ASSERT_TRUE(backKey);
    expectKeyAttribute(*backKey, "COMPANYID", true);

    struct RelationshipCase {
        Ref<OVRelationship> relationship;
        const char* name;
        OVEntity* destination;
        Ref<OVAttribute> source;
        Ref<OVAttribute> destinationKey;
        int32_t deleteRule;
        bool ownsDestination;
        bool isBackRelationship;
    };
    // The two directions differ in ownership: deleting a company cascades to its supplier record,
    // while deleting the supplier only clears the link on the company. The supplier was asserted
    // to exist above, because this table dereferences it.
    const RelationshipCase relationships[] = {
        {company->relationshipNamed(*"supplier"_s), "supplier", supplier.get(), roleKey,
            supplier->primaryKeyAttribute(), OVRelationship::DeleteRuleCascade, true, false},
        {supplier->relationshipNamed(*"backTo_supplier"_s), "backTo_supplier", company.get(), backKey,
            company->primaryKeyAttribute(), OVRelationship::DeleteRuleNullify, false, true},
    };
    for (const auto& test : relationships) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(test.relationship);
        EXPECT_EQ(test.relationship->destinationEntity(), test.destination);
        ASSERT_EQ(test.relationship->joins().size(), 1u);
        EXPECT_EQ(test.relationship->sourceAttribute(), test.source);
        // Without this check, two null attributes would compare equal on the next line and hide a
        // missing key.
        ASSERT_TRUE(test.destinationKey);
        EXPECT_EQ(test.relationship->destinationAttribute(), test.destinationKey);
        EXPECT_FALSE(test.relationship->isToMany());
        EXPECT_FALSE(test.relationship->isMandatory());
        EXPECT_EQ(test.relationship->joinSemantic(), OVRelationship::InnerJoin);
        EXPECT_EQ(test.relationship->deleteRule(), test.deleteRule);
        EXPECT_EQ(test.relationship->ownsDestination(), test.ownsDestination);
        EXPECT_EQ(test.relationship->isBackRelationship(), test.isBackRelationship);
    }

    struct MessageCase {
        // The common base type lets actions and values be checked by the same loop.
        Ref<OVStoredMessage> message;
        const char* name;
        const char* selector;
    };
    const MessageCase messages[] = {
        {company->actionNamed(*"becomeSupplier"_s), "becomeSupplier", "takeRole:"},
        {company->actionNamed(*"discardSupplier"_s), "discardSupplier", "discardRole:"},
        {company->valueNamed(*"isSupplier"_s), "isSupplier", "hasRoleAsNumber:"},
        {company->valueNamed(*"isNotSupplier"_s), "isNotSupplier", "hasNotRoleAsNumber:"},
    };
    for (const auto& test : messages) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(test.message);
        EXPECT_TRUE(isText(test.message->selector(), test.selector));
        // The argument is the plain class name, not the entity name "CRM_Supplier".
        EXPECT_TRUE(test.message->argumentAtIndex(0)->isEqual("Supplier"_s.get()));
        EXPECT_EQ(test.message->storedArgumentCount(), 1u);
        EXPECT_EQ(test.message->entity(), company.get());
    }
    // The totals make sure that addRole created nothing beyond the four messages looked up above.
    EXPECT_EQ(company->actions().size(), 2u);
    EXPECT_EQ(company->values().size(), 2u);
}

// The company was never added to a model, so there is nowhere to look up or register the role
// entity, and addRole throws. The missing "supplierId" afterwards shows that the failed call left
// no foreign key behind.
TEST(EntityBuildingTest, RoleNeedsAModel)
{
    auto company = OVEntity::entityWithName(*"Company"_s, true);
    auto roleClass = make<MetaClassRow>("Supplier", "", "C42");
    EXPECT_THROW(company->addRole(*roleClass, nullptr), InternalInconsistencyException);
    EXPECT_FALSE(company->attributeNamed(*"supplierId"_s));
}
