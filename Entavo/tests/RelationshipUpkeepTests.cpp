/*
 * Checks that both ends of a relationship stay in step while members are added, moved, removed,
 * replaced or reset. A typical test builds orders and positions through the graph fixture, changes
 * them through the order's both-sides methods, and then reads the position's order, the order's
 * list and the context's registration, which must tell one story. The context also steers and
 * records: undeletable and derivedMembers are filled to force an outcome, deleteMarkers, joinRows
 * and carrierValidations are read afterwards. Tests about rights save first, since unsaved objects
 * may be deleted regardless. Refusals leave a message in the global error manager, which SetUp and
 * TearDown empty.
 */
#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/tests/OrderTestSupport.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

class RelationshipUpkeepTest : public ::testing::Test {
protected:
    // With immediate raising off, a refused operation answers false and leaves a message that the
    // test can ask for.
    void SetUp() override
    {
        SRErrorManager::setRaiseImmediately(false);
        // Called for its effect: reading the message also takes it away, so one left by an earlier
        // test cannot show up in hasMessage here.
        SRErrorManager::message();
    }
    void TearDown() override
    {
        SRErrorManager::message();
        // Goes back to true, a fixed value, not to whatever SetUp found.
        SRErrorManager::setRaiseImmediately(true);
    }

    OrderGraphFixture o;
    // Bound to the object that o.context holds at construction, so o has to be declared first;
    // members are initialized in the order of their declaration.
    UpkeepContext& context = *o.context;
};

} // namespace

// Takes one position through joining, moving and deletion; a second one, kept, shows in between
// what preventing deletion changes. The order of the steps matters, as deleteMarkers gathers
// entries over the whole test and must still be empty before the last removals.
TEST_F(RelationshipUpkeepTest, OrderAndPositionsStayInStepOnBothSides)
{
    auto first = o.newOrder();
    auto second = o.newOrder();
    auto position = o.newPosition();

    EXPECT_TRUE(first->addObjectToBothSidesOfRelationshipWithKey(position.get(), *text("positions")));
    EXPECT_EQ(position->valueForKey(*text("order")), first);
    // The add has to fill the foreign key as well as the object reference. Keys are compared by
    // value, as equal keys need not be one object.
    EXPECT_TRUE(::isEqual(position->valueForKey(*text("orderId")), first->primaryKey()));
    EXPECT_TRUE(membersOf(*first, "positions")->containsObject(position.get()));

    // Moving the position repairs its former order.
    EXPECT_TRUE(second->addObjectToBothSidesOfRelationshipWithKey(position.get(), *text("positions")));
    EXPECT_EQ(position->valueForKey(*text("order")), second);
    EXPECT_FALSE(membersOf(*first, "positions")->containsObject(position.get()));
    EXPECT_TRUE(membersOf(*second, "positions")->containsObject(position.get()));
    // Being moved does not count as leaving an owning list: had the repair of the first order
    // deleted the position, the second order would hold a member the context no longer knows.
    EXPECT_TRUE(context.isRegistered(position));

    // With deletion prevented an owned member is only detached.
    auto kept = o.newPosition("nut");
    ASSERT_TRUE(second->addObjectToBothSidesOfRelationshipWithKey(kept.get(), *text("positions")));
    // The last argument, true, prevents deletion: the reference and the foreign key are both
    // cleared, but the object stays registered.
    EXPECT_TRUE(second->removeObjectFromBothSidesOfRelationshipWithKey(kept.get(), *text("positions"), true));
    EXPECT_TRUE(context.isRegistered(kept));
    EXPECT_EQ(kept->valueForKey(*text("order")), nullptr);
    EXPECT_EQ(kept->valueForKey(*text("orderId")), nullptr);
    // Neither the move nor the detaching may have opened a deletion.
    EXPECT_TRUE(context.deleteMarkers.empty());

    // Otherwise leaving the owning list deletes it, bracketed by the deleting relationship.
    EXPECT_TRUE(second->removeObjectFromBothSidesOfRelationshipWithKey(position.get(), *text("positions")));
    EXPECT_FALSE(context.isRegistered(position));
    EXPECT_EQ(membersOf(*second, "positions")->count(), 0u);
    const std::string marker = OVEditingContext::deleteRelationshipMarker(*second, *text("positions"))->utf8();
    ASSERT_FALSE(context.deleteMarkers.empty());
    // The opening entry may stand anywhere in the list, but the closing one must be last: the
    // relationship stays marked until its deletion is through.
    EXPECT_NE(std::find(context.deleteMarkers.begin(), context.deleteMarkers.end(), "+" + marker), context.deleteMarkers.end());
    EXPECT_EQ(context.deleteMarkers.back(), "-" + marker);
    // The position is no longer a member, so a second removal answers false.
    EXPECT_FALSE(second->removeObjectFromBothSidesOfRelationshipWithKey(position.get(), *text("positions")));
}

// A deletion marker names one relationship of one object: two numbers, the same for the same pair
// and different for every other pair, also for objects without a key yet.
TEST_F(RelationshipUpkeepTest, DeletionMarkersTellEveryObjectAndRelationshipPairApart)
{
    auto first = o.newOrder();
    auto second = o.newOrder();
    // Stands for the objects without a key; a marker built from the primary key alone would have
    // nothing to tell them by.
    auto unsaved = OVObject::createObjectForEntity(o.order.get());
    const auto marker = [](OVObject& object, const char* relationship) { return OVEditingContext::deleteRelationshipMarker(object, *text(relationship))->utf8(); };
    const std::string firstPositions = marker(*first, "positions");
    // Digits and underscores only and, by the next check, exactly one underscore: a form such as
    // 12_3.
    EXPECT_EQ(firstPositions.find_first_not_of("0123456789_"), std::string::npos) << firstPositions;
    EXPECT_EQ(std::count(firstPositions.begin(), firstPositions.end(), '_'), 1) << firstPositions;
    EXPECT_EQ(marker(*first, "positions"), firstPositions);
    // Together with firstPositions these are all six pairs of three objects and two relationships.
    const std::vector<std::string> others = {marker(*second, "positions"), marker(*first, "extension"), marker(*unsaved, "positions"),
        marker(*unsaved, "extension"), marker(*second, "extension")};
    for (size_t index = 0; index < others.size(); ++index) {
        EXPECT_NE(others[index], firstPositions) << index;
        // Starting behind index compares each pair once: 5 comparisons with firstPositions and 10
        // among the others cover all 15 pairs.
        for (size_t later = index + 1; later < others.size(); ++later)
            EXPECT_NE(others[index], others[later]) << index << " " << later;
    }
}

TEST_F(RelationshipUpkeepTest, AddingAHeldMemberAgainRepairsAWrongInverseOwner)
{
    auto right = o.newOrder();
    auto wrong = o.newOrder();
    auto position = o.newPosition();
    ASSERT_TRUE(wrong->addObjectToBothSidesOfRelationshipWithKey(position.get(), *text("positions")));
    // Writes only into the right order's list and leaves the inverse alone. Both orders now list
    // the position while it names the wrong one, which is the state to be repaired.
    right->addObjectToRelationCarrierForKey(position.get(), *text("positions"));
    ASSERT_EQ(position->valueForKey(*text("order")), wrong);

    // The member is already in the list, so an add that stopped there would never mend the
    // inverse. It has to go on, take the position out of the wrong order and point it at the right
    // one.
    EXPECT_TRUE(right->addObjectToBothSidesOfRelationshipWithKey(position.get(), *text("positions")));
    EXPECT_EQ(position->valueForKey(*text("order")), right);
    EXPECT_FALSE(membersOf(*wrong, "positions")->containsObject(position.get()));
    // Held already, the position must not be entered a second time.
    EXPECT_EQ(membersOf(*right, "positions")->count(), 1u);
    EXPECT_TRUE(context.isRegistered(position));
}

TEST_F(RelationshipUpkeepTest, MembersAreInsertedAndOwnersMustBeInAContext)
{
    auto order = o.newOrder();
    auto fresh = o.context->createObjectForEntity(o.position.get());
    // Adding also inserts the new member into the owner's context, so the caller need not do it
    // first.
    EXPECT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(fresh.get(), *text("positions")));
    EXPECT_TRUE(context.isRegistered(fresh));
    EXPECT_EQ(fresh->editingContext(), o.context.get());

    // An owner without a context has none to insert its member into, so the add throws. The check
    // after it shows that the list does not keep the member.
    auto detachedOrder = OVObject::createObjectForEntity(o.order.get());
    auto detachedPosition = OVObject::createObjectForEntity(o.position.get());
    EXPECT_THROW(detachedOrder->addObjectToBothSidesOfRelationshipWithKey(detachedPosition.get(), *text("positions")),
        InternalInconsistencyException);
    EXPECT_FALSE(membersOf(*detachedOrder, "positions")->containsObject(detachedPosition.get()));
}

// The threshold lies above 500: the first 500 adds stay silent, the next one reports the size it
// led to, 501.
TEST_F(RelationshipUpkeepTest, TheFiveHundredAndFirstMemberIsLogged)
{
    ChangeRecorder recorder;
    auto order = o.newOrder();
    for (int index = 0; index < 500; ++index)
        ASSERT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(o.insert(*o.position).get(), *text("positions")));
    // Searched without a number, so a report at any smaller size would be found too.
    EXPECT_FALSE(recorder.loggedLineContaining("resulted in array with"));
    ASSERT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(o.insert(*o.position).get(), *text("positions")));
    EXPECT_TRUE(recorder.loggedLineContaining("resulted in array with 501 objects!"));
}

// The expected answer settles the other checks. On true the position is gone from context and list
// and there is no message; on false it is still in both, still points to its order, and a message
// is waiting.
TEST_F(RelationshipUpkeepTest, DeletingAnOwnedMemberAsksTheRightsUnlessForced)
{
    struct Case {
        const char* title;
        bool granted;
        bool force;
        bool expectedAnswer;
    };
    const Case cases[] = {
        {"granted", true, false, true},
        {"refused", false, false, false},
        {"refused but forced", false, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        auto order = o.newOrder();
        auto position = o.newPosition();
        ASSERT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(position.get(), *text("positions")));
        // Unsaved objects may always be deleted.
        context.saveChanges();
        if (!test.granted)
            context.undeletable.insert(position.get());
        // Drops the message that the refused row leaves behind; otherwise the forced row after it
        // would find hasMessage true without having failed.
        SRErrorManager::message();

        EXPECT_EQ(order->removeObjectFromBothSidesOfRelationshipWithKeyForce(position.get(), *text("positions"), test.force),
            test.expectedAnswer);
        EXPECT_EQ(context.isRegistered(position), !test.expectedAnswer);
        EXPECT_EQ(membersOf(*order, "positions")->containsObject(position.get()), !test.expectedAnswer);
        EXPECT_EQ(SRErrorManager::hasMessage(), !test.expectedAnswer);
        // Read only after a refusal, when the position is still registered.
        if (!test.expectedAnswer) {
            EXPECT_EQ(position->valueForKey(*text("order")), order);
        }
    }
}

TEST_F(RelationshipUpkeepTest, RemovingFromADerivedRelationshipChecksTheRightsBeforeDeleting)
{
    auto order = o.newOrder();
    auto open = o.newPosition();
    auto protectedPosition = o.newPosition("protected");
    // Derived lists are refilled on every read of a saved object; unsaved objects may always be
    // deleted.
    context.saveChanges();
    // Supplies what a read of openPositions answers. The two positions are not added to the
    // order's own list, so here only the derived relationship leads to a deletion.
    context.derivedMembers["openPositions"] = objectList({open, protectedPosition});
    context.undeletable.insert(protectedPosition.get());

    EXPECT_FALSE(order->removeObjectFromBothSidesOfRelationshipWithKey(protectedPosition.get(), *text("openPositions")));
    EXPECT_TRUE(context.isRegistered(protectedPosition));
    EXPECT_TRUE(SRErrorManager::hasMessage());

    EXPECT_TRUE(order->removeObjectFromBothSidesOfRelationshipWithKey(open.get(), *text("openPositions")));
    EXPECT_FALSE(context.isRegistered(open));
    // Nothing is added to a derived relationship.
    EXPECT_FALSE(order->addObjectToBothSidesOfRelationshipWithKey(open.get(), *text("openPositions")));
}

TEST_F(RelationshipUpkeepTest, RemovingAllMembersHonoursTheGivenForceFlag)
{
    struct Case {
        const char* title;
        std::function<bool(OVObject&)> removeAll;
        bool expectedAnswer;
        // Kept apart from the answer because the last row succeeds without deleting: its members
        // are only detached.
        bool membersDeleted;
    };
    // Both members are undeletable in each row, so the first row proves that the call without a
    // flag forces: it deletes them although the rights say no.
    const Case cases[] = {
        {"no flag: forced", [](OVObject& order) { return order.removeAllObjectsFromBothSidesOfRelationshipWithKey(*text("positions")); },
            true, true},
        {"force NO: rights checked",
            [](OVObject& order) { return order.removeAllObjectsFromBothSidesOfRelationshipWithKeyForce(*text("positions"), false); },
            false, false},
        {"force YES", [](OVObject& order) { return order.removeAllObjectsFromBothSidesOfRelationshipWithKeyForce(*text("positions"), true); },
            true, true},
        {"deletion prevented",
            [](OVObject& order) { return order.removeAllObjectsFromBothSidesOfRelationshipWithKey(*text("positions"), true); },
            true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        auto order = o.newOrder();
        auto first = o.newPosition();
        auto second = o.newPosition();
        ASSERT_TRUE(order->addObjectsToBothSidesOfRelationshipWithKey(objectList({first, second}).get(), *text("positions")));
        context.saveChanges();
        context.undeletable = {first.get(), second.get()};

        EXPECT_EQ(test.removeAll(*order), test.expectedAnswer);
        // Success empties the list whether the members were deleted or detached; a refusal leaves
        // both in place.
        EXPECT_EQ(membersOf(*order, "positions")->count(), test.expectedAnswer ? 0u : 2u);
        EXPECT_EQ(context.isRegistered(first), !test.membersDeleted);
        EXPECT_EQ(context.isRegistered(second), !test.membersDeleted);
        // The set holds plain pointers to objects of this round, so it is emptied before they go
        // out of scope.
        context.undeletable.clear();
    }
}

TEST_F(RelationshipUpkeepTest, PluralOperationsStopAtTheFirstRefusalAndKeepWhatTheyDid)
{
    auto order = o.newOrder();
    auto first = o.newPosition();
    auto second = o.newPosition();
    auto stranger = o.f.insertUser("CLERK");
    // The stranger, a user and no position, stands between two fitting members. That shows the
    // stop from both sides: what comes before it is done, what comes after it is not.
    auto list = MutableArray::withArray(*objectList({first, stranger, second}));

    EXPECT_FALSE(order->addObjectsToBothSidesOfRelationshipWithKey(list.get(), *text("positions")));
    EXPECT_TRUE(::isEqual(membersOf(*order, "positions").get(), objectList({first}).get()));
    // No list means nothing to add, which counts as success.
    EXPECT_TRUE(order->addObjectsToBothSidesOfRelationshipWithKey(nullptr, *text("positions")));

    ASSERT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(second.get(), *text("positions")));
    // Starting from (first, second), the same list removes first, stops at the stranger and leaves
    // second. Deletion is prevented, so first stays registered.
    EXPECT_FALSE(order->removeObjectsFromBothSidesOfRelationshipWithKey(list.get(), *text("positions"), true));
    EXPECT_TRUE(::isEqual(membersOf(*order, "positions").get(), objectList({second}).get()));
    EXPECT_TRUE(context.isRegistered(first));
}

TEST_F(RelationshipUpkeepTest, ReplacingTheListAddsEachWantedMemberOnceAndRemovesTheRest)
{
    auto order = o.newOrder();
    auto first = o.newPosition();
    auto second = o.newPosition();
    auto third = o.newPosition();

    // The list (first, first, second) gives (first, second): the repeated entry is taken once and
    // is no error.
    EXPECT_TRUE(order->setObjectsForRelationshipWithKey(objectList({first, first, second}).get(), *text("positions")));
    EXPECT_TRUE(::isEqual(membersOf(*order, "positions").get(), objectList({first, second}).get()));

    // Replaced members of an owning list are deleted ...
    EXPECT_TRUE(order->setObjectsForRelationshipWithKey(objectList({second, third}).get(), *text("positions")));
    // second was held already and stays, third is added, first is no longer wanted and goes.
    EXPECT_TRUE(::isEqual(membersOf(*order, "positions").get(), objectList({second, third}).get()));
    EXPECT_FALSE(context.isRegistered(first));

    // ... unless they are handed back, then they are only detached.
    Ref<Array> removed;
    // Asking for the removed objects leaves their fate to the caller: second comes back in the
    // list, registered but without an order.
    EXPECT_TRUE(order->setObjectsForRelationshipWithKeyRemovedObjects(objectList({third}).get(), *text("positions"), &removed));
    EXPECT_TRUE(::isEqual(removed.get(), objectList({second}).get()));
    EXPECT_TRUE(context.isRegistered(second));
    EXPECT_EQ(second->valueForKey(*text("order")), nullptr);

    ChangeRecorder recorder;
    auto stranger = o.f.insertUser("CLERK");
    // A failed replacement must not cost the old members: third is still there although the new
    // list does not name it.
    EXPECT_FALSE(order->setObjectsForRelationshipWithKey(objectList({stranger}).get(), *text("positions")));
    EXPECT_TRUE(recorder.loggedLineContaining("addObject"));
    EXPECT_TRUE(::isEqual(membersOf(*order, "positions").get(), objectList({third}).get()));
}

TEST_F(RelationshipUpkeepTest, ManyToManyLinkRunsThroughItsHelpObject)
{
    auto order = o.newOrder();
    order->transactionDidCommitOrFail();
    auto tag = o.insert(*o.tag);

    // One call makes the help object, registers it and ties it to both ends, so the order, the tag
    // and the flattened list must agree at once.
    auto link = order->createIntermediateForRelationshipNamed(*text("tags"), *tag);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isKindOfEntity(o.orderTags.get()));
    EXPECT_TRUE(context.isRegistered(link));
    EXPECT_EQ(link->valueForKey(*text("order")), order);
    EXPECT_EQ(link->valueForKey(*text("value")), tag);
    EXPECT_TRUE(::isEqual(link->valueForKey(*text("valueId")), tag->primaryKey()));
    EXPECT_TRUE(membersOf(*order, "order_tags")->containsObject(link.get()));
    EXPECT_TRUE(membersOf(*tag, "backTo_Order_order_tags")->containsObject(link.get()));
    EXPECT_TRUE(membersOf(*order, "tags")->containsObject(tag.get()));

    // An unknown relationship name gives null, not an exception.
    EXPECT_EQ(order->createIntermediateForRelationshipNamed(*text("unknown"), *tag), nullptr);

    // The link belongs to the order: unlinking deletes it.
    EXPECT_TRUE(order->removeObjectFromBothSidesOfRelationshipWithKey(link.get(), *text("order_tags")));
    EXPECT_FALSE(context.isRegistered(link));
    // Drops the held list, so that the next read of tags has to form it anew without the deleted
    // link.
    order->invalidateRelationForKey(*text("tags"));
    EXPECT_FALSE(membersOf(*order, "tags")->containsObject(tag.get()));
}

TEST_F(RelationshipUpkeepTest, FlattenedRelationshipsRecordTheirJoinRowsUnlessSuppressed)
{
    auto order = o.newOrder();
    auto tag = o.insert(*o.tag);
    auto other = o.insert(*o.tag);

    EXPECT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(tag.get(), *text("tags")));
    // Here the third argument, true, keeps the add from recording a join row.
    EXPECT_TRUE(order->addObjectToBothSidesOfRelationshipWithKey(other.get(), *text("tags"), true));
    EXPECT_TRUE(order->removeObjectFromBothSidesOfRelationshipWithKey(tag.get(), *text("tags")));
    // For a removal the third argument is the one that prevents deletion, so the row is suppressed
    // by the fourth.
    EXPECT_TRUE(order->removeObjectFromBothSidesOfRelationshipWithKey(other.get(), *text("tags"), false, true));
    using Row = std::tuple<std::string, OVObject*, std::string, OVObject*>;
    // Of the four calls only the two for tag leave a row: action, member, relationship, owner.
    EXPECT_EQ(context.joinRows, (std::vector<Row> {{"add", tag.get(), "tags", order.get()}, {"remove", tag.get(), "tags", order.get()}}));
}

TEST_F(RelationshipUpkeepTest, MandatoryDestinationsAreCreatedWhenMissing)
{
    auto order = o.newOrder();
    order->createDestinationObjects();
    auto extension = as<OVObject>(order->valueForKey(*text("extension")));
    auto customer = as<OVObject>(order->valueForKey(*text("customer")));
    ASSERT_TRUE(extension);
    ASSERT_TRUE(customer);
    // The extension shares the order's primary key, while the customer has a key of its own that
    // the order stores in customerId.
    EXPECT_TRUE(::isEqual(extension->primaryKey(), order->primaryKey()));
    EXPECT_TRUE(context.isRegistered(extension));
    EXPECT_TRUE(::isEqual(order->valueForKey(*text("customerId")), customer->primaryKey()));

    // Present destinations stay; to-many relationships get none.
    const size_t registered = context.registeredObjects().count();
    order->createDestinationObjects();
    EXPECT_EQ(order->valueForKey(*text("customer")), customer);
    order->createDestinationObjectForRelationship(*o.order->findRelationshipNamed(*text("positions")));
    // Unchanged over both calls: the destinations present were not made again, and the to-many
    // relationship got none.
    EXPECT_EQ(context.registeredObjects().count(), registered);
}

TEST_F(RelationshipUpkeepTest, CarriersAreSetWithoutChecksAndFiredWithoutFetching)
{
    auto order = o.newOrder();
    order->transactionDidCommitOrFail();
    auto first = o.newPosition();
    auto second = o.newPosition();
    // A snapshot: the comparisons with it show that neither asking about a relationship nor
    // setting it runs a carrier validation.
    const int validations = context.carrierValidations;
    EXPECT_FALSE(order->isRelationshipFired(*text("positions")));
    EXPECT_EQ(context.carrierValidations, validations);

    // Setting the order's list also fills the inverse carrier of a member, seen here on first.
    order->validateRelationCarrierForKey(text("positions").get(), objectList({first, second}).get());
    EXPECT_TRUE(order->isRelationshipFired(*text("positions")));
    EXPECT_TRUE(first->isRelationshipFired(*text("order")));
    EXPECT_EQ(first->relationCarrierForKey(*text("order"), false)->value(), order);
    EXPECT_EQ(context.carrierValidations, validations);

    ChangeRecorder recorder;
    // An unknown key is logged and otherwise ignored; the null key after it must simply return.
    order->validateRelationCarrierForKey(text("nothing").get(), first.get());
    EXPECT_TRUE(recorder.loggedLineContaining("but found no such  relationship"));
    order->validateRelationCarrierForKey(nullptr, first.get());

    // The fetch ident reaches the carriers there are and those made later.
    order->setFetchIdent(7);
    EXPECT_EQ(order->relationCarrierForKey(*text("positions"), false)->fetchIdent(), 7u);
    EXPECT_EQ(order->relationCarrierForKey(*text("order_tags"), false)->fetchIdent(), 7u);

    recorder.observe(*order);
    // Each name gives one change notification, in the order of the list.
    order->invalidateRelationsForKeys(*Array::withObjects({text("positions"), text("order_tags")}));
    EXPECT_EQ(recorder.changeNotifications, (std::vector<std::string> {"positions", "order_tags"}));
    EXPECT_FALSE(order->isRelationshipFired(*text("positions")));

    order->validateRelationCarrierWithValue(*objectList({second}), *text("positions"));
    order->setIVarObject(text("remembered").get(), *text("scratch"));
    // Clears the relationship carriers and also the objects remembered by key, such as scratch.
    order->invalidateRelationDics();
    EXPECT_FALSE(order->isRelationshipFired(*text("positions")));
    EXPECT_EQ(order->iVarObjectForKey(*text("scratch")), nullptr);
}

TEST_F(RelationshipUpkeepTest, ListsOfImportedEntitiesCountAsFetched)
{
    auto order = o.newOrder();
    order->transactionDidCommitOrFail();
    // Both names are given, yet only positions counts as fetched below: being named is not enough
    // for a list of help objects, and customer, a to-one relationship, is left alone.
    context.setEntityNamesCurrentlyBeingImported(Array::withObjects({text("Test_Position"), text("Test_Order_tags")}));
    order->validateToManyRelations();
    EXPECT_TRUE(order->isRelationshipFired(*text("positions")));
    // A list of help objects is fetched as usual.
    EXPECT_FALSE(order->isRelationshipFired(*text("order_tags")));
    EXPECT_FALSE(order->isRelationshipFired(*text("customer")));
}
