/*
 * Tests relationships between entities in their three forms: joined by attributes, flattened along
 * a path of other relationships, and derived, with neither. The fixture builds a small model in
 * which attributes come first, because joins refer to them, and joined relationships come before
 * flattened ones, because setting a definition walks the path at once. On this model the tests
 * follow destinations, inheritance, inverses and property lists. The last test shows that a
 * relationship does not keep its entities alive.
 */
#include "Entavo/Model/OVRelationship.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/Model/OVJoin.h"
#include "Entavo/Model/OVPropertyListValues.h"
#include "Entavo/tests/ModelTestSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

// The join sets the destination to the entity that declares the destination attribute, so that
// attribute must already belong to its entity. Callers who want a sub-entity as destination have
// to set it afterwards.
Ref<OVRelationship> joined(const char* name, OVEntity& source, OVAttribute* sourceAttribute,
    OVAttribute* destinationAttribute, bool toMany = false)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(text(name).get());
    relationship->addJoin(OVJoin::joinWithSourceAttribute(sourceAttribute, destinationAttribute).get());
    relationship->setToMany(toMany);
    source.addRelationship(relationship.get());
    return relationship;
}

// Adding comes before setDefinition, which raises for a relationship without an entity and
// resolves the path starting at that entity.
Ref<OVRelationship> flattened(const char* name, OVEntity& source, const char* definition)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(text(name).get());
    source.addRelationship(relationship.get());
    relationship->setDefinition(*text(definition));
    return relationship;
}

Ref<OVAttribute> added(OVEntity& entity, const char* name)
{
    auto attribute = storedAttribute(name);
    entity.addAttribute(attribute.get());
    return attribute;
}

// Keeps the keys in the order the dictionary delivers them, so that a test can compare the order
// of writing.
Names keysOf(const Dictionary& list)
{
    Names keys;
    auto allKeys = list.allKeys();
    for (const auto& key : *allKeys)
        keys.push_back(as<String>(key)->utf8());
    return keys;
}

// Party (with sub-entity Customer) --address--> Address; Customer --orders-->> Order;
// Order --lines-->> Line --product--> Product; Line --order--> Order.
class RelationshipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto* entity : {party.get(), customer.get(), address.get(), order.get(), line.get(), product.get()})
            model->add(entity);
        // Attributes are created before the first join, since joined() takes them as they are and
        // reads the destination entity from them.
        partyId = added(*party, "id");
        partyAddressId = added(*party, "addressId");
        addressId = added(*address, "id");
        added(*address, "street");
        orderId = added(*order, "id");
        orderCustomerId = added(*order, "customerId");
        lineOrderId = added(*line, "orderId");
        lineProductId = added(*line, "productId");
        productId = added(*product, "id");

        partyAddress = joined("address", *party, partyAddressId.get(), addressId.get());
        partyAddress->setDeleteRule(OVRelationship::DeleteRuleDeny);
        // The source attribute is declared by Party, although the relationship belongs to
        // Customer. Sub-entities join through inherited keys, and the search for inverses has to
        // cope with that.
        customerOrders = joined("orders", *customer, partyId.get(), orderCustomerId.get(), true);
        customerOrders->setOwnsDestination(true);
        customerOrders->setDeleteRule(OVRelationship::DeleteRuleCascade);
        orderCustomer = joined("customer", *order, orderCustomerId.get(), partyId.get());
        // Joined to an attribute declared by Party, but leading to customers.
        orderCustomer->setDestinationEntity(customer.get());
        orderCustomer->setIsBackRelationship(true);
        orderCustomer->setValidateToManyBackRelationship(true);
        joined("lines", *order, orderId.get(), lineOrderId.get(), true);
        joined("order", *line, lineOrderId.get(), orderId.get());
        joined("product", *line, lineProductId.get(), productId.get());
    }

    Ref<TestModel> model = make<TestModel>();
    // Members are initialised in the order of their declaration, so party has to stand before
    // customer, whose initialiser uses it as the parent.
    Ref<OVEntity> party = entityNamed("Party");
    Ref<OVEntity> customer = entityNamed("Customer", party.get());
    Ref<OVEntity> address = entityNamed("Address");
    Ref<OVEntity> order = entityNamed("Order");
    Ref<OVEntity> line = entityNamed("Line");
    Ref<OVEntity> product = entityNamed("Product");
    // These stay empty until SetUp has filled them.
    Ref<OVAttribute> partyId, partyAddressId, addressId, orderId, orderCustomerId, lineOrderId, lineProductId, productId;
    Ref<OVRelationship> partyAddress, customerOrders, orderCustomer;
};

TEST_F(RelationshipTest, JoinsSetTheDestinationAndNameTheAttributes)
{
    EXPECT_EQ(partyAddress->destinationEntity(), address.get());
    EXPECT_EQ(partyAddress->entity(), party.get());
    EXPECT_EQ(partyAddress->sourceAttribute(), partyAddressId);
    EXPECT_EQ(partyAddress->destinationAttribute(), addressId);
    EXPECT_FALSE(partyAddress->isDerived());
    EXPECT_FALSE(partyAddress->isFlattened());

    // Source and destination attributes are two parallel lists with one entry per join. The
    // singular accessors answer from the first join, so once that is removed, the second one
    // supplies sourceAttribute().
    auto second = OVJoin::joinWithSourceAttribute(partyId.get(), addressId.get());
    partyAddress->addJoin(second.get());
    EXPECT_EQ(namesOf(partyAddress->sourceAttributes()), (Names {"addressId", "id"}));
    EXPECT_EQ(namesOf(partyAddress->destinationAttributes()), (Names {"id", "id"}));
    partyAddress->removeJoin(partyAddress->joins().front().get());
    EXPECT_EQ(partyAddress->sourceAttribute(), partyId);

    // With neither joins nor a definition a relationship counts as derived, and the attribute
    // accessors answer null instead of failing.
    auto derived = make<OVRelationship>();
    EXPECT_TRUE(derived->isDerived());
    EXPECT_EQ(derived->sourceAttribute(), nullptr);
    EXPECT_EQ(derived->destinationAttribute(), nullptr);
}

TEST_F(RelationshipTest, SubEntityInheritsAndOverridesAJoinedToOne)
{
    // Lookups through relationships, inherited from the parent.
    EXPECT_EQ(customer->findRelationshipNamed(*text("address")), partyAddress);
    EXPECT_EQ(customer->attributeForDefinition(*text("address.street")), address->attributeNamed(*text("street")));
    // The path is walked from Order to Customer, then along "address", which Customer inherits
    // from Party, and ends at the attribute of Address.
    EXPECT_EQ(order->attributeForDefinition(*text("customer.address.street")), address->attributeNamed(*text("street")));
    EXPECT_EQ(order->relationshipForDefinition(*text("customer.address")), partyAddress);
    EXPECT_EQ(line->findRelationshipNamed(*text("order.customer.orders"), true), customerOrders);
    // A path whose last part is unknown answers null and does not raise.
    EXPECT_EQ(order->relationshipForDefinition(*text("customer.nothing")), nullptr);

    EXPECT_EQ(partyAddress->rootRelationship(), partyAddress.get());
    EXPECT_EQ(partyAddress->parentRelationship(), nullptr);

    // The relationship of the same name in Customer now hides the inherited one. It stays linked
    // to it as its parent, and the root is the topmost relationship of that chain.
    auto own = joined("address", *customer, partyAddressId.get(), addressId.get());
    EXPECT_EQ(customer->findRelationshipNamed(*text("address")), own);
    EXPECT_EQ(own->parentRelationship(), partyAddress);
    EXPECT_EQ(own->rootRelationship(), partyAddress.get());
    EXPECT_TRUE(own->description()->utf8().ends_with(" Customer::address")) << own->description()->utf8();
}

TEST_F(RelationshipTest, FlattenedDefinitionFollowsTheRelationshipsOfThePath)
{
    struct Case {
        const char* name;
        OVEntity* source;
        const char* definition;
        OVEntity* destination;
        bool toMany;
    };
    // One to-many step anywhere makes the whole path to-many. "order.lines.product" begins and
    // ends with a to-one, yet the lines in the middle lead to several products. "customer.address"
    // has to-one steps only and stays to-one.
    const Case cases[] = {
        {"orderLines", customer.get(), "orders.lines", line.get(), true},
        {"customerAddress", order.get(), "customer.address", address.get(), false},
        // to-one, to-many, to-one
        {"siblingProducts", line.get(), "order.lines.product", product.get(), true},
    };
    for (const auto& test : cases) {
        auto relationship = flattened(test.name, *test.source, test.definition);
        EXPECT_TRUE(relationship->isFlattened()) << test.name;
        EXPECT_FALSE(relationship->isDerived()) << test.name;
        EXPECT_EQ(relationship->destinationEntity(), test.destination) << test.name;
        EXPECT_EQ(relationship->isToMany(), test.toMany) << test.name;
        EXPECT_EQ(relationship->definition()->utf8(), test.definition) << test.name;
        // The definition is split at the dots, one entry per step: "order.lines.product" gives
        // three.
        EXPECT_EQ(relationship->definitionArray()->count(), relationship->definition()->componentsSeparatedByString(*text("."))->count());
        // A flattened relationship that overrides nothing is its own root and has no parent.
        EXPECT_EQ(relationship->rootRelationship(), relationship.get()) << test.name;
        EXPECT_EQ(relationship->parentRelationship(), nullptr) << test.name;
    }

    // A text without "." clears the definition but keeps the to-many flag.
    auto orderLines = customer->relationshipNamed(*text("orderLines"));
    orderLines->setDefinition(*text("orders"));
    EXPECT_FALSE(orderLines->isFlattened());
    EXPECT_TRUE(orderLines->isDerived());
    EXPECT_EQ(orderLines->definitionArray()->count(), 0u);
    EXPECT_TRUE(orderLines->isToMany());
    EXPECT_EQ(orderLines->definition()->utf8(), "");
}

TEST_F(RelationshipTest, FlattenedDefinitionFailures)
{
    auto loose = make<OVRelationship>();
    loose->setName(text("loose").get());
    // Caught by hand because the text of the reason is compared too, which EXPECT_THROW alone
    // would not do.
    try {
        loose->setDefinition(*text("orders.lines"));
        FAIL() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "relationship must have been added to an entity before setDefinition: can be called");
    }
    // The failed call has left no definition behind.
    EXPECT_FALSE(loose->isFlattened());

    // Capturing starts only here, so the single line counted below comes from the unresolved path.
    // "orders" is found and "nothing" is not: the definition is kept and the relationship counts
    // as flattened, but its destination is null. Users of a flattened relationship therefore have
    // to expect a missing destination.
    LogCapture log;
    auto broken = flattened("broken", *customer, "orders.nothing");
    EXPECT_TRUE(broken->isFlattened());
    EXPECT_EQ(broken->destinationEntity(), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(RelationshipTest, ToManyWithItsInverse)
{
    // Two relationships are inverse when their joins are each other's reverse. Here id to
    // customerId is matched by customerId to id, even though id is declared by Party and not by
    // Customer.
    EXPECT_EQ(namesOf(customerOrders->inverseRelationships()), (Names {"customer"}));
    EXPECT_EQ(customerOrders->inverseRelationship(), orderCustomer);
    EXPECT_EQ(customerOrders->anyInverseRelationship(), orderCustomer);
    EXPECT_EQ(orderCustomer->inverseRelationship(), customerOrders);

    // The flag is kept but means nothing on the to-many side.
    customerOrders->setValidateToManyBackRelationship(true);
    EXPECT_FALSE(customerOrders->validateToManyBackRelationship());
    EXPECT_TRUE(orderCustomer->validateToManyBackRelationship());
    // The property list writes the stored flag, not the answer of the getter, which is false on
    // this side.
    EXPECT_EQ(stringForKey(*customerOrders->propertyList(), "validateToManyBackRelationship")->utf8(), "Y");

    // Derived relationships have no joins to reverse.
    auto derivedHere = make<OVRelationship>();
    derivedHere->setName(text("derivedHere").get());
    customer->addRelationship(derivedHere.get());
    derivedHere->setDestinationEntity(order.get());
    auto derivedThere = make<OVRelationship>();
    derivedThere->setName(text("derivedThere").get());
    order->addRelationship(derivedThere.get());
    EXPECT_TRUE(derivedHere->inverseRelationships().empty());
}

TEST_F(RelationshipTest, TheInverseWithTheMostGeneralDestinationWins)
{
    // Both lead back along Customer.orders; one to customers, one to parties.
    struct Case {
        Names order;
    };
    // Both orders of adding are tried, because the choice must not depend on which candidate comes
    // first. The list of inverses keeps the order of adding, while the single inverse is the one
    // leading to Party, the parent of Customer.
    const Case cases[] = {{{"customer", "party"}}, {{"party", "customer"}}};
    for (const auto& test : cases) {
        auto entity = entityNamed("Invoice");
        auto customerId = added(*entity, "customerId");
        auto owner = joined("owner", *customer, partyId.get(), customerId.get(), true);
        for (const auto& name : test.order) {
            auto back = joined(name.c_str(), *entity, customerId.get(), partyId.get());
            // Both joins end at an attribute of Party, so without this line "customer" would lead
            // to Party as well and there would be nothing to choose between.
            back->setDestinationEntity(name == "party" ? party.get() : customer.get());
        }
        EXPECT_EQ(namesOf(owner->inverseRelationships()), test.order);
        EXPECT_EQ(owner->inverseRelationship()->name()->utf8(), "party") << test.order[0];
        // The next round adds "owner" to Customer again, with a new Invoice entity behind it, so
        // the old one has to go first.
        customer->removeRelationship(*text("owner"));
    }
}

TEST_F(RelationshipTest, FlattenedInverseGoesThroughTheSameHelpEntity)
{
    // Customer <<-->> Product through Line: Customer.lines and Product.lines lead to the help entity.
    auto customerId = added(*line, "customerId");
    joined("lines", *customer, partyId.get(), customerId.get(), true);
    joined("lines", *product, productId.get(), lineProductId.get(), true);
    joined("customer", *line, customerId.get(), partyId.get())->setDestinationEntity(customer.get());
    // The "lines" and "customer" relationships above must exist by now, because the definitions
    // are resolved as they are set.
    auto products = flattened("products", *customer, "lines.product");
    products->setToHelpRelationshipName(text("lines").get());
    auto customers = flattened("customers", *product, "lines.customer");
    customers->setToHelpRelationshipName(text("lines").get());
    // Passes through Line as well, but ends at Order instead of Customer, so it has no
    // counterpart.
    auto unrelated = flattened("orders", *product, "lines.order");

    EXPECT_EQ(namesOf(products->inverseRelationships()), (Names {"customers"}));
    EXPECT_EQ(products->inverseRelationship(), customers);
    EXPECT_EQ(customers->inverseRelationship(), products);
    EXPECT_TRUE(unrelated->inverseRelationships().empty());
    // For a flattened relationship none is created either: the answer stays null, unlike for a
    // joined one, where a missing inverse is added to the model.
    EXPECT_EQ(unrelated->anyInverseRelationship(), nullptr);
}

TEST_F(RelationshipTest, AnyInverseRelationshipCreatesTheReversedJoinsOnce)
{
    // Set to something other than the inner join, the value written for an untouched relationship,
    // so that the check below shows it being copied.
    partyAddress->setJoinSemantic(OVRelationship::LeftOuterJoin);
    // No relationship leads from Address back to Party, so this call creates one and adds it to
    // Address. What reads like a lookup can change the destination entity.
    auto back = partyAddress->anyInverseRelationship();
    ASSERT_NE(back, nullptr);
    // The name is put together from the source entity and the relationship: Party and address give
    // backTo_Party_address.
    EXPECT_EQ(back->name()->utf8(), "backTo_Party_address");
    EXPECT_EQ(address->relationshipNamed(*text("backTo_Party_address")), back);
    EXPECT_EQ(back->destinationEntity(), party.get());
    // The join is turned round: the former destination attribute is now the source.
    EXPECT_EQ(back->sourceAttribute(), addressId);
    EXPECT_EQ(back->destinationAttribute(), partyAddressId);
    // Many parties may share one address, so the reverse of this to-one is to-many. The join
    // semantic is carried over, but the delete rule is not: the original has Deny, the new one
    // Nullify.
    EXPECT_TRUE(back->isToMany());
    EXPECT_EQ(back->joinSemantic(), OVRelationship::LeftOuterJoin);
    EXPECT_EQ(back->deleteRule(), OVRelationship::DeleteRuleNullify);
    EXPECT_FALSE(back->isMandatory());
    EXPECT_FALSE(back->ownsDestination());

    // The second call finds the relationship created before. Without that, each call would add
    // another one to Address.
    EXPECT_EQ(partyAddress->anyInverseRelationship(), back);
    EXPECT_EQ(address->relationships().size(), 1u);
}

TEST_F(RelationshipTest, PropertyListEntriesInWritingOrder)
{
    auto list = orderCustomer->propertyList();
    // The keys are compared as a sequence, and their values further down as a whole dictionary.
    EXPECT_EQ(keysOf(*list), (Names {"name", "destination", "validateToManyBackRelationship", "isToMany", "isMandatory",
                                 "isProtocolRelationship", "ownsDestination", "isBackRelationship",
                                 "isHistoryRelationship", "deleteRule", "joinSemantic", "joins"}));
    // Flags are written as "Y" or "N". The fixture sets neither a delete rule nor a join semantic
    // for this relationship, so both entries show the defaults, Nullify and inner join.
    auto expected = Dictionary::withEntries({
        {"name"_s, text("customer")},
        {"destination"_s, text("Customer")},
        {"validateToManyBackRelationship"_s, text("Y")},
        {"isToMany"_s, text("N")},
        {"isMandatory"_s, text("N")},
        {"isProtocolRelationship"_s, text("N")},
        {"ownsDestination"_s, text("N")},
        {"isBackRelationship"_s, text("Y")},
        {"isHistoryRelationship"_s, text("N")},
        {"deleteRule"_s, text("EODeleteRuleNullify")},
        {"joinSemantic"_s, text("EOInnerJoin")},
        {"joins"_s, Array::withObjects({Dictionary::withEntries(
                        {{"sourceAttribute"_s, text("customerId")}, {"destinationAttribute"_s, text("id")}})})},
    });
    EXPECT_TRUE(list->isEqual(expected.get())) << list->description()->utf8();

    auto derived = make<OVRelationship>();
    derived->setName(text("computed").get());
    derived->setToHelpRelationshipName(text("links").get());
    auto derivedList = derived->propertyList();
    // A derived relationship still writes a definition, an empty one, while destination and joins
    // are left out.
    EXPECT_EQ(stringForKey(*derivedList, "definition")->utf8(), "");
    EXPECT_EQ(stringForKey(*derivedList, "toHelpRelationshipName")->utf8(), "links");
    EXPECT_EQ(derivedList->objectForKey("destination"), nullptr);
    EXPECT_EQ(derivedList->objectForKey("joins"), nullptr);

    // A rule outside the table has no name to write.
    LogCapture log;
    derived->setDeleteRule(7);
    EXPECT_EQ(derived->propertyList()->objectForKey("deleteRule"), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(RelationshipTest, PropertyListRoundTrip)
{
    auto orderLines = flattened("orderLines", *customer, "orders.lines");
    auto computed = make<OVRelationship>();
    computed->setName(text("computed").get());
    computed->setIsHistoryRelationship(true);
    computed->setDeleteRule(OVRelationship::DeleteRuleNoAction);
    customer->addRelationship(computed.get());
    // These values differ from the defaults, since a lost entry would otherwise read back the same
    // and go unnoticed.
    partyAddress->setIsMandatory(true);
    partyAddress->setIsProtocolRelationship(true);
    partyAddress->setJoinSemantic(OVRelationship::FullOuterJoin);

    // Read back through the model. It keeps every entry except the back- and history-relationship
    // flags of joined relationships and the join semantic of flattened and derived ones, and a join
    // to an inherited attribute leads to the entity that declares it.
    auto readModel = OVModel::modelWithPropertyList(*model->propertyList());
    ASSERT_TRUE(readModel);
    // The model that was read has objects of its own, so the counterpart is found by the names of
    // entity and relationship.
    auto readBack = [&](const OVRelationship& original) {
        return readModel->entityNamed(*original.entity()->name())->relationshipNamed(*original.name());
    };
    // Joined, flattened and derived relationships are all covered. orderCustomer is left out and
    // checked separately below, because its back-relationship flag and its destination do not
    // survive the reading.
    for (const auto& original : {partyAddress, customerOrders, orderLines, computed}) {
        auto list = original->propertyList();
        auto read = readBack(*original);
        ASSERT_TRUE(read) << original->name()->utf8();
        EXPECT_TRUE(read->propertyList()->isEqual(list.get())) << list->description()->utf8();
        // The derived relationship has no destination to compare. The others are compared by name,
        // because the two models do not share entities.
        if (original->destinationEntity()) {
            ASSERT_NE(read->destinationEntity(), nullptr) << original->name()->utf8();
            EXPECT_TRUE(read->destinationEntity()->name()->isEqual(original->destinationEntity()->name().get()));
        }
        EXPECT_EQ(read->isFlattened(), original->isFlattened()) << original->name()->utf8();
        EXPECT_EQ(read->isDerived(), original->isDerived()) << original->name()->utf8();
    }
    auto readOrderCustomer = readBack(*orderCustomer);
    ASSERT_TRUE(readOrderCustomer);
    EXPECT_FALSE(readOrderCustomer->isBackRelationship());
    // It led to Customer before. On reading, the join decides, and the id it ends at is declared
    // by Party.
    EXPECT_EQ(readOrderCustomer->destinationEntity()->name()->utf8(), "Party");
}

TEST(RelationshipEntityTest, MetaPropertyRowNamesTheRelationship)
{
    auto relationship = make<OVRelationship>();
    relationship->setName(text("stored").get());
    EXPECT_FALSE(relationship->isRelational());
    // Once a row is set, its name takes precedence in name(), and the relationship counts as
    // relational. The property list still writes the stored name.
    relationship->setProperty(Dictionary::withEntries({{"name"_s, text("fromRow")}}));
    EXPECT_TRUE(relationship->isRelational());
    EXPECT_EQ(relationship->name()->utf8(), "fromRow");
    EXPECT_EQ(stringForKey(*relationship->propertyList(), "name")->utf8(), "stored");
}

} // namespace

// A relationship kept after its entities are gone (by a qualifier, a carrier) answers nil for them
// instead of pointing at freed entities.
TEST(RelationshipBackLinks, TurnNilWhenTheEntitiesAreGone)
{
    Ref<OVRelationship> kept;
    Ref<OVAttribute> keptAttribute;
    {
        // Neither entity is added to a model, so these local references are what keeps them alive,
        // and the end of the block releases them. The relationship and the attribute survive
        // through the references declared outside.
        auto invoice = entityNamed("Invoice");
        auto customer = entityNamed("Customer");
        auto customerId = storedAttribute("customerId");
        invoice->addAttribute(customerId.get());
        auto id = storedAttribute("id");
        customer->addAttribute(id.get());
        kept = joined("customer", *invoice, customerId.get(), id.get());
        keptAttribute = customerId;
        // Makes sure the links were set at all; otherwise the null checks after the block would
        // prove nothing.
        ASSERT_EQ(kept->entity(), invoice.get());
        ASSERT_EQ(kept->destinationEntity(), customer.get());
        ASSERT_EQ(keptAttribute->entity(), invoice.get());
    }
    EXPECT_EQ(kept->entity(), nullptr);
    EXPECT_EQ(kept->destinationEntity(), nullptr);
    EXPECT_EQ(keptAttribute->entity(), nullptr);
    // The relationship's own name is still there, and only the name of the entity is replaced by a
    // placeholder, so describing an orphaned relationship works.
    EXPECT_TRUE(kept->description()->hasSuffix(*text(" (null)::customer")));
}
