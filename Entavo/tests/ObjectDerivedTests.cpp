/*
 * Checks how an object computes, remembers and invalidates derived values: an uncached attribute,
 * a cached one and a to-many relationship. The setup replaces the fixture's context with one that
 * answers derived relationships from a field, and gives the invoice entity a meta class row with
 * the derived and cached flags. A test chooses the value to be derived, reads or invalidates the
 * property, then looks at the value, the recorded notifications and the call counters.
 * Notifications and counters accumulate, so tests clear them just before the step they measure.
 */
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The invoice's meta class with its derived properties.
class InvoiceClassRow : public TestClassRow {
public:
    InvoiceClassRow() : TestClassRow(true, "Test_Invoice") {}
    void add(const char* name, bool cached)
    {
        auto row = make<TestPropertyRow>(name);
        row->derived = true;
        row->cached = cached;
        // A second add with the same name replaces the earlier row instead of adding another.
        properties_[name] = row;
    }
    // Returns null for an unknown name. The pointer is not owned by the caller: the map's
    // reference keeps the row alive.
    TXPropertyDescription* propertyNamed(const String& name) const override
    {
        auto found = properties_.find(name.utf8());
        return found == properties_.end() ? nullptr : found->second.get();
    }
    Ref<Array> allDerivedProperties() const override
    {
        auto rows = MutableArray::array();
        // The map is sorted, so the rows come out by name (balance, openItems, total) whatever the
        // order of the add calls.
        for (const auto& [name, row] : properties_)
            rows->addObject(row.get());
        return rows;
    }

private:
    std::map<std::string, Ref<TestPropertyRow>> properties_;
};

// Fills derived relationships with members the test sets and can mark objects as being deleted.
class DerivedTestContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;

    void validateRelationCarrier(OVRelationCarrier& carrier, OVObject& object, const String& key) override
    {
        auto relationship = object.entity()->findRelationshipNamed(key);
        // Only a derived relationship is answered from derivedMembers. A stored one, or a key that
        // is no relationship, takes the inherited path and does not count as a derived fetch.
        if (relationship && relationship->isDerived()) {
            ++derivedFetchCount;
            carrier.setFetchResult(*derivedMembers, &object, nullptr);
            return;
        }
        InMemoryEditingContext::validateRelationCarrier(carrier, object, key);
    }
    // Nothing here takes the mark back, so a test should do this after the reads and writes that
    // need an ordinary object.
    void markAsBeingDeleted(OVObject& object) { objectsCurrentlyBeingDeleted_->addObject(&object); }

    // One list serves every derived relationship of every object in this context. Changing it does
    // not tell any object; the test has to invalidate the property.
    Ref<Array> derivedMembers = Array::array();
    int derivedFetchCount = 0;
};

class ObjectDerivedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old context is shut down before its replacement is built on the same model.
        // Afterwards both references name one context; the member of this class keeps the derived
        // type, through which tests reach derivedMembers and the fetch counter.
        f.context->shutdown();
        context = make<DerivedTestContext>(f.model.get());
        f.context = context;

        f.invoice->findAttributeNamed(*text("total"))->setHasOperands(true);
        f.invoice->addAttribute(derivedAttribute("balance", true).get());
        auto openItems = make<OVRelationship>();
        openItems->setName(text("openItems").get());
        openItems->setDestinationEntity(f.invoice.get());
        openItems->setToMany(true);
        f.invoice->addRelationship(openItems.get());
        classRow = make<InvoiceClassRow>();
        // Of the three derived properties only "balance" is cached, so it takes the storing path
        // on invalidation while the other two do not.
        for (const char* name : {"total", "openItems"})
            classRow->add(name, false);
        classRow->add("balance", true);
        f.invoice->setTXClass(classRow.get());

        // The object is inserted once entity and meta class row are complete. Observation starts
        // after the insertion is settled, so its notifications do not reach the recorder.
        invoice = f.insert("Test_Invoice");
        invoice->transactionDidCommitOrFail();
        recorder.observe(*invoice);
        logic().reset();
    }

    void TearDown() override
    {
        // The entity keeps a plain pointer to its meta class row.
        f.invoice->setTXClass(f.invoiceClassRow.get());
    }

    Test_Invoice& logic() { return *f.invoiceLogic; }
    // Sets what the custom logic delivers from now on. A value the object has already computed
    // stays current until it is invalidated or recomputed by force.
    void derive(const char* key, Ref<Object> value) { logic().derivedValues[key] = std::move(value); }
    Ref<Object> value(const char* key) { return invoice->valueForKey(*text(key)); }

    // Declared first and so destroyed last: classRow is gone before the entity in here, which is
    // why TearDown must put the fixture's own row back.
    ObjectFixture f;
    Ref<DerivedTestContext> context;
    Ref<InvoiceClassRow> classRow;
    Ref<OVObject> invoice;
    ChangeRecorder recorder;
};

TEST_F(ObjectDerivedTest, UncachedDerivedAttributeIsComputedOnceUntilInvalidated)
{
    derive("total", Number::numberWithInt(42));
    EXPECT_TRUE(::isEqual(value("total"), Number::numberWithInt(42)));
    EXPECT_TRUE(::isEqual(value("total"), Number::numberWithInt(42)));
    EXPECT_EQ(logic().calls.valueForKey, 1);

    // The new 43 stays unseen until the invalidation; the following read then raises the call
    // count from 1 to 2.
    derive("total", Number::numberWithInt(43));
    invoice->invalidateDerivedAttributes();
    EXPECT_TRUE(::isEqual(value("total"), Number::numberWithInt(43)));
    EXPECT_EQ(logic().calls.valueForKey, 2);
    // Recomputed outside an invalidation: the new value is not reported as a change.
    EXPECT_TRUE(recorder.changeNotifications.empty());

    // Asked directly, only a forced recomputation reports a changed value.
    derive("total", Number::numberWithInt(44));
    // "total" is still current from the read of 43, so the unforced call has nothing to report
    // although the logic would now deliver 44.
    EXPECT_FALSE(invoice->validateUncachedDerivedAttributeNamed(*text("total")));
    invoice->invalidateDerivedAttributes();
    EXPECT_FALSE(invoice->validateUncachedDerivedAttributeNamed(*text("total")));
    derive("total", Number::numberWithInt(45));
    // Force skips the check for a current value. The first call finds 45 in place of an older
    // number and returns true; the second computes 45 again and returns false.
    EXPECT_TRUE(invoice->validateUncachedDerivedAttributeNamed(*text("total"), true));
    EXPECT_FALSE(invoice->validateUncachedDerivedAttributeNamed(*text("total"), true));
    EXPECT_TRUE(::isEqual(value("total"), Number::numberWithInt(45)));
}

TEST_F(ObjectDerivedTest, InvalidatingAnUncachedAttributeReportsOnlyAChangedValue)
{
    struct Case {
        Ref<Object> before;
        Ref<Object> after;
        bool reported;
    };
    // Null counts as a value: going from null to 3 or from 3 to null is a change, null to null is
    // not.
    const Case cases[] = {
        {Number::numberWithInt(1), Number::numberWithInt(2), true},
        {Number::numberWithInt(2), Number::numberWithInt(2), false},
        {nullptr, Number::numberWithInt(3), true},
        {Number::numberWithInt(3), nullptr, true},
        {nullptr, nullptr, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.reported);
        derive("total", testCase.before);
        // This silently drops what the previous case left, and the read then makes the "before"
        // value current. Without that read the named invalidation would have no old value to
        // compare with.
        invoice->invalidateDerivedAttributes();
        value("total");
        recorder.changeNotifications.clear();
        logic().calls = {};

        derive("total", testCase.after);
        invoice->invalidateDerivedPropertyNamed(*text("total"));
        EXPECT_EQ(recorder.changeNotifications, testCase.reported ? std::vector<std::string>({"total"}) : std::vector<std::string>());
        EXPECT_TRUE(::isEqual(value("total"), testCase.after));
        // The invalidation has already computed the new value in order to compare it, so the read
        // above adds no second call, not even when the value is null.
        EXPECT_EQ(logic().calls.valueForKey, 1);
    }
}

TEST_F(ObjectDerivedTest, InvalidatingACachedPropertyStoresItsValueOnlyWhenItChanged)
{
    auto undoManager = make<SRUndoManager>();
    context->setUndoManager(undoManager.get());
    derive("balance", Number::numberWithInt(5));

    // "balance" has no value yet, so 5 is a change: it is stored, notified and registered for
    // undo, and the object gets a snapshot.
    invoice->invalidateDerivedPropertyNamed(*text("balance"));
    EXPECT_TRUE(::isEqual(value("balance"), Number::numberWithInt(5)));
    EXPECT_EQ(recorder.changeNotifications, std::vector<std::string>({"balance"}));
    EXPECT_TRUE(undoManager->canUndo());
    ASSERT_NE(invoice->snapshotDic(), nullptr);

    // Emptying the undo stack lets canUndo reveal whether the second invalidation writes again.
    // The logic is still asked once, but 5 equals the stored 5, so nothing is written.
    undoManager->forgetAll();
    recorder.changeNotifications.clear();
    logic().calls = {};
    invoice->invalidateDerivedPropertyNamed(*text("balance"));
    EXPECT_EQ(logic().calls.valueForKey, 1);
    EXPECT_TRUE(recorder.changeNotifications.empty());
    EXPECT_FALSE(undoManager->canUndo());
    EXPECT_EQ(logic().calls.didChangeProperty, 0);
}

TEST_F(ObjectDerivedTest, InvalidatingADerivedToManyRelationshipReportsOnlyChangedMembers)
{
    auto first = f.insert("Test_Invoice");
    auto second = f.insert("Test_Invoice");
    struct Case {
        Ref<Array> before;
        Ref<Array> after;
        bool reported;
    };
    // The first case uses two separate arrays with the same member, so members decide and not the
    // identity of the list.
    const Case cases[] = {
        {Array::withObjects({first}), Array::withObjects({first}), false},
        {Array::withObjects({first}), Array::withObjects({first, second}), true},
        {Array::array(), Array::array(), false},
    };
    for (const auto& testCase : cases) {
        context->derivedMembers = testCase.before;
        // Gives the object a list to compare with; whatever this read reports is cleared before
        // the invalidation.
        value("openItems");
        recorder.changeNotifications.clear();

        context->derivedMembers = testCase.after;
        invoice->invalidateDerivedPropertyNamed(*text("openItems"));
        EXPECT_EQ(recorder.changeNotifications, testCase.reported ? std::vector<std::string>({"openItems"}) : std::vector<std::string>());
        EXPECT_TRUE(::isEqual(value("openItems"), testCase.after));
    }
}

TEST_F(ObjectDerivedTest, AnObjectBeingDeletedOnlyForgetsItsCurrentValues)
{
    derive("total", Number::numberWithInt(1));
    derive("balance", Number::numberWithInt(5));
    value("total");
    value("openItems");
    // The reads above may already have fetched, so the later check compares with this count
    // instead of zero.
    const int derivedFetches = context->derivedFetchCount;
    logic().calls = {};
    context->markAsBeingDeleted(*invoice);

    for (const char* key : {"total", "balance", "openItems"})
        invoice->invalidateDerivedPropertyNamed(*text(key));
    EXPECT_EQ(logic().calls.valueForKey, 0);
    EXPECT_EQ(context->derivedFetchCount, derivedFetches);
    EXPECT_TRUE(recorder.changeNotifications.empty());
    // The 5 was ready in the logic but was never stored, since invalidation computes nothing for
    // an object being deleted.
    EXPECT_EQ(invoice->rawValueDic().objectForKey("balance"), nullptr);

    // "total" left the list of current values, so the next read computes it again.
    value("total");
    EXPECT_EQ(logic().calls.valueForKey, 1);
}

TEST_F(ObjectDerivedTest, CustomLogicIsOutOfReachWhileDeletingExceptForDeleteRules)
{
    // Empty arrays instead of null, so that a null answer below means the rules were withheld and
    // not that none were set.
    logic().changeRules = Array::array();
    logic().saveRules = Array::array();
    logic().deleteRules = Array::array();
    EXPECT_EQ(invoice->customInstance(), f.invoiceLogic);
    EXPECT_NE(invoice->changePropertyRules(), nullptr);

    context->markAsBeingDeleted(*invoice);
    EXPECT_EQ(invoice->customInstance(), nullptr);
    EXPECT_EQ(invoice->changePropertyRules(), nullptr);
    EXPECT_EQ(invoice->saveObjectRules(), nullptr);
    EXPECT_EQ(invoice->deleteObjectRules(), logic().deleteRules);
    invoice->objectWillBeDeleted();
    EXPECT_EQ(logic().calls.objectWillBeDeleted, 1);

    // An entity without custom logic: there are no rules to return, and a change is allowed by
    // default.
    auto customer = f.insert("Test_Customer");
    EXPECT_EQ(customer->customInstance(), nullptr);
    EXPECT_EQ(customer->deleteObjectRules(), nullptr);
    EXPECT_TRUE(customer->shouldChangeProperty(*text("name")));
}

TEST_F(ObjectDerivedTest, InvalidatingWhatIsNoDerivedPropertyChangesNothing)
{
    derive("total", Number::numberWithInt(1));
    value("total");
    logic().calls = {};
    struct Case {
        std::function<void()> invalidate;
        const char* logged;
    };
    // One call names a property that does not exist, the other passes a string where a property
    // description is expected. Both are logged and otherwise ignored.
    const Case cases[] = {
        {[&] { invoice->invalidateDerivedPropertyNamed(*text("nothing")); }, "invalidateDerivedPropertyNamed Test_Invoice::nothing failed"},
        {[&] { invoice->invalidateDerivedProperty(text("total").get()); }, "Warning: invalidateDerivedProperty:validate: called with total"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.logged);
        recorder.logLines.clear();
        testCase.invalidate();
        EXPECT_TRUE(recorder.loggedLineContaining(testCase.logged));
        EXPECT_TRUE(recorder.changeNotifications.empty());
        value("total");
        // The counter is not reset between the cases, so zero shows that neither call made the
        // object forget its current "total".
        EXPECT_EQ(logic().calls.valueForKey, 0);
    }
}

} // namespace
