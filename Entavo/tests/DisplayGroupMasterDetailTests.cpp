/*
 * Runs display groups over a fixture of customers and invoices and checks how a detail group
 * follows its master and what happens to selections when objects are reordered, deleted or
 * inserted. A detail shows what its key yields for the single object selected in the master. It
 * catches up only on a display group pass, so the tests run one between changing the master's
 * selection and reading the detail. Notification recorders are attached after the setup steps, so
 * that they count only what the tested action causes.
 */
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/DisplayGroups/OVInterfaceSignals.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Entavo/tests/DisplayGroupTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DisplayGroupMasterDetailTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can use the detail
    // without checking it. Sorting by number makes the expected lists independent of the order in
    // which the relationship returns its invoices.
    void SetUp() override
    {
        master = fixture.fetchedGroup("Test_Customer", "name");
        detail = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(master.get(), *text("invoices"));
        ASSERT_TRUE(detail);
        detail->setSortOrderings(sortedBy("number").get());
    }

    GroupValues detailNumbers() const { return DisplayGroupFixture::valuesOf(detail->displayedObjects(), "number"); }

    // Declared before the groups so that it is destroyed after them, since members are destroyed
    // in reverse order.
    DisplayGroupFixture fixture;
    Ref<OVDisplayGroup> master;
    Ref<OVDisplayGroup> detail;
};

TEST_F(DisplayGroupMasterDetailTest, SelectingTheMasterRefetchesTheDetailOnTheNextPass)
{
    EXPECT_EQ(DisplayGroupFixture::valuesOf(master->displayedObjects(), "name"), (GroupValues {"Alpha", "Beta", "Gamma"}));
    ASSERT_EQ(master->selectedIndex(), 0);
    EXPECT_TRUE(detail->fetchOnLoad());

    master->selectObject(fixture.customers["Beta"].get());
    // No pass has run since the detail was created, so it is still empty and does not even show
    // the invoices of Alpha, the customer selected at the start.
    EXPECT_EQ(detailNumbers(), GroupValues {}) << "the detail follows on the next pass, not at once";
    runDisplayGroupPass();
    EXPECT_EQ(detailNumbers(), (GroupValues {"B1", "B2", "B3"}));
    EXPECT_EQ(detail->selectedIndex(), 0) << "the detail selects its first object";

    master->selectObject(fixture.customers["Alpha"].get());
    runDisplayGroupPass();
    EXPECT_EQ(detailNumbers(), (GroupValues {"A1", "A2"}));
}

TEST_F(DisplayGroupMasterDetailTest, TwoSelectedMastersShowAnEmptyDetail)
{
    master->selectObject(fixture.customers["Beta"].get());
    runDisplayGroupPass();
    ASSERT_EQ(detail->numberOfDisplayedObjects(), 3u);

    // Indexes 0 and 1 are Alpha and Beta. With more than one object selected there is no master
    // object, and the detail shows nothing rather than the invoices of both.
    master->setSelectionIndexes(*Array::withObjects({Number::numberWithInt(0), Number::numberWithInt(1)}));
    runDisplayGroupPass();
    EXPECT_EQ(detail->numberOfDisplayedObjects(), 0u);
    EXPECT_EQ(static_cast<OVDetailDataSource*>(detail->dataSource())->masterObject(), nullptr);
}

TEST_F(DisplayGroupMasterDetailTest, ADetailRefusingTheSelectionChangeKeepsTheMasterSelection)
{
    auto association = fixture.associate(*detail);
    // The refusal comes from an association of the detail, not of the master: the master's
    // selection change depends on the consent of the groups below it, and a refusal leaves Alpha
    // selected.
    association->allowsSelectionChange = false;
    EXPECT_FALSE(master->selectObject(fixture.customers["Beta"].get()));
    EXPECT_EQ(master->selectedObject(), fixture.customers["Alpha"].get());
}

// The same objects come back in another order: they stay selected at their new places and nobody
// hears of a selection change.
TEST_F(DisplayGroupMasterDetailTest, ARefetchInAnotherOrderKeepsTheSelectionSilently)
{
    auto group = fixture.fetchedGroup("Test_Invoice", "number");
    group->setFetchOnLoad(true);
    // The order is A1, A2, B1, B2, B3, so index 3 is B2 and index 1 is A2. The selection keeps the
    // order in which the indexes were given.
    group->setSelectionIndexes(*Array::withObjects({Number::numberWithInt(3), Number::numberWithInt(1)}));
    auto selectedBefore = group->selectedObjects();
    ASSERT_EQ(DisplayGroupFixture::valuesOf(*selectedBefore, "number"), (GroupValues {"B2", "A2"}));
    // Settles what the setup left pending before the association and the recorder are attached;
    // otherwise it could show up in their counts.
    runDisplayGroupPass();
    auto association = fixture.associate(*group);
    GroupNotificationRecorder notifications(*group);

    group->setSortOrderings(sortedBy("number", false).get());
    auto& center = NotificationCenter::defaultCenter();
    // The two notices are posted by hand in the context's name, in the order of a real refetch:
    // first will, then did.
    center.postNotificationName(*text("OVEditingContextWillRefetchNotification"), fixture.context.get());
    center.postNotificationName(*text("OVEditingContextDidRefetchNotification"), fixture.context.get());
    runDisplayGroupPass();

    EXPECT_EQ(DisplayGroupFixture::valuesOf(group->displayedObjects(), "number"), (GroupValues {"B3", "B2", "B1", "A2", "A1"}));
    EXPECT_TRUE(group->selectedObjects()->isEqualToArray(*selectedBefore));
    // In descending order B2 stands at 1 and A2 at 3, so the indexes change from (3, 1) to (1, 3)
    // while the selected objects and their order stay the same.
    EXPECT_EQ(group->selectionIndexes()->description()->utf8(), Array::withObjects({Number::numberWithInt(1), Number::numberWithInt(3)})->description()->utf8());
    EXPECT_EQ(notifications.count(OVDisplayGroupSelectionDidChangeNotification), 0);
    EXPECT_EQ(notifications.count(OVDisplayGroupSubjectChangedNotification), 1);
    EXPECT_EQ(association->masks, (std::vector<uint32_t> {OVDisplayGroup::listAndSelectionMask}))
        << "one delivery: setObjectArray announces list and selection";
}

TEST_F(DisplayGroupMasterDetailTest, ARefetchThatLosesASelectedObjectSelectsTheRestOnce)
{
    auto group = fixture.fetchedGroup("Test_Invoice", "number");
    group->setFetchOnLoad(true);
    // Selects A1 and B1. The deletion of A1 is checked without a pass, so the group has to drop it
    // at once, and with a single selection notification rather than one for the loss and one for
    // the remaining selection.
    group->setSelectionIndexes(*Array::withObjects({Number::numberWithInt(0), Number::numberWithInt(2)}));
    GroupNotificationRecorder notifications(*group);

    fixture.context->deleteObject(*fixture.invoices["A1"]);
    EXPECT_EQ(DisplayGroupFixture::valuesOf(*group->selectedObjects(), "number"), (GroupValues {"B1"}));
    EXPECT_EQ(notifications.count(OVDisplayGroupSelectionDidChangeNotification), 1);
}

// Deleting the selected middle object hands the selection to the object that followed it, on each
// road a deletion can take.
TEST_F(DisplayGroupMasterDetailTest, DeletingTheSelectedMiddleObjectSelectsTheNext)
{
    struct Case {
        const char* road;
        // A plain function pointer is enough because the lambdas capture nothing; group and
        // fixture are passed in for each run.
        void (*remove)(OVDisplayGroup& group, DisplayGroupFixture& fixture);
        // A deletion through the group is news of the group; one the context reports is not.
        int subjectChangedNotifications;
    };
    const Case cases[] = {
        {"context deletion", [](OVDisplayGroup&, DisplayGroupFixture& f) { f.context->deleteObject(*f.invoices["B2"]); }, 0},
        {"deleteDisplayedObjectAtIndex", [](OVDisplayGroup& group, DisplayGroupFixture&) { group.deleteDisplayedObjectAtIndex(1); }, 1},
        {"deleteObject", [](OVDisplayGroup& group, DisplayGroupFixture& f) { group.deleteObject(f.invoices["B2"].get()); }, 1},
    };
    for (const auto& each : cases) {
        // Every road deletes B2 for good, so each needs fresh data of its own.
        DisplayGroupFixture own;
        auto masterGroup = own.fetchedGroup("Test_Customer", "name");
        auto detailGroup = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(masterGroup.get(), *text("invoices"));
        detailGroup->setSortOrderings(sortedBy("number").get());
        masterGroup->selectObject(own.customers["Beta"].get());
        runDisplayGroupPass();
        // Index 1 is B2 only once the pass has filled the detail with B1, B2 and B3, so this
        // cannot move above the pass.
        detailGroup->selectObjectAtIndex(1);
        GroupNotificationRecorder notifications(*detailGroup);

        each.remove(*detailGroup, own);
        runDisplayGroupPass();
        EXPECT_EQ(DisplayGroupFixture::valuesOf(detailGroup->displayedObjects(), "number"), (GroupValues {"B1", "B3"})) << each.road;
        // B3 moves up from index 2 to the freed index 1 and becomes selected.
        EXPECT_EQ(detailGroup->selectedObject(), own.invoices["B3"].get()) << each.road;
        EXPECT_EQ(notifications.count(OVDisplayGroupSubjectChangedNotification), each.subjectChangedNotifications) << each.road;
        // The deletion notice follows the same rule as the subject notice, so one expected number
        // serves both: 0 for the context's road, 1 for the group's two.
        EXPECT_EQ(notifications.count(OVDisplayGroupObjectDeletedNotification), each.subjectChangedNotifications) << each.road;
        if (each.subjectChangedNotifications) {
            // The detail data source takes the invoice out of the master's relationship.
            auto left = as<Array>(own.customers["Beta"]->valueForKey(*text("invoices")));
            EXPECT_FALSE(left && left->containsObject(own.invoices["B2"].get())) << each.road;
        }
    }
}

TEST_F(DisplayGroupMasterDetailTest, DeletingTheLastOrAnUnselectedObject)
{
    struct Case {
        const char* deleted;
        int selectedBefore;
        const char* selectedAfter;
    };
    const Case cases[] = {
        {"B3", 2, "B2"},  // the selected last object: the new last one
        {"B2", -1, "B1"}, // nothing selected: the first object
    };
    for (const auto& each : cases) {
        DisplayGroupFixture own;
        auto group = own.fetchedGroup("Test_Invoice", "number");
        group->setQualifier(OVInQualifier::qualifierWithKey(*text("number"), Array::withObjects({text("B1"), text("B2"), text("B3")})).get());
        // The filter has to be applied before the index is set: among the three B invoices index 2
        // is B3, in the unfiltered list it would be B1.
        group->updateDisplayedObjects();
        // An index of -1 leaves nothing selected.
        group->setSelectedIndex(each.selectedBefore);
        own.context->deleteObject(*own.invoices[each.deleted]);
        EXPECT_EQ(group->selectedObject(), own.invoices[each.selectedAfter].get()) << each.deleted;
    }
}

TEST_F(DisplayGroupMasterDetailTest, InsertingIntoADetailCreatesTheObjectForTheMaster)
{
    master->selectObject(fixture.customers["Beta"].get());
    runDisplayGroupPass();
    EXPECT_TRUE(detail->insert());
    // Beta's three invoices plus the new one, which insert also selects; the checks below rely on
    // that selection to find it.
    EXPECT_EQ(detail->numberOfDisplayedObjects(), 4u);
    auto* inserted = as<OVObject>(detail->selectedObject());
    ASSERT_TRUE(inserted);
    EXPECT_TRUE(fixture.context->isInsertedObject(*inserted));
    // The link to the master is checked through the foreign key, compared by value rather than by
    // pointer.
    EXPECT_TRUE(::isEqual(inserted->valueForKey(*text("customerId")).get(), fixture.customers["Beta"]->primaryKey().get()));
}

// A master that refuses a change of the detail key makes the insertion beep unless forced;
// without a master object nothing can be created, forced or not.
TEST_F(DisplayGroupMasterDetailTest, InsertingIntoADetailAsksTheMasterFirst)
{
    struct Beeps : OVInterfaceSignals {
        void beep() override { ++count; }
        int count = 0;
    } beeps;
    OVInterfaceSignals::install(&beeps);
    // Resets the installed pointer on every way out, including a failed assertion. It is declared
    // after beeps, so it runs before that local object is destroyed.
    ScopeGuard uninstall([] { OVInterfaceSignals::install(nullptr); });
    auto invoices = fixture.fetchedGroup("Test_Invoice", "number");
    // The roles are reversed here: the invoice is the master, and its key leads to one customer,
    // so the detail holds a single object.
    auto customerOfInvoice = OVDisplayGroup::createDisplayGroupForParentDisplayGroup(invoices.get(), *text("customer"));
    invoices->selectObject(fixture.invoices["B1"].get());
    runDisplayGroupPass();
    ASSERT_EQ(customerOfInvoice->selectedObject(), fixture.customers["Beta"].get());

    fixture.invoiceLogic->refusedKeys.insert("customer");
    // The unforced insertion asks the invoice, is refused, beeps once and leaves the detail as it
    // was. Passing true to insertObjectAtIndex skips the refusal, so it succeeds without another
    // beep.
    EXPECT_FALSE(customerOfInvoice->insert());
    EXPECT_EQ(beeps.count, 1);
    EXPECT_EQ(customerOfInvoice->numberOfObjects(), 1u);
    EXPECT_TRUE(customerOfInvoice->insertObjectAtIndex(0, true));
    EXPECT_EQ(beeps.count, 1);
    auto* created = customerOfInvoice->selectedObject();
    ASSERT_NE(created, fixture.customers["Beta"].get());
    // The forced insertion also reaches the master: B1 now points to the new customer instead of
    // Beta.
    EXPECT_EQ(fixture.invoices["B1"]->valueForKey(*text("customer")).get(), created);

    invoices->clearSelection();
    // The detail learns only on this pass that its master object is gone.
    runDisplayGroupPass();
    EXPECT_FALSE(customerOfInvoice->insert());
    EXPECT_EQ(beeps.count, 2);
    // Forcing does not help without a master object, but it does keep the failure silent: the
    // count stays at 2.
    EXPECT_FALSE(customerOfInvoice->insertObjectAtIndex(0, true));
    EXPECT_EQ(beeps.count, 2);
}

} // namespace
