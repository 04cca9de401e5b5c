/*
 * Duplicates small graphs of orders and positions and checks what is copied, what is shared with
 * the source and what stays empty. The fixture builds two entities, joins them and gives them meta
 * class rows whose duplicated flag steers createDuplicateForObject. The last test uses
 * createCopyWithDic instead, which takes extra keys per entity from a dictionary. The duplication
 * manager is one shared instance, so its black list and its running state must be back to empty
 * after each run, or they would reach into the next one.
 */
#include "Entavo/tests/ObjectTestSupport.h"

#include "Entavo/Objects/SRDuplicationManager.h"

#include <gtest/gtest.h>

namespace {

class DuplicationClassRow : public TestClassRow {
public:
    explicit DuplicationClassRow(const char* entityName) : TestClassRow(false, entityName) {}
    // Returns the new row so that a caller can keep it and black-list that property later.
    Ref<TestPropertyRow> add(const char* name, bool duplicated)
    {
        auto property = make<TestPropertyRow>(name);
        property->duplicated = duplicated;
        properties_->addObject(property.get());
        return property;
    }
    Ref<Array> allProperties() const override { return properties_; }

private:
    Ref<MutableArray> properties_ = MutableArray::array();
};

} // namespace

// The custom logic of "Test_SalesOrder": counts the after-change hooks and the finishing calls.
class Test_SalesOrder : public OVCustomClassProtocol {
    OBJECT_CLASS(Test_SalesOrder)
public:
    void didChangeProperty(const String&, OVObject&) override { ++changes; }
    void finishDuplicateAfterDuplicatingObject(OVObject& source) override { finished.emplace_back(&source); }
    int changes = 0;
    // Which sources were finished, not held: the entity owns this logic, and its objects hold
    // the entity.
    std::vector<const OVObject*> finished;
};

DEFINE_CLASS(Test_SalesOrder, OVCustomClassProtocol);

namespace {

// Orders with positions. Duplicated: the order's number and positions, a position's text, its
// order and its partner position (so the graph has cycles). Not duplicated: the order's customer,
// its main position and its highlighted positions.
struct DuplicationFixture : ObjectFixture {
    DuplicationFixture()
    {
        order = entityNamed("Test_SalesOrder", txObject.get());
        order->addAttribute(storedAttribute("number", "VARCHAR", "NSString").get());
        order->addAttribute(storedAttribute("locked").get());
        order->addAttribute(foreignKeyAttribute("customerId").get());
        order->addAttribute(foreignKeyAttribute("mainPositionId").get());
        position = entityNamed("Test_SalesPosition", txObject.get());
        position->addAttribute(storedAttribute("text", "VARCHAR", "NSString").get());
        position->addAttribute(foreignKeyAttribute("orderId").get());
        position->addAttribute(foreignKeyAttribute("partnerId").get());
        position->addAttribute(foreignKeyAttribute("highlightedById").get());
        model->addEntity(order.get());
        model->addEntity(position.get());

        // The two key names are the join: a position belongs to the order whose txobjectId equals
        // its orderId. Owning the destination sets this list apart from "highlights", and
        // createCopyWithDic is expected to copy only the owned one deeply.
        addJoinRelationship(*order, "positions", *position, "txobjectId", "orderId", true)->setOwnsDestination(true);
        // The same pair of keys read the other way round, which makes the first cycle: order to
        // position and back.
        addJoinRelationship(*position, "order", *order, "orderId", "txobjectId", false)->setIsBackRelationship(true);
        addJoinRelationship(*order, "customer", *customer, "customerId", "txobjectId", false);
        addJoinRelationship(*order, "mainPosition", *position, "mainPositionId", "txobjectId", false);
        // Uses its own foreign key instead of orderId, so an order can highlight a position that
        // belongs to another order.
        addJoinRelationship(*order, "highlights", *position, "txobjectId", "highlightedById", true);
        addJoinRelationship(*position, "partner", *position, "partnerId", "txobjectId", false);

        // "locked" is an attribute of the entity but gets no row here. The rows of "number" and
        // "customer" are kept because the black list takes the row itself, not a name.
        orderClass = make<DuplicationClassRow>("Test_SalesOrder");
        numberProperty = orderClass->add("number", true);
        orderClass->add("positions", true);
        customerProperty = orderClass->add("customer", false);
        orderClass->add("mainPosition", false);
        orderClass->add("highlights", false);
        order->setTXClass(orderClass.get());
        positionClass = make<DuplicationClassRow>("Test_SalesPosition");
        positionClass->add("text", true);
        positionClass->add("order", true);
        positionClass->add("partner", true);
        position->setTXClass(positionClass.get());

        // The returned reference ends with this statement; the plain pointer stays valid because
        // the entity owns the logic. It is null if the instance is of another class, so a test
        // must check it before use.
        orderLogic = as<Test_SalesOrder>(order->createCustomInstance().get());
        if (orderLogic)
            orderLogic->setEntity(order.get());
    }

    Ref<OVObject> insertPosition(OVObject& owner, const char* positionText)
    {
        auto made = insert("Test_SalesPosition", {{"text", text(positionText)}});
        // Sets both directions at once: the position joins the list and its "order" points to the
        // owner. Call order gives the member order that tests index into.
        owner.addObjectToBothSidesOfRelationshipWithKey(made.get(), *text("positions"), false, false);
        return made;
    }

    // Counts everything the context knows, so it is only useful as a difference between two
    // moments.
    size_t objectCount() const { return context->registeredObjects().count(); }

    Ref<OVEntity> order;
    Ref<OVEntity> position;
    Ref<DuplicationClassRow> orderClass;
    Ref<DuplicationClassRow> positionClass;
    Ref<TestPropertyRow> numberProperty;
    Ref<TestPropertyRow> customerProperty;
    Test_SalesOrder* orderLogic = nullptr;
};

// Null when the relationship is empty or its value is no OVObject.
Ref<OVObject> duplicationTarget(OVObject& object, const char* key) { return as<OVObject>(object.valueForKey(*text(key))); }

// Plain pointers let two vectors be compared by identity and order, so a copy with equal content
// does not pass for its source. The pointers hold nothing alive, and a missing list looks the same
// as an empty one.
std::vector<Object*> duplicationMembers(OVObject& object, const char* key)
{
    std::vector<Object*> members;
    auto list = as<Array>(object.valueForKey(*text(key)));
    for (const auto& member : list ? list->elements() : Array::Elements {})
        members.push_back(member.get());
    return members;
}

// A run keeps notes under these two keys on the objects it visits; either one still present
// afterwards means that the object was left out of the clean-up.
bool hasDuplicationMarks(const OVObject& object)
{
    return object.iVarObjectForKey(*text("myDuplicate")) || object.iVarObjectForKey(*text("myPhaseTwoDone"));
}

} // namespace

TEST(ObjectDuplication, AnOrderWithPositionsIsDuplicatedOnceAlongItsCycles)
{
    DuplicationFixture fixture;
    ASSERT_TRUE(fixture.orderLogic);
    auto customer = fixture.insert("Test_Customer", {{"name", text("Miller")}});
    auto order = fixture.insert("Test_SalesOrder", {{"number", text("A-1")}, {"customer", customer}});
    auto first = fixture.insertPosition(*order, "first");
    auto second = fixture.insertPosition(*order, "second");
    // The partners point at each other, a second cycle beside the one through "order". A run that
    // did not remember its duplicates would never end or would copy a position twice.
    first->takeValueForKey(second.get(), text("partner").get());
    second->takeValueForKey(first.get(), text("partner").get());
    order->takeValueForKey(second.get(), text("mainPosition").get());
    // Taken after the setup, as is the reset of the hook counter, since building the graph
    // registers objects and changes properties too.
    const size_t before = fixture.objectCount();
    fixture.orderLogic->changes = 0;

    auto duplicate = OVObject::createDuplicateForObject(*order);

    ASSERT_TRUE(duplicate);
    EXPECT_EQ(fixture.objectCount(), before + 3) << "one order and two positions, each once";
    EXPECT_NE(duplicate.get(), order.get());
    EXPECT_TRUE(isEqual(duplicate->valueForKey(*text("number")), text("A-1")));
    auto positions = duplicationMembers(*duplicate, "positions");
    ASSERT_EQ(positions.size(), 2u);
    // The size check above must stay an assertion, because it stops the test before a missing
    // member is indexed.
    auto* firstCopy = static_cast<OVObject*>(positions[0]);
    auto* secondCopy = static_cast<OVObject*>(positions[1]);
    EXPECT_NE(firstCopy, first.get());
    EXPECT_TRUE(isEqual(firstCopy->valueForKey(*text("text")), text("first")));
    EXPECT_EQ(duplicationTarget(*firstCopy, "order"), duplicate) << "the cycle back to the order ends at its duplicate";
    EXPECT_EQ(duplicationTarget(*firstCopy, "partner").get(), secondCopy);
    EXPECT_EQ(duplicationTarget(*secondCopy, "partner").get(), firstCopy);
    EXPECT_EQ(duplicationTarget(*duplicate, "customer"), customer) << "not duplicated: shared";
    EXPECT_EQ(duplicationTarget(*duplicate, "mainPosition").get(), secondCopy) << "referenced and duplicated in the same run";
    EXPECT_EQ(duplicationMembers(*order, "positions"), (std::vector<Object*> {first.get(), second.get()})) << "the source keeps its own";

    // Goes over all registered objects, so sources, duplicates and the merely referenced customer
    // are checked alike.
    for (const auto& element : fixture.context->registeredObjects())
        EXPECT_FALSE(hasDuplicationMarks(*static_cast<OVObject*>(element.get()))) << descriptionOf(element.get())->utf8();
    EXPECT_FALSE(SRDuplicationManager::sharedManager().isDuplicating());
    EXPECT_EQ(fixture.orderLogic->changes, 0) << "no after-change hook while duplicating";
    // One order was duplicated, so there is one finishing call, and it receives the source and not
    // the duplicate.
    ASSERT_EQ(fixture.orderLogic->finished.size(), 1u);
    EXPECT_EQ(fixture.orderLogic->finished[0], order.get());
}

TEST(ObjectDuplication, BlackListedPropertiesAreNeitherCopiedNorWiredAndTheListEnds)
{
    DuplicationFixture fixture;
    auto customer = fixture.insert("Test_Customer");
    auto order = fixture.insert("Test_SalesOrder", {{"number", text("A-1")}, {"customer", customer}});
    auto& manager = SRDuplicationManager::sharedManager();
    // Entries must be added before the run, as its end empties the list. They cover both ways a
    // property is treated: "number" would be copied and "customer" would be shared.
    manager.addBlackListedProperty(fixture.numberProperty.get());
    manager.addBlackListedProperty(fixture.customerProperty.get());
    // A null entry is accepted and must not disturb the run.
    manager.addBlackListedProperty(nullptr);

    auto duplicate = OVObject::createDuplicateForObject(*order);

    EXPECT_FALSE(duplicate->valueForKey(*text("number")));
    EXPECT_FALSE(duplicate->valueForKey(*text("customer")));
    EXPECT_FALSE(manager.isBlackListedProperty(fixture.numberProperty.get())) << "emptied at the end";
    // With the list empty, the same source gives its number to the next duplicate.
    auto again = OVObject::createDuplicateForObject(*order);
    EXPECT_TRUE(isEqual(again->valueForKey(*text("number")), text("A-1")));
}

TEST(ObjectDuplication, ReferencesNotDuplicatedFollowTheDuplicatesOnlyWhenAllWereDuplicated)
{
    DuplicationFixture fixture;
    auto order = fixture.insert("Test_SalesOrder");
    auto own = fixture.insertPosition(*order, "own");
    auto otherOrder = fixture.insert("Test_SalesOrder");
    auto foreign = fixture.insertPosition(*otherOrder, "foreign");

    // "own" is duplicated through the order's positions, "foreign" is not because its order takes
    // no part. With one of two members duplicated, the new order refers to both originals and not
    // to a mixture.
    order->takeValueForKey(Array::withObjects({own, foreign}).get(), text("highlights").get());
    auto partly = OVObject::createDuplicateForObject(*order);
    EXPECT_EQ(duplicationMembers(*partly, "highlights"), (std::vector<Object*> {own.get(), foreign.get()}))
        << "partly duplicated: the source's own members";

    // Now the only highlighted member is also duplicated, so the list of the new order switches to
    // the copy. That copy is the same object as in its "positions", not another one.
    order->takeValueForKey(Array::withObjects({own}).get(), text("highlights").get());
    auto fully = OVObject::createDuplicateForObject(*order);
    auto copies = duplicationMembers(*fully, "positions");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(duplicationMembers(*fully, "highlights"), copies) << "every member duplicated: their duplicates";
}

TEST(ObjectDuplication, CopyWithDicCopiesOwnedMembersDeeplyAndLeavesOtherListsEmpty)
{
    DuplicationFixture fixture;
    auto customer = fixture.insert("Test_Customer");
    // "locked" gets a real value, so its absence from the copy shows that it was left out and not
    // that it was empty.
    auto order = fixture.insert("Test_SalesOrder", {{"number", text("A-1")}, {"locked", Number::numberWithInt(1)}, {"customer", customer}});
    auto first = fixture.insertPosition(*order, "first");
    order->takeValueForKey(Array::withObjects({first}).get(), text("highlights").get());
    // "remark" is no attribute of the entity but a variable set on the object. It reaches the copy
    // because the dictionary lists it under the entity's name.
    order->setIVarObject(text("rush").get(), *text("remark"));
    auto keys = Dictionary::withEntries({{text("Test_SalesOrder"), Array::withObjects({text("remark")})}});

    auto copy = order->createCopyWithDic(keys.get());

    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), order.get());
    EXPECT_TRUE(copy->isInsertedObject());
    EXPECT_TRUE(isEqual(copy->valueForKey(*text("number")), text("A-1")));
    EXPECT_FALSE(copy->valueForKey(*text("locked"))) << "never copied";
    EXPECT_TRUE(isEqual(copy->valueForKey(*text("remark")), text("rush"))) << "listed for the entity";
    EXPECT_EQ(duplicationTarget(*copy, "customer"), customer);
    // The source highlights "first", yet the copy's list is empty: a to-many relationship that
    // does not own its members is not carried over, while the to-one "customer" is shared.
    EXPECT_TRUE(duplicationMembers(*copy, "highlights").empty());
    auto positions = duplicationMembers(*copy, "positions");
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_NE(positions[0], first.get());
    EXPECT_TRUE(isEqual(positions[0]->valueForKey(*text("text")), text("first")));
    // Deep copying must not move members: the source still has its one position, and the copy has
    // a new one with the same text.
    EXPECT_EQ(duplicationMembers(*order, "positions"), (std::vector<Object*> {first.get()}));
}
