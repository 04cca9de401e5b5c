/*
 * Builds a small entity model with its relationships, then an in-memory context over it in which
 * tests insert objects and look at what was reported. The context answers some questions from
 * public fields that a test sets beforehand, such as the objects that may not be deleted, and
 * collects calls in others for reading afterwards. Construction runs from entities to
 * relationships to context, and the context is shut down before the model goes.
 */
#pragma once

// The order fixture of the relationship and loading tests: orders own their positions, tags link
// to orders through a help entity, and the context records what the relationship upkeep tells a
// database context.

#include "Entavo/tests/ObjectTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>


// The property row "tags" of the meta class "Order": a many-to-many property.
class TagsPropertyRow : public TestPropertyRow {
public:
    TagsPropertyRow() : TestPropertyRow("tags") {}
    Ref<String> columnName() const override { return text("A9"); }

protected:
    // Answers one key itself, with a dictionary whose "name" is "Order", and leaves all other keys
    // to the base class.
    Ref<Object> ownValueForKey(const String& key) override
    {
        if (key.isEqualToString(text("backTo_TXClass_properties").get()))
            return Dictionary::withEntries({{text("name"), text("Order")}});
        return TestPropertyRow::ownValueForKey(key);
    }
};

class OrderClassRow : public TestClassRow {
public:
    OrderClassRow() : TestClassRow(true, "Test_Order") {}
    // Knows a single property and returns null for any other name. The row keeps ownership, so the
    // pointer is valid as long as the row lives.
    TXPropertyDescription* propertyNamed(const String& name) const override
    {
        return name.isEqualToString(text("tags").get()) ? tags_.get() : nullptr;
    }

private:
    Ref<TagsPropertyRow> tags_ = make<TagsPropertyRow>();
};

// The in-memory context plus what the relationship upkeep tells a database context: join rows of
// flattened relationships, the relationships whose members it deletes, a deletion policy standing
// in for the access rules, and derived relationships answered from a table.
class UpkeepContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;

    // Deletion is allowed unless the test has listed this very object, compared by address. The
    // second argument plays no part.
    bool deleteAccessGranted(OVObject& object, OVObject*) override { return !undeletable.contains(&object); }
    bool ticketEqualUDPReflection() const override { return ownChangeReflected; }
    // Records the join row and stops there, without calling the base class, so a test sees the
    // request but no further effect from this method. The removal below does the same.
    void addObjectToFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) override
    {
        joinRows.emplace_back("add", &object, key.utf8(), &target);
    }
    void removeObjectFromFlattenedRelationshipWithKey(OVObject& object, const String& key, OVObject& target) override
    {
        joinRows.emplace_back("remove", &object, key.utf8(), &target);
    }
    // Unlike the join rows, the marker is recorded and also passed on, so the base class keeps its
    // own account. The signs "+" and "-" put additions and removals into one list that shows their
    // order.
    void addDeleteRelationship(const String& marker) override
    {
        deleteMarkers.push_back("+" + marker.utf8());
        InMemoryEditingContext::addDeleteRelationship(marker);
    }
    void removeDeleteRelationship(const String& marker) override
    {
        deleteMarkers.push_back("-" + marker.utf8());
        InMemoryEditingContext::removeDeleteRelationship(marker);
    }
    void validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key) override
    {
        // Counted before the lookup, so validations answered from the table and those passed to
        // the base class both add to the number.
        ++carrierValidations;
        // The table is searched by key alone. An entry for "openPositions" therefore answers for
        // whichever object asks, and a test with several owners gets the same members for each.
        auto derived = derivedMembers.find(key.utf8());
        if (derived == derivedMembers.end()) {
            InMemoryEditingContext::validateRelationCarrier(carrier, object, key);
            return;
        }
        carrier.setFetchResult(*derived->second, &object, nullptr);
    }

    bool isRegistered(const Ref<OVObject>& object) const { return registeredObjects().containsObject(object.get()); }

    // Plain addresses that keep nothing alive; an entry is meaningful while its object exists.
    std::set<const OVObject*> undeletable;
    bool ownChangeReflected = false;
    // Each entry is the action, the owner, the relationship key and the target, in call order. The
    // object pointers aren't retained.
    std::vector<std::tuple<std::string, OVObject*, std::string, OVObject*>> joinRows;
    std::vector<std::string> deleteMarkers;
    std::map<std::string, Ref<Array>> derivedMembers;
    int carrierValidations = 0;
};

// Orders own their positions; tags link to orders through the help entity "Test_Order_tags";
// every order has a mandatory extension sharing its key and a mandatory customer.
struct OrderGraphFixture {
    OrderGraphFixture()
    {
        OVModel& model = *f.model;
        order = entityNamed("Test_Order", f.txObject.get());
        // The row is created by its member initializer, so it already exists when the constructor
        // body runs.
        order->setTXClass(orderClassRow.get());
        order->addAttribute(storedAttribute("number", "VARCHAR", "NSString").get());
        order->addAttribute(foreignKeyAttribute("customerId").get());
        position = entityNamed("Test_Position", f.txObject.get());
        position->addAttribute(storedAttribute("text", "VARCHAR", "NSString").get());
        auto price = storedAttribute("price", "DECIMAL", "NSDecimalNumber");
        price->setScale(2);
        position->addAttribute(price.get());
        position->addAttribute(storedAttribute("scan", "BLOB", "NSData").get());
        position->addAttribute(foreignKeyAttribute("orderId").get());
        position->addAttribute(derivedAttribute("total").get());
        tag = entityNamed("Test_Tag", f.txObject.get());
        tag->addAttribute(storedAttribute("name", "VARCHAR", "NSString").get());
        orderTags = entityNamed("Test_Order_tags", f.txObject.get());
        orderTags->setIsHelpEntity(true);
        orderTags->addAttribute(foreignKeyAttribute("orderId").get());
        orderTags->addAttribute(foreignKeyAttribute("valueId").get());
        extension = entityNamed("Test_OrderExtension", f.txObject.get());
        for (const auto& entity : {order, position, tag, orderTags, extension})
            model.addEntity(entity.get());

        // A position belongs to an order when its orderId equals the order's txobjectId. The next
        // relationship follows the same pair of attributes back from the position to its order.
        addJoinRelationship(*order, "positions", *position, "txobjectId", "orderId", true)->setOwnsDestination(true);
        addJoinRelationship(*position, "order", *order, "orderId", "txobjectId", false);
        addJoinRelationship(*order, "order_tags", *orderTags, "txobjectId", "orderId", true)->setOwnsDestination(true);
        addJoinRelationship(*orderTags, "order", *order, "orderId", "txobjectId", false);
        addJoinRelationship(*orderTags, "value", *tag, "valueId", "txobjectId", false);
        addJoinRelationship(*tag, "backTo_Order_order_tags", *orderTags, "txobjectId", "valueId", true);
        auto tags = make<OVRelationship>();
        tags->setName(text("tags").get());
        order->addRelationship(tags.get());
        // The path leads from an order through its order_tags rows to the value of each row, which
        // is a tag. Both relationships it names have been added above.
        tags->setDefinition(*text("order_tags.value"));
        // Both ends use txobjectId, so an extension is found under the same key as its order and
        // needs no foreign key attribute.
        addJoinRelationship(*order, "extension", *extension, "txobjectId", "txobjectId", false)->setIsMandatory(true);
        addJoinRelationship(*order, "customer", *f.customer, "customerId", "txobjectId", false)->setIsMandatory(true);
        // Has a destination but neither a join nor a definition. A test supplies its members by
        // putting an array under "openPositions" into the context's table.
        auto openPositions = make<OVRelationship>();
        openPositions->setName(text("openPositions").get());
        openPositions->setDestinationEntity(position.get());
        openPositions->setToMany(true);
        order->addRelationship(openPositions.get());

        // Created last, when the model has all its entities and relationships.
        context = make<UpkeepContext>(f.model.get());
    }
    // Runs while all members still exist. They are then destroyed in reverse order, which drops
    // the context reference before the entities and the model fixture.
    ~OrderGraphFixture() { context->shutdown(); }
    // A copy would share the context and shut it down a second time.
    OrderGraphFixture(const OrderGraphFixture&) = delete;
    OrderGraphFixture& operator=(const OrderGraphFixture&) = delete;

    Ref<OVObject> insert(OVEntity& entity)
    {
        auto object = context->createObjectForEntity(&entity);
        context->insertObject(*object);
        return object;
    }
    Ref<OVObject> newOrder() { return insert(*order); }
    // The position is inserted with its text but isn't linked to an order; a test does that
    // itself.
    Ref<OVObject> newPosition(const char* positionText = "bolt")
    {
        auto object = insert(*position);
        object->takeValueForKey(text(positionText).get(), text("text").get());
        return object;
    }

    // Must stay the first member: the constructor takes the model, the base entity and the
    // customer entity from it, and it is destroyed last.
    ObjectFixture f;
    Ref<OrderClassRow> orderClassRow = make<OrderClassRow>();
    Ref<OVEntity> order;
    Ref<OVEntity> position;
    Ref<OVEntity> tag;
    Ref<OVEntity> orderTags;
    Ref<OVEntity> extension;
    Ref<UpkeepContext> context;
};

// Gives an empty array when the key has no value, so callers can count or loop without a null
// check.
inline Ref<Array> membersOf(OVObject& owner, const char* key)
{
    auto list = as<Array>(owner.valueForKey(*text(key)));
    return list ? list : Array::array();
}

// Keeps the given order, and an object named twice appears twice.
inline Ref<Array> objectList(std::initializer_list<Ref<OVObject>> objects)
{
    auto list = MutableArray::array();
    for (const auto& object : objects)
        list->addObject(object.get());
    return list;
}
