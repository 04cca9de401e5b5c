/*
 * Exercises the two data sources that feed display groups: one serves a whole entity, the other
 * the objects a master reaches through a relationship. Most checks fetch through a source and
 * compare the invoice numbers, or look at the fetch specification that arrived at the ticket
 * context. A detail source is derived from a database source by relationship key and has to be
 * given its master before it serves anything. Qualifiers, a fetch handler, created rows and
 * deletions then change what it answers. The last test goes one level up and inserts through a
 * display group.
 */
#include "Entavo/DisplayGroups/OVDatabaseDataSource.h"
#include "Entavo/DisplayGroups/OVDetailDataSource.h"
#include "Entavo/Model/OVRelationship.h"
#include "Entavo/tests/DisplayGroupTestSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <gtest/gtest.h>

namespace {

// A new instance, and with it a new fixture, is built for each test, so access levels, ownership
// and inserted objects do not leak from one to the next. The user defaults are shared and have to
// be restored by hand.
class DataSourceTest : public ::testing::Test {
protected:
    Ref<OVDatabaseDataSource> source(const char* entityName)
    {
        return OVDatabaseDataSource::dataSourceWithEditingContext(fixture.context.get(), *text(entityName));
    }

    GroupValues numbers(const Array* objects)
    {
        // A fetch without an answer reads as "nil", which keeps it apart from a fetch that found
        // no objects and gives an empty list.
        if (!objects)
            return {"nil"};
        // Sorting here frees the expectations from the order in which the source delivers its
        // objects.
        auto sorted = sortedArrayUsingSortOrderings(*objects, sortedBy("number").get());
        return DisplayGroupFixture::valuesOf(*sorted, "number");
    }

    DisplayGroupFixture fixture;
};

TEST_F(DataSourceTest, ADatabaseDataSourceServesItsEntity)
{
    // An entity name the model does not know yields no data source at all, rather than one that
    // fetches nothing.
    EXPECT_FALSE(source("Test_Nothing"));
    auto invoices = source("Test_Invoice");
    EXPECT_EQ(numbers(invoices->fetchObjects().get()), (GroupValues {"A1", "A2", "B1", "B2", "B3"}));
    EXPECT_FALSE(invoices->isQualifyingDatabaseDataSource());
    EXPECT_TRUE(invoices->hasObject(*fixture.invoices["A1"]));
    auto created = invoices->createObject();
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->isKindOfEntity(fixture.invoice.get()));
    EXPECT_FALSE(invoices->hasObject(*created)) << "created, not inserted";
    EXPECT_TRUE(invoices->insertObject(*created));
    EXPECT_TRUE(invoices->deleteObject(*created));
}

// Orderings the store cannot sort by stay with the display group's sort in memory.
TEST_F(DataSourceTest, OnlyAttributeOrderingsReachTheStore)
{
    auto invoices = source("Test_Invoice");
    invoices->fetchObjectsWithSortOrderings(sortedBy("number").get());
    ASSERT_TRUE(fixture.ticketContext->lastFetchSpecification);
    // Looks up the last specification on each call, because the second fetch is judged by the same
    // lambda. Missing orderings count as 0.
    auto storeOrderings = [this] {
        const auto& orderings = fixture.ticketContext->lastFetchSpecification->sortOrderings();
        return orderings ? orderings->count() : 0;
    };
    EXPECT_EQ(storeOrderings(), 1u);
    // This key path leads through the customer relationship and is no attribute of the invoice, so
    // the ordering is left out and the store is asked for unsorted rows.
    invoices->fetchObjectsWithSortOrderings(sortedBy("customer.name").get());
    EXPECT_EQ(storeOrderings(), 0u);
}

TEST_F(DataSourceTest, PrimaryKeyConfinementNeedsTheUserDefault)
{
    auto invoices = source("Test_Invoice");
    auto& defaults = UserDefaults::standardUserDefaults();
    // The shared defaults may already hold a value, which would let the confinement through in the
    // first half.
    defaults.removeObjectForKey(*text("PrimKeyConfinement"));
    invoices->setUsePrimKeyConfinement(true);
    invoices->fetchObjects();
    EXPECT_FALSE(fixture.ticketContext->lastFetchSpecification->usesPrimKeyConfinement());

    defaults.setObjectForKey(Number::numberWithInt(3).get(), *text("PrimKeyConfinement"));
    // Removes the default however the test ends, so that later tests do not find it set.
    ScopeGuard forget([&defaults] { defaults.removeObjectForKey(*text("PrimKeyConfinement")); });
    // Set again after the default is in place, so the test holds whether the default is read here
    // or during the fetch.
    invoices->setUsePrimKeyConfinement(true);
    invoices->fetchObjects();
    EXPECT_TRUE(fixture.ticketContext->lastFetchSpecification->usesPrimKeyConfinement());
}

TEST_F(DataSourceTest, QualifierAndFetchSpecificationReplaceEachOther)
{
    ChangeRecorder log;
    auto invoices = source("Test_Invoice");
    auto onlyB1 = OVInQualifier::qualifierWithKey(*text("number"), Array::withObjects({text("B1")}));
    invoices->setQualifier(onlyB1.get());
    EXPECT_TRUE(invoices->isQualifyingDatabaseDataSource());
    EXPECT_EQ(numbers(invoices->fetchObjects().get()), GroupValues {"B1"});

    auto specification = OVFetchSpecification::fetchSpecificationWithEntityName(text("Test_Invoice").get(),
        OVInQualifier::qualifierWithKey(*text("number"), Array::withObjects({text("A2")})), nullptr);
    // The specification takes over from the qualifier: the next fetch gives A2, where a surviving
    // qualifier would have asked for B1.
    invoices->setFetchSpecification(specification.get());
    EXPECT_TRUE(log.loggedLineContaining("ATTENTION: _qualifier is set to nil!"));
    EXPECT_EQ(invoices->qualifier(), nullptr);
    EXPECT_EQ(numbers(invoices->fetchObjectsWithSortOrderings(sortedBy("note").get()).get()), GroupValues {"A2"});
    // Comparing the pointers shows that the given object itself travels to the context, not a copy
    // that carries the ordering by "note".
    EXPECT_EQ(fixture.ticketContext->lastFetchSpecification.get(), specification.get()) << "used unchanged";

    // An auxiliary qualifier pushes the specification out too, not just the main one.
    invoices->setAuxiliaryQualifier(onlyB1.get());
    EXPECT_TRUE(log.loggedLineContaining("ATTENTION: _fetchSpecification is set to nil!"));
    EXPECT_EQ(invoices->fetchSpecification(), nullptr);
}

TEST_F(DataSourceTest, ADetailDataSourceWithoutMasterServesNothing)
{
    auto customers = source("Test_Customer");
    auto detail = customers->dataSourceQualifiedByKey(*text("invoices"));
    // The first source is still held while the second is made, so two equal addresses could not
    // come from reused memory.
    EXPECT_NE(detail.get(), customers->dataSourceQualifiedByKey(*text("invoices")).get()) << "a new one on every call";
    EXPECT_EQ(detail->entity(), fixture.invoice.get());
    EXPECT_EQ(detail->editingContext(), fixture.context.get());
    EXPECT_FALSE(detail->fetchObjects());
    EXPECT_FALSE(detail->createObject());
    // Without a master there is nothing the new row could join, so the answer is an empty array,
    // whereas fetchObjects gives none at all. The row still becomes an object of the context.
    auto qualified = detail->qualifiedObjectsForGotCreated(*Array::withObjects({Dictionary::withEntries(
        {{"classId"_s, Number::numberWithInt(7)}, {"txobjectId"_s, Number::numberWithInt(101)}, {"number"_s, text("C1")}})}));
    EXPECT_EQ(qualified->count(), 0u);
    EXPECT_TRUE(fixture.context->objectWithPrimaryKey(Number::numberWithInt(101).get(), *text("Test_Invoice"), true, true, 0))
        << "the object stays in the context";
}

TEST_F(DataSourceTest, ADetailDataSourceFollowsItsMaster)
{
    auto customers = source("Test_Customer");
    auto detail = customers->dataSourceQualifiedByKey(*text("invoices"));
    detail->qualifyWithObject(fixture.customers["Beta"].get());
    EXPECT_EQ(numbers(detail->fetchObjects().get()), (GroupValues {"B1", "B2", "B3"}));
    EXPECT_TRUE(detail->hasObject(*fixture.invoices["B2"]));
    EXPECT_FALSE(detail->hasObject(*fixture.invoices["A1"]));

    // With an auxiliary qualifier the context fetches both conditions.
    detail->setAuxiliaryQualifier(OVInQualifier::qualifierWithKey(*text("number"), Array::withObjects({text("B3"), text("A1")})).get());
    // Beta owns B1 to B3 and the qualifier names B3 and A1, so B3 alone meets both conditions.
    EXPECT_EQ(numbers(detail->fetchObjects().get()), GroupValues {"B3"});

    // A created row of the master's relationship joins its carrier; another leaves the context.
    detail->setAuxiliaryQualifier(nullptr);
    // Three rows with three fates: 101 points to Beta, the current master, and is taken in; 102
    // points to Alpha and is turned away; 103 has no classId and adds nothing to the answer.
    auto rows = Array::withObjects({
        Dictionary::withEntries({{"classId"_s, Number::numberWithInt(7)}, {"txobjectId"_s, Number::numberWithInt(101)},
            {"number"_s, text("B4")}, {"customerId"_s, fixture.customers["Beta"]->primaryKey()}}),
        Dictionary::withEntries({{"classId"_s, Number::numberWithInt(7)}, {"txobjectId"_s, Number::numberWithInt(102)},
            {"number"_s, text("A3")}, {"customerId"_s, fixture.customers["Alpha"]->primaryKey()}}),
        Dictionary::withEntries({{"txobjectId"_s, Number::numberWithInt(103)}}),
    });
    EXPECT_EQ(numbers(detail->qualifiedObjectsForGotCreated(*rows).get()), GroupValues {"B4"});
    EXPECT_EQ(numbers(detail->fetchObjects().get()), (GroupValues {"B1", "B2", "B3", "B4"}));
    // The same lookup found the rejected object in the test without a master; here a master exists
    // and the row is known to belong to another.
    EXPECT_FALSE(fixture.context->objectWithPrimaryKey(Number::numberWithInt(102).get(), *text("Test_Invoice"), true, true, 0));

    detail->objectsGotDeleted(*Array::withObjects({fixture.invoices["B1"]}));
    EXPECT_EQ(numbers(detail->fetchObjects().get()), (GroupValues {"B2", "B3", "B4"}));
}

TEST_F(DataSourceTest, ASingleDestinationIsServedAsAList)
{
    auto customerOfInvoice = source("Test_Invoice")->dataSourceQualifiedByKey(*text("customer"));
    // An invoice has one customer, not a list, and the source wraps it in an array of one so that
    // callers can treat both kinds of relationship alike.
    customerOfInvoice->qualifyWithObject(fixture.invoices["A1"].get());
    auto fetched = customerOfInvoice->fetchObjects();
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(fetched->isEqualToArray(*Array::withObjects({fixture.customers["Alpha"]})));
}

TEST_F(DataSourceTest, AFetchHandlerReplacesTheFetch)
{
    // Answers with the master itself, which an ordinary fetch of its invoices could not return, so
    // the result proves who answered. The handler is passed as a plain pointer and is declared
    // before the detail source, so it is destroyed after it.
    struct Handler : OVDetailDataSourceFetchHandler {
        Ref<Array> fetchObjectsForDataSource(OVDetailDataSource&, OVObject& master) override { return Array::withObjects({Ref<Object>(&master)}); }
    } handler;
    auto detail = source("Test_Customer")->dataSourceQualifiedByKey(*text("invoices"));
    detail->setFetchHandler(&handler);
    detail->qualifyWithObject(fixture.customers["Beta"].get());
    EXPECT_EQ(detail->fetchObjects()->firstObject(), fixture.customers["Beta"].get());
}

// Removing an object from a relationship that does not own it only changes the master: the
// context's update permission and the master's answer decide.
TEST_F(DataSourceTest, DeletingThroughADetail)
{
    struct Case {
        int accessLevel;
        bool owning;
        bool masterRefuses;
        bool allowed;
    };
    // A destination that is not owned can be removed from level 1 on, an owned one needs level 2.
    // The refusing row uses level 2, so that its answer cannot be blamed on a low access level.
    const Case cases[] = {
        {1, false, false, true},
        {0, false, false, false},
        {2, false, true, false},
        {1, true, false, false},
        {2, true, false, true},
    };
    auto detail = source("Test_Invoice")->dataSourceQualifiedByKey(*text("customer"));
    detail->qualifyWithObject(fixture.invoices["A1"].get());
    auto objects = Array::withObjects({fixture.customers["Alpha"]});
    for (const auto& each : cases) {
        fixture.context->setAccesslevel(each.accessLevel);
        detail->relationship()->setOwnsDestination(each.owning);
        // Emptied for each row, otherwise the refusal of the third case would still stand in the
        // last two.
        fixture.invoiceLogic->refusedKeys.clear();
        if (each.masterRefuses)
            fixture.invoiceLogic->refusedKeys.insert("customer");
        EXPECT_EQ(detail->shouldDeleteObjects(*objects), each.allowed) << each.accessLevel << each.owning << each.masterRefuses;
    }
}

TEST_F(DataSourceTest, InsertingAnObjectOfTheCareDestinationCreatesALink)
{
    auto link = entityNamed("Test_CustomerLink", fixture.txObject.get());
    link->addAttribute(foreignKeyAttribute("customerId").get());
    fixture.model->addEntity(link.get());
    addJoinRelationship(*link, "customer", *fixture.customer, "customerId", "txobjectId", false);
    // Names the relationship that inserting a customer fills: the group shows links, so it creates
    // a link and points it at the customer instead of taking in the customer itself.
    link->setCareRelationshipName(text("customer").get());
    auto links = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Test_CustomerLink"), fixture.context.get());
    links->fetch();

    EXPECT_TRUE(links->insertObject(fixture.customers["Beta"].get()));
    ASSERT_EQ(links->numberOfObjects(), 1u);
    auto* created = as<OVObject>(links->selectedObject());
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->isKindOfEntity(link.get()));
    EXPECT_EQ(created->valueForKey(*text("customer")).get(), fixture.customers["Beta"].get());

    // With the selection emptied first, the selected link further down can only come from the
    // second insertion.
    links->clearSelection();
    EXPECT_FALSE(links->insertObject(fixture.customers["Beta"].get())) << "the link exists: only selected";
    EXPECT_EQ(links->numberOfObjects(), 1u);
    EXPECT_EQ(links->selectedObject(), created);
    EXPECT_FALSE(links->insertObject(fixture.invoices["A1"].get())) << "an invoice fits no care relationship";
}

} // namespace
