/*
 * Checks how a display group reacts to events that start outside it: context refetch and rollback
 * notifications, change tickets with created, updated, validated or deleted rows, external
 * deletions and direct redisplays. Each test starts from a group of the fixture's five invoices,
 * sorted by number, and either posts a notification with the context as its object or calls a
 * handler directly. Results are read from the group's lists, from the recorder of its named
 * notifications and from an association's masks. The masks fill only when the run loop passes, so
 * `runDisplayGroupPass` has to come before they are compared.
 */
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/tests/DisplayGroupTestSupport.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <gtest/gtest.h>

namespace {

// A row another client created: an invoice of classId 7.
Ref<Dictionary> createdInvoiceRow(int primaryKey, const char* number, OVObject* customer = nullptr)
{
    // The 7 must match the fixture's `entityNamesByClassId`, which maps it to Test_Invoice; for
    // another number `entityNameForClassId` answers null.
    std::vector<Dictionary::Entry> entries = {
        {"classId"_s, Number::numberWithInt(7)}, {"txobjectId"_s, Number::numberWithInt(primaryKey)}, {"number"_s, text(number)}};
    // Without a customer the row has no customerId entry at all, rather than one holding null.
    if (customer)
        entries.push_back({"customerId"_s, customer->primaryKey()});
    return Dictionary::withEntries(entries);
}

// The row names its object by primary key and carries just the note, so the key the group sorts by
// is not part of the update. It takes objects of other entities too: one test passes a customer to
// get a row from outside the group.
Ref<Dictionary> updatedInvoiceRow(OVObject& invoice, const char* note)
{
    return Dictionary::withEntries({{"txobjectId"_s, invoice.primaryKey()}, {"note"_s, text(note)}});
}

class DisplayGroupReactionTest : public ::testing::Test {
protected:
    // The flag makes `invoices` the group that refetches, in contrast to the detail groups some
    // tests build without setting it.
    DisplayGroupReactionTest() : invoices(fixture.fetchedGroup("Test_Invoice", "number")) { invoices->setFetchOnLoad(true); }

    GroupValues displayedNumbers(OVDisplayGroup& group) const { return DisplayGroupFixture::valuesOf(group.displayedObjects(), "number"); }

    // The tests compare right after this returns, so they rely on the group having reacted by
    // then, without a run loop pass.
    void post(const char* name)
    {
        NotificationCenter::defaultCenter().postNotificationName(*text(name), fixture.context.get());
    }

    // Must stay declared before `invoices`: members are initialized in declaration order, and the
    // constructor uses the fixture to create the group. On destruction the group reference is then
    // released first.
    DisplayGroupFixture fixture;
    Ref<OVDisplayGroup> invoices;
};

TEST_F(DisplayGroupReactionTest, PreloadedEntitiesAreNotRefetched)
{
    // Joins the context after the group's fetch, so the group still holds 5 and a real refetch
    // would show as 6.
    auto extra = fixture.insert("Test_Invoice", {{"number", text("C1")}});
    fixture.ticketContext->preloaded = true;
    post("OVEditingContextDidRefetchNotification");
    post("OVEditingContextIsRollingBackNotification");
    // Exactly 5 rules out both reactions: a refetch would have found 6, and a rollback that
    // empties the group would have left 0.
    EXPECT_EQ(invoices->numberOfObjects(), 5u);
    EXPECT_FALSE(invoices->shouldRefetchObjects());

    fixture.ticketContext->preloaded = false;
    post("OVEditingContextDidRefetchNotification");
    EXPECT_EQ(invoices->numberOfObjects(), 6u);
}

TEST_F(DisplayGroupReactionTest, ARollbackEmptiesTheGroupOnlyWithoutBroadcasting)
{
    // The flag is static and outlives the test, so the guard turns it off however the scope is
    // left; otherwise later tests would run with broadcasting on.
    ScopeGuard restore([] { OVEditingContext::setUDPBroadcastingEnabled(false); });
    OVEditingContext::setUDPBroadcastingEnabled(true);
    post("OVEditingContextIsRollingBackNotification");
    EXPECT_EQ(invoices->numberOfObjects(), 5u);
    OVEditingContext::setUDPBroadcastingEnabled(false);
    post("OVEditingContextIsRollingBackNotification");
    EXPECT_EQ(invoices->numberOfObjects(), 0u);
}

TEST_F(DisplayGroupReactionTest, ARefetchEmptiesADetailGroup)
{
    auto customers = fixture.fetchedGroup("Test_Customer", "name");
    auto detail = make<OVDisplayGroup>();
    detail->setDataSource(customers->dataSource()->dataSourceQualifiedByKey(*text("invoices")).get());
    // The detail source gets its master object before fetching: Beta has three invoices, hence the
    // 3 asserted below. That assertion stops the test early, since a group that was empty all
    // along would also end at 0.
    detail->dataSource()->qualifyWithObject(fixture.customers["Beta"].get());
    detail->setObjectArray(detail->dataSource()->fetchObjects().get());
    ASSERT_EQ(detail->numberOfObjects(), 3u);
    post("OVEditingContextDidRefetchNotification");
    EXPECT_EQ(detail->numberOfObjects(), 0u);
}

TEST_F(DisplayGroupReactionTest, UnsavedObjectsLeaveOnlyAGroupThatDoesNotRefetch)
{
    auto customers = fixture.fetchedGroup("Test_Customer", "name");
    auto detail = make<OVDisplayGroup>();
    detail->setDataSource(customers->dataSource()->dataSourceQualifiedByKey(*text("invoices")).get());
    detail->setObjectArray(Array::withObjects({fixture.invoices["B1"], fixture.invoices["B2"]}).get());
    // Index 1 is B2, the object about to leave, so the test also covers losing the selected
    // object: the selection becomes empty (-1) and does not move on to B1.
    detail->selectObjectAtIndex(1);
    auto leaving = Array::withObjects({fixture.invoices["B2"]});
    invoices->editingContextWillRemoveUnsavedObjects(*leaving);
    detail->editingContextWillRemoveUnsavedObjects(*leaving);
    EXPECT_EQ(invoices->numberOfObjects(), 5u) << "fetchOnLoad: the next fetch decides";
    EXPECT_EQ(displayedNumbers(*detail), GroupValues {"B1"});
    EXPECT_EQ(detail->selectedIndex(), -1);

    // This call takes objects out even of the group with fetchOnLoad. The customer in the list is
    // no member and is passed over, so 5 invoices become 4.
    invoices->insertedObjectsAreBeingRemovedFromEditingContext(*Array::withObjects({fixture.invoices["A1"], fixture.customers["Beta"]}));
    EXPECT_EQ(displayedNumbers(*invoices), (GroupValues {"A2", "B1", "B2", "B3"}));
}

// One ticket that deletes and creates objects of the group: one will/did pair for list and
// selection, one notification, the selection left alone.
TEST_F(DisplayGroupReactionTest, ATicketThatDeletesAndCreates)
{
    // Selected before the recorder exists, so this selection's own notification is not counted. B2
    // moves from index 3 to 2 when A1 leaves, yet it stays the selected object and no selection
    // change is posted.
    invoices->selectObject(fixture.invoices["B2"].get());
    auto association = fixture.associate(*invoices);
    GroupNotificationRecorder notifications(*invoices);
    auto ticket = Dictionary::withEntries({
        {"deleted"_s, Array::withObjects({fixture.invoices["A1"]->primaryKey(), Number::numberWithInt(999)})},
        {"created"_s, Array::withObjects({createdInvoiceRow(101, "C1")})},
    });
    invoices->handleCreatedPrimKeysDic(ticket.get());
    runDisplayGroupPass();
    EXPECT_EQ(displayedNumbers(*invoices), (GroupValues {"A2", "B1", "B2", "B3", "C1"}));
    EXPECT_EQ(invoices->selectedObject(), fixture.invoices["B2"].get());
    EXPECT_EQ(notifications.count(OVDisplayGroupUpdatedCreatedRemovedNotification), 1);
    EXPECT_EQ(notifications.count(OVDisplayGroupSelectionDidChangeNotification), 0);
    EXPECT_EQ(association->masks, std::vector<uint32_t> {OVDisplayGroup::listAndSelectionMask});
    EXPECT_FALSE(OVEditingContext::suppressDirectUpdateActivity()) << "lowered again";
}

TEST_F(DisplayGroupReactionTest, CreatedObjectsOnlyJoinTheGroupsTheyBelongIn)
{
    auto* dataSource = static_cast<OVDatabaseDataSource*>(invoices->dataSource());
    // Set after the fetch, so the five members stay although none is numbered C1; the qualifier
    // decides only about the newcomers, admitting 101 and turning away 102.
    dataSource->setAuxiliaryQualifier(OVInQualifier::qualifierWithKey(*text("number"), Array::withObjects({text("C1")})).get());
    GroupNotificationRecorder notifications(*invoices);
    auto ticket = Dictionary::withEntries({{"created"_s, Array::withObjects({createdInvoiceRow(101, "C1"), createdInvoiceRow(102, "D1")})}});
    invoices->handleCreatedPrimKeysDic(ticket.get());
    EXPECT_EQ(displayedNumbers(*invoices), (GroupValues {"A1", "A2", "B1", "B2", "B3", "C1"}));
    EXPECT_EQ(notifications.count(OVDisplayGroupUpdatedCreatedRemovedNotification), 1);
    EXPECT_TRUE(fixture.context->objectWithPrimaryKey(Number::numberWithInt(101).get(), *text("Test_Invoice"), true, true, 0));
    EXPECT_FALSE(fixture.context->objectWithPrimaryKey(Number::numberWithInt(102).get(), *text("Test_Invoice"), true, true, 0))
        << "a new object that does not qualify leaves the context again";
}

TEST_F(DisplayGroupReactionTest, SuppressedInsertsPostTheTicketInstead)
{
    invoices->setSuppressUDPInserts(true);
    GroupNotificationRecorder notifications(*invoices);
    auto ticket = Dictionary::withEntries({{"created"_s, Array::withObjects({createdInvoiceRow(101, "C1")})}});
    invoices->handleCreatedPrimKeysDic(ticket.get());
    EXPECT_EQ(invoices->numberOfObjects(), 5u);
    ASSERT_EQ(notifications.posted, GroupValues {OVDisplayGroupCreatedDicInsertionSuppressedNotification.utf8()});
    // Compares pointers: observers receive the very ticket passed in, not a copy.
    EXPECT_EQ(notifications.userInfos[0].get(), ticket.get());
}

TEST_F(DisplayGroupReactionTest, UpdatedAndValidatedRowsReachTheirObjects)
{
    auto association = fixture.associate(*invoices);
    GroupNotificationRecorder notifications(*invoices);
    auto* outsider = fixture.customers["Alpha"].get();
    invoices->handleUpdatedDics(*Array::withObjects({updatedInvoiceRow(*outsider, "none")}));
    runDisplayGroupPass();
    EXPECT_TRUE(notifications.posted.empty()) << "rows of objects the group does not hold change nothing";
    EXPECT_TRUE(association->masks.empty());

    invoices->handleUpdatedDics(*Array::withObjects({updatedInvoiceRow(*fixture.invoices["B1"], "updated")}));
    invoices->handleValidatedDics(*Array::withObjects({updatedInvoiceRow(*fixture.invoices["B2"], "validated")}));
    invoices->handleUpdatedCreatedDic(Dictionary::withEntries({
        {"updated"_s, Array::withObjects({updatedInvoiceRow(*fixture.invoices["B3"], "both")})},
        {"created"_s, Array::withObjects({createdInvoiceRow(101, "C1")})},
    }).get());
    runDisplayGroupPass();
    // The customer's row from above is missing here too: it was never applied through the context.
    // The three entries come from B1, B2 and B3, in call order.
    EXPECT_EQ(fixture.ticketContext->appliedRows, (GroupValues {"update", "validate", "update"}));
    EXPECT_EQ(descriptionOf(fixture.invoices["B1"]->valueForKey(*text("note")).get())->utf8(), "updated");
    EXPECT_EQ(descriptionOf(fixture.invoices["B3"]->valueForKey(*text("note")).get())->utf8(), "both");
    EXPECT_EQ(invoices->numberOfObjects(), 6u);
    // One for each of the last three handler calls; the ticket that both updates B3 and creates C1
    // counts once. The association, in contrast, gets a single delivery with the masks combined,
    // because the run loop passes once after all three.
    EXPECT_EQ(notifications.count(OVDisplayGroupUpdatedCreatedRemovedNotification), 3);
    // The inserted object changes the displayed list, announced (before it is known whether the
    // selection moves) as list and selection.
    EXPECT_EQ(association->masks, std::vector<uint32_t> {OVDisplayGroup::valuesMask | OVDisplayGroup::listAndSelectionMask});
}

TEST_F(DisplayGroupReactionTest, ExternalDeletionsOfTheGroupsTable)
{
    GroupNotificationRecorder notifications(*invoices);
    auto keys = Array::withObjects({fixture.invoices["A2"]->primaryKey(), fixture.invoices["B1"]->primaryKey()});
    // The keys are those of members, so only the entity name can make the group ignore this call.
    invoices->objectsGotDeletedExternallyWithUserInfo(
        Dictionary::withEntries({{"entityName"_s, text("Test_Customer")}, {"primaryKeys"_s, keys}}).get());
    EXPECT_EQ(invoices->numberOfObjects(), 5u) << "another table";
    invoices->objectsGotDeletedExternallyWithUserInfo(
        Dictionary::withEntries({{"entityName"_s, fixture.invoice->tableEntity()->name()}, {"primaryKeys"_s, keys}}).get());
    EXPECT_EQ(displayedNumbers(*invoices), (GroupValues {"A1", "B2", "B3"}));
    EXPECT_EQ(notifications.count(OVDisplayGroupUpdatedCreatedRemovedNotification), 1);
}

TEST_F(DisplayGroupReactionTest, RedisplayingRowsChangedDirectly)
{
    auto association = fixture.associate(*invoices);
    auto* table = fixture.invoice->tableEntity();
    // Two near misses: an unknown key with the right table, then a member's key with the wrong
    // entity. Neither may mark anything as changed.
    invoices->redisplayObjectsWithPrimaryKeys(*Array::withObjects({Number::numberWithInt(999)}), table);
    invoices->redisplayObjectsWithPrimaryKeys(*Array::withObjects({fixture.invoices["A1"]->primaryKey()}), fixture.customer.get());
    runDisplayGroupPass();
    EXPECT_TRUE(association->masks.empty());
    invoices->redisplayObjectsWithPrimaryKeys(*Array::withObjects({fixture.invoices["A1"]->primaryKey()}), table);
    runDisplayGroupPass();
    // Redisplaying announces values alone; list and selection stay out of the mask because no
    // object joined or left.
    EXPECT_EQ(association->masks, std::vector<uint32_t> {OVDisplayGroup::valuesMask});
}

// The change-ticket phases reach editors by name.
TEST_F(DisplayGroupReactionTest, TheTicketHandlersAreReachedByName)
{
    auto rows = Array::withObjects({updatedInvoiceRow(*fixture.invoices["B1"], "by name")});
    // The selector's text must match the name the group registers for the handler; the compiler
    // does not check it.
    invoices->perform(Selector("handleUpdatedDics:"), {rows});
    EXPECT_EQ(descriptionOf(fixture.invoices["B1"]->valueForKey(*text("note")).get())->utf8(), "by name");
    // The test registers no editor itself: creating the fixture's group for this context is enough
    // for the context to list it.
    auto editors = fixture.context->editorsForEntity(fixture.invoice.get());
    ASSERT_EQ(editors->count(), 1u);
    EXPECT_EQ(editors->firstObject(), invoices.get());
}

} // namespace
