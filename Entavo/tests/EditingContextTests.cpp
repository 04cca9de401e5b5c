/*
 * Tests the editing context as the hub between objects, editors, lookup caches and notifications.
 * Many tests build an ObjectFixture, whose in-memory context counts its store reads, insert a few
 * objects and compare that count, the log or the recorded notifications with what a call should
 * cause. Tests of timing drive the main run loop themselves, because the context drops some
 * answers through delayed calls. The suppression of update activity and the UDP broadcasting
 * switch belong to the class, not to one context, so a test that turns one on has to turn it off
 * again.
 */
#include "Entavo/EditingContexts/OVEditingContext.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/tests/LogCapture.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every deletion it is asked for and refuses those of one object.
class DeletionRecordingContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;

    bool deleteObjectForce(OVObject& object, bool force) override
    {
        // Recorded before the refusal, so attempts also holds the object that was refused, in the
        // order the context asked.
        attempts.push_back(&object);
        if (&object == refused)
            return false;
        return InMemoryEditingContext::deleteObjectForce(object, force);
    }

    // Plain pointers that own nothing. They are compared only, and the tests keep references to
    // the objects meanwhile.
    std::vector<OVObject*> attempts;
    OVObject* refused = nullptr;
};

// Captures the log lines written while it lives.

// Collects the notifications of one name.
struct NotificationRecorder {
    // Listens to any sender, so a test that cares about the sender checks the notification's
    // object itself. The callback captures this, so a recorder must stay where it was built.
    explicit NotificationRecorder(const char* name)
        : token(NotificationCenter::defaultCenter().observe(text(name).get(), nullptr,
              [this](Notification& notification) { received.push_back(Ref<Notification>(&notification)); }))
    {
    }

    std::vector<Ref<Notification>> received;
    // Declared after received so that it is destroyed first; the observer is gone before the
    // vector it writes to.
    ObserverToken token;
};

// Turns a missing value into "(nil)", so a comparison with an expected text fails with a readable
// message and does not crash on null.
std::string descriptionText(const Object* value) { return value ? descriptionOf(value)->utf8() : "(nil)"; }

} // namespace

// Editors as the context sees them: objects that show an entity.
class TestEditor : public Object, public OVEditingContextEditor {
    OBJECT_CLASS(TestEditor)
public:
    OVEntity* displayedEntity() const override { return entity_.get(); }
    // Counts the calls, which lets a test tell an editor released at shutdown from one that was
    // removed before.
    void releaseEditingContext() override { ++releaseCount; }
    Ref<OVEntity> entity_;
    int releaseCount = 0;
};

DEFINE_CLASS(TestEditor, Object, c.adopts<OVEditingContextEditor>(););

TEST(EditingContextTest, NewContextAllowsEverythingAndCarriesTheProcessName)
{
    auto context = make<OVEditingContext>();
    // Level 2 is the one level in the table of the next test that permits updating, inserting and
    // deleting together.
    EXPECT_EQ(context->accesslevel(), 2);
    EXPECT_EQ(descriptionText(context->sessionIdent().get()), ProcessInfo::processInfo().processName()->utf8());
    EXPECT_EQ(descriptionText(context->databaseIdentifierString().get()), "Object Browser");
    EXPECT_FALSE(context->hasChanges());
}

TEST(EditingContextTest, AccessLevelDecidesWhatTheUserMayDo)
{
    struct Case {
        int32_t level;
        bool readOnly, update, insert, remove;
    };
    // Deleting is tied to exactly level 2, not to "2 or more": level 3 behaves like level 1.
    // Reading is restricted at level 0 only as far as changes go, which is what isReadOnly
    // reports.
    const Case cases[] = {
        {0, true, false, false, false},
        {1, false, true, true, false},
        {2, false, true, true, true},
        {3, false, true, true, false},
    };
    auto contextRef = make<OVEditingContext>();
    auto& context = *contextRef;
    for (const auto& c : cases) {
        context.setAccesslevel(c.level);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(context.isReadOnly(), c.readOnly);
        EXPECT_EQ(context.isUpdateEnabled(), c.update);
        EXPECT_EQ(context.isInsertEnabled(), c.insert);
        EXPECT_EQ(context.isDeleteEnabled(), c.remove);
    }
}

TEST(EditingContextTest, SuppressDirectUpdateActivityNestsAndNeverGoesBelowZero)
{
    struct Step {
        bool set;
        bool expected;
    };
    // NO on a zero counter stays at zero, so the YES after it turns the switch on again.
    const std::vector<Step> steps = {
        {false, false}, {true, true}, {true, true}, {false, true}, {false, false}, {false, false}, {true, true}, {false, false},
    };
    // The counter is shared by the whole process, so the steps make sense only from zero. They
    // also end at zero, which leaves the switch off for later tests.
    ASSERT_FALSE(OVEditingContext::suppressDirectUpdateActivity());
    for (size_t index = 0; index < steps.size(); ++index) {
        OVEditingContext::setSuppressDirectUpdateActivity(steps[index].set);
        EXPECT_EQ(OVEditingContext::suppressDirectUpdateActivity(), steps[index].expected) << "step " << index;
    }
}

TEST(EditingContextTest, UserKindsCompareWithFixedLists)
{
    struct Case {
        const char* name;
        bool super, power, advanced;
    };
    // The three lists are independent and not levels of one scale: SYSADMIN is a super and power
    // user but no advanced one, while SUPPORT is advanced only. Names are compared
    // case-sensitively, so "root" is in none of them.
    const Case cases[] = {
        {"ROOT", true, true, true},
        {"SYSADMIN", true, true, false},
        {"ADMIN", false, true, true},
        {"MANAGER", false, true, true},
        {"SUPPORT", false, false, true},
        {"root", false, false, false},
        {"CLERK", false, false, false},
    };
    auto contextRef = make<OVEditingContext>();
    auto& context = *contextRef;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(context.isSuperUser(*text(c.name)), c.super);
        EXPECT_EQ(context.isPowerUser(*text(c.name)), c.power);
        EXPECT_EQ(context.isAdvancedUser(*text(c.name)), c.advanced);
    }
    auto& defaults = UserDefaults::standardUserDefaults();
    // The default widens the advanced users to everyone, here CLERK, and leaves the power users as
    // they are.
    defaults.setObjectForKey(Number::numberWithBool(true).get(), *text("allActAsAdvancedUsers"));
    EXPECT_TRUE(context.isAdvancedUser(*text("CLERK")));
    EXPECT_FALSE(context.isPowerUser(*text("CLERK")));
    // Standard defaults are shared by the process; left in place, this entry would make everyone
    // an advanced user in later tests as well.
    defaults.removeObjectForKey(*text("allActAsAdvancedUsers"));
}

TEST(EditingContextTest, KeyValueLookupIsCachedIncludingMisses)
{
    ObjectFixture fixture;
    auto& context = *fixture.context;
    auto acme = fixture.insert("Test_Customer", {{"name", text("Acme")}});

    // The count is taken after the insert, so reads that the insert may cause do not enter the
    // comparison.
    const int before = context.fetchCount;
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("name"), text("Acme").get()), acme);
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("name"), text("Acme").get()), acme);
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("name"), text("Nobody").get()), nullptr);
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("name"), text("Nobody").get()), nullptr);
    // Four lookups, two of them different: "Acme" is read once and found, "Nobody" is read once
    // and remembered as a miss.
    EXPECT_EQ(context.fetchCount, before + 2) << "one store read per distinct lookup, misses included";

    // Without fetching an unknown lookup answers nil and is not remembered.
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("name"), text("Zenith").get(), false), nullptr);
    EXPECT_EQ(context.fetchCount, before + 2);
    auto zenith = fixture.insert("Test_Customer", {{"name", text("Zenith")}});
    // The earlier nil for "Zenith" must not stand in the way: the lookup finds the customer
    // inserted since.
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("name"), text("Zenith").get()), zenith);

    // A nil value looks for a missing value and is never cached.
    const int beforeNil = context.fetchCount;
    // Both customers were inserted without privileges, so both match; the answer is Zenith, the
    // later one. The same question asked twice costs two reads, because nil values skip the cache.
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("privileges"), nullptr), zenith);
    EXPECT_EQ(context.objectForEntityName(*text("Test_Customer"), *text("privileges"), nullptr), zenith);
    EXPECT_EQ(context.fetchCount, beforeNil + 2);

    // Case-insensitive equality when asked for.
    auto invoice = fixture.insert("Test_Invoice", {{"number", text("INV-1")}});
    EXPECT_EQ(context.objectForEntityName(*text("Test_Invoice"), *text("number"), text("inv-1").get()), nullptr);
    // The spelling differs from the "inv-1" above on purpose, so the miss remembered for that text
    // cannot answer this lookup. The final false switches off case-sensitive comparison.
    EXPECT_EQ(context.objectForEntityName(*text("Test_Invoice"), *text("number"), text("Inv-1").get(), true, false), invoice);
}

TEST(EditingContextTest, ChangeForgetsOnlyTheChangedKeyOfTheChangedEntity)
{
    ObjectFixture fixture;
    auto& context = *fixture.context;
    auto acme = fixture.insert("Test_Customer", {{"name", text("Acme")}, {"privileges", Number::numberWithInt(7)}});
    auto group = fixture.insert("TXGroup", {{"name", text("Nobody")}});

    auto lookUp = [&](const char* entity, const char* key, Ref<Object> value) {
        return context.objectForEntityName(*text(entity), *text(key), value.get());
    };
    // These four lookups fill the cache with two values of the customers' "name", one of their
    // "privileges" and one "name" of another entity. The misses matter as much as the hits, since
    // a miss can turn wrong when an object changes.
    EXPECT_EQ(lookUp("Test_Customer", "name", text("Nobody")), nullptr);
    EXPECT_EQ(lookUp("Test_Customer", "name", text("Acme")), acme);
    EXPECT_EQ(lookUp("Test_Customer", "privileges", Number::numberWithInt(3)), nullptr);
    EXPECT_EQ(lookUp("TXGroup", "name", text("Nobody")), group);

    // Another customer named "Nobody": the change of "name" forgets both cached values of that key.
    auto nobody = fixture.insert("Test_Customer");
    // Inserted without a name first, so that it is this change of value that makes the cached miss
    // for "Nobody" outdated.
    ASSERT_TRUE(nobody->takeValueForKey(text("Nobody").get(), text("name").get()));
    const int before = context.fetchCount;
    EXPECT_EQ(lookUp("Test_Customer", "name", text("Nobody")), nobody);
    EXPECT_EQ(lookUp("Test_Customer", "name", text("Acme")), acme);
    // Both names are read again. "Acme" did not change, but entries are dropped per entity and
    // key, not per value.
    EXPECT_EQ(context.fetchCount, before + 2);

    // Entries of other keys and of other entities with the same key stay cached.
    EXPECT_EQ(lookUp("Test_Customer", "privileges", Number::numberWithInt(3)), nullptr);
    EXPECT_EQ(lookUp("TXGroup", "name", text("Nobody")), group);
    // No further read: the entries for "privileges" and for TXGroup survived the change.
    EXPECT_EQ(context.fetchCount, before + 2);
}

TEST(EditingContextTest, LookupByKeyWithoutAttributeFiltersAllObjectsInMemory)
{
    ObjectFixture fixture;
    auto first = fixture.insert("Test_Customer");
    auto second = fixture.insert("Test_Customer");
    // "tier" is set as an instance variable and is no attribute of the entity, so the store cannot
    // select by it. The context has to take all customers and compare the value in memory, which
    // is why it logs a warning.
    first->setIVarObject(text("gold").get(), *text("tier"));
    second->setIVarObject(text("silver").get(), *text("tier"));

    LogCapture log;
    EXPECT_EQ(fixture.context->objectForEntityName(*text("Test_Customer"), *text("tier"), text("silver").get()), second);
    EXPECT_TRUE(log.contains("Warning: fetching all instances of Test_Customer"));
}

TEST(EditingContextTest, FindsRegisteredObjectsByIdentityAndKey)
{
    ObjectFixture fixture;
    auto& context = *fixture.context;
    auto invoice = fixture.insert("Test_Invoice", {{"number", text("INV-7")}});
    auto customer = fixture.insert("Test_Customer", {{"name", text("Acme")}});

    ASSERT_NE(invoice->objectID(), nullptr);
    // Looks the object up by its identity alone, without naming an entity.
    EXPECT_EQ(context.objectForObjectID(*invoice->objectID()), invoice);
    EXPECT_EQ(context.objectWithPrimaryKey(invoice->primaryKey().get(), *text("Test_Invoice")), invoice);
    // The entity may be a parent of the object's own one: the invoice is found as a TXObject too.
    // A sibling such as Test_Customer does not match, even though the key is right.
    EXPECT_EQ(context.objectWithPrimaryKey(invoice->primaryKey().get(), *text("TXObject")), invoice);
    EXPECT_EQ(context.objectWithPrimaryKey(invoice->primaryKey().get(), *text("Test_Customer")), nullptr);
    auto invoices = context.objectsForEntityName(*text("Test_Invoice"), text("number").get(), text("INV-7").get());
    ASSERT_TRUE(invoices);
    ASSERT_EQ(invoices->count(), 1u);
    EXPECT_EQ(invoices->objectAtIndex(0), invoice.get());
    // With no key and no value there is nothing to filter by, so the answer is all objects of the
    // entity and its sub-entities: one invoice and one customer.
    auto all = context.objectsForEntityName(*text("TXObject"), nullptr, nullptr);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->count(), 2u);

    auto found = context.objectsForObjectIDs(*Array::withObjects({Ref<Object>(customer->objectID()), Ref<Object>(invoice->objectID())}));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->count(), 2u);
    // The result follows the order of the ids asked for. The customer comes first here although
    // the invoice was inserted first.
    EXPECT_EQ(found->objectAtIndex(0), customer.get());
    EXPECT_EQ(found->objectAtIndex(1), invoice.get());
}

TEST(EditingContextTest, ObjectsForObjectIDsIsNilWhenAnyIdYieldsNothing)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    // An id that belongs to no inserted invoice. One such id voids the whole answer, so a caller
    // gets either an object for each id or nil, and need not compare counts.
    auto missing = OVObjectID::objectIDWithEntity(fixture.invoice.get(), 999);

    LogCapture log;
    EXPECT_EQ(fixture.context->objectsForObjectIDs(*Array::withObjects({Ref<Object>(invoice->objectID()), missing})), nullptr);
    EXPECT_EQ(log.lines.size(), 1u);
    // The same nil comes from a context that holds no objects at all, here with false as the
    // second argument.
    EXPECT_EQ(make<OVEditingContext>()->objectsForObjectIDs(*Array::withObjects({missing}), false), nullptr);
}

TEST(EditingContextTest, DeleteObjectsGoesFromLastToFirstAndStopsAtTheFirstFailure)
{
    ObjectFixture fixture;
    auto context = make<DeletionRecordingContext>(fixture.model.get());
    std::vector<Ref<OVObject>> objects;
    for (int index = 0; index < 3; ++index) {
        objects.push_back(context->createObjectForEntity(fixture.invoice.get()));
        context->insertObject(*objects.back());
    }
    auto list = Array::withObjects({objects[0], objects[1], objects[2]});

    // Refusing the middle object shows both the direction and the stop: the third is tried, then
    // the second, and the first is not reached.
    context->refused = objects[1].get();
    EXPECT_FALSE(context->deleteObjects(*list));
    EXPECT_EQ(context->attempts, (std::vector<OVObject*> {objects[2].get(), objects[1].get()}));

    context->attempts.clear();
    context->refused = nullptr;
    // The list still contains the third object, whose deletion went through in the first call. It
    // is asked for again, and the call as a whole still succeeds.
    EXPECT_TRUE(context->deleteObjects(*list));
    EXPECT_EQ(context->attempts, (std::vector<OVObject*> {objects[2].get(), objects[1].get(), objects[0].get()}));
    context->shutdown();
}

TEST(EditingContextTest, PostponedDeletionsRunWhenTheOutermostImportOfKindTwoEnds)
{
    ObjectFixture fixture;
    auto context = make<DeletionRecordingContext>(fixture.model.get());
    auto customer = context->createObjectForEntity(fixture.customer.get());
    auto orphan = context->createObjectForEntity(fixture.invoice.get());
    auto owned = context->createObjectForEntity(fixture.invoice.get());
    for (auto* object : {customer.get(), orphan.get(), owned.get()})
        context->insertObject(*object);
    // The difference between the two invoices: owned has a customer, orphan has none.
    ASSERT_TRUE(owned->takeValueForKey(customer.get(), text("customer").get()));

    context->setImportingXML(true, 2);
    // A second begin makes this a nested import, so two ends are needed before the postponed
    // deletions run.
    context->setImportingXML(true, 2);
    // The key names the relationship that decides at the end of the import: an object is deleted
    // if it still has no value there. So orphan goes, while owned has found its customer and
    // stays, also after being postponed a second time without a key.
    context->postponeDeletionOfObject(orphan.get(), text("customer").get());
    context->postponeDeletionOfObject(owned.get(), text("customer").get());
    context->postponeDeletionOfObject(owned.get(), nullptr);
    context->setImportingXML(false, 2);
    EXPECT_TRUE(context->importingXML());
    EXPECT_TRUE(context->attempts.empty()) << "an inner import leaves the postponed deletions waiting";
    context->setImportingXML(false, 2);
    EXPECT_FALSE(context->importingXML());
    EXPECT_EQ(context->attempts, std::vector<OVObject*> {orphan.get()});

    context->attempts.clear();
    // One more end with no import open. It must not walk the list again, which would ask for the
    // deletion of orphan a second time.
    context->setImportingXML(false, 2);
    EXPECT_TRUE(context->attempts.empty()) << "the list is emptied after the walk";
    context->shutdown();
}

TEST(EditingContextTest, ShouldOpenViewerAnswersYesAtMostOncePerSecond)
{
    auto contextRef = make<OVEditingContext>();
    auto& context = *contextRef;
    auto objectID = make<OVObjectID>(-1, 42);
    auto otherID = make<OVObjectID>(-1, 43);
    // The first question for an id answers yes and starts its second of silence; a different id is
    // not affected.
    EXPECT_TRUE(context.shouldOpenViewerForObjectID(*objectID));
    // A new object with the same numbers gets no second yes: ids are compared by value, not by
    // address.
    EXPECT_FALSE(context.shouldOpenViewerForObjectID(*make<OVObjectID>(-1, 42)));
    EXPECT_TRUE(context.shouldOpenViewerForObjectID(*otherID));
    RunLoop::main().runUntilDate(0.5);
    // This question comes at about 0.5 seconds and is refused. The next one comes at about 1.2
    // seconds and is answered yes, so a refused question does not start the second anew; otherwise
    // only 0.7 would have passed.
    EXPECT_FALSE(context.shouldOpenViewerForObjectID(*objectID));
    RunLoop::main().runUntilDate(0.7);
    EXPECT_TRUE(context.shouldOpenViewerForObjectID(*objectID));
}

TEST(EditingContextTest, ShouldChangeResultsLastOneEventLoopPass)
{
    auto contextRef = make<OVEditingContext>();
    auto& context = *contextRef;
    auto propertyID = OVPropertyID::propertyIDWithObjectId(5, 9);
    // Nil means that no answer is stored, which a caller must keep apart from a stored "no".
    EXPECT_EQ(context.shouldChangePropertyResultForPropertyID(*propertyID), nullptr);
    context.setShouldChangePropertyResultForPropertyID(false, *propertyID);
    // The opposite answer for a neighbouring property, to show that one entry does not overwrite
    // the other. The lookup below uses a freshly made id, so it works by value.
    context.setShouldChangePropertyResultForPropertyID(true, *OVPropertyID::propertyIDWithObjectId(5, 10));
    EXPECT_EQ(descriptionText(context.shouldChangePropertyResultForPropertyID(*OVPropertyID::propertyIDWithObjectId(5, 9)).get()), "0");
    // One turn of the run loop performs the delayed clearing. Within a single pass the answers are
    // stable; after it they must be asked for anew.
    RunLoop::main().runOnce(0.05);
    EXPECT_EQ(context.shouldChangePropertyResultForPropertyID(*propertyID), nullptr);
    // Storing after a clearing has to schedule the next one. If the context believed that its
    // first clearing was still waiting, this answer would stay for good.
    context.setShouldChangePropertyResultForPropertyID(true, *propertyID);
    EXPECT_EQ(descriptionText(context.shouldChangePropertyResultForPropertyID(*propertyID).get()), "1");
    RunLoop::main().runOnce(0.05);
    EXPECT_EQ(context.shouldChangePropertyResultForPropertyID(*propertyID), nullptr) << "a new pass schedules a new clearing";
}

TEST(EditingContextTest, DestructionCancelsDelayedCalls)
{
    {
        // Both calls below leave something delayed in the run loop that refers to this context.
        // The block ends its life while they are still waiting.
        auto context = make<OVEditingContext>();
        context->shouldOpenViewerForObjectID(*make<OVObjectID>(-1, 1));
        context->setShouldChangePropertyResultForPropertyID(true, *OVPropertyID::propertyIDWithObjectId(1, 1));
    }
    // Both delayed calls were cancelled: nothing runs while the loop waits past their dates.
    EXPECT_FALSE(RunLoop::main().runOnce(1.2));
}

TEST(EditingContextTest, StateObjectIsInsertedOnceAndThenAnsweredFromTheCache)
{
    ObjectFixture fixture;
    auto& context = *fixture.context;
    // Counts among the registered objects, so a second state object inserted by mistake would be
    // noticed even if the lookups kept answering the first.
    auto countStates = [&] {
        int count = 0;
        for (const auto& object : context.registeredObjects())
            count += static_cast<OVObject*>(object.get())->isKindOfEntityNamed(*text("TXState")) ? 1 : 0;
        return count;
    };

    // No key, no state object: nil is answered and nothing is inserted, as the count of 1 after
    // the next request confirms.
    EXPECT_EQ(context.stateObjectForKey(nullptr), nullptr);
    // Asking is enough to create: the first request for an unknown key inserts a state object with
    // that key. Callers should not use this as a mere test for existence.
    auto state = context.stateObjectForKey(text("lastImport").get());
    ASSERT_TRUE(state);
    EXPECT_EQ(countStates(), 1);
    EXPECT_EQ(descriptionText(state->valueForKey(*text("key")).get()), "lastImport");

    const int before = context.fetchCount;
    EXPECT_EQ(context.stateObjectForKey(text("lastImport").get()), state);
    // The second request costs no read, so the newly inserted object is already known to the
    // cache.
    EXPECT_EQ(context.fetchCount, before);
    EXPECT_EQ(countStates(), 1);

    // Setting a number goes through the same state object and does not insert another for the key.
    context.setNumValueOfStateObjectForKey(Number::numberWithInt(12).get(), *text("lastImport"));
    EXPECT_EQ(descriptionText(context.numValueOfStateObjectForKey(*text("lastImport")).get()), "12");
    EXPECT_EQ(countStates(), 1);
}

TEST(EditingContextTest, FetchIdentCacheAnswersObjectsOfTheEntityAndRefusesOthers)
{
    ObjectFixture fixture;
    auto& context = *fixture.context;
    auto invoice = fixture.insert("Test_Invoice");
    auto customer = fixture.insert("Test_Customer");

    // Stored under ident 3 for the parent entity TXObject, so that objects of different
    // sub-entities may share the entry.
    context.setObjectsForFetchIdent(*Array::withObjects({invoice, customer}), 3, *fixture.txObject);
    EXPECT_EQ(context.objectsForFetchIdent(3, *fixture.txObject)->count(), 2u);
    // Asked with a narrower entity, the same entry gives just the objects of that entity.
    auto invoices = context.objectsForFetchIdent(3, *fixture.invoice);
    ASSERT_EQ(invoices->count(), 1u);
    EXPECT_EQ(invoices->objectAtIndex(0), invoice.get());
    // An unknown ident answers an empty array and not nil, so callers can count it directly.
    EXPECT_TRUE(context.objectsForFetchIdent(4, *fixture.invoice)->isEmpty());

    {
        LogCapture log;
        // Storing under an ident already in use is logged but not refused: the new list replaces
        // the old one and is not added to it.
        context.setObjectsForFetchIdent(*Array::withObjects({invoice}), 3, *fixture.invoice);
        EXPECT_TRUE(log.contains("This is so wrong!!!"));
    }
    EXPECT_EQ(context.objectsForFetchIdent(3, *fixture.txObject)->count(), 1u) << "the entry is replaced";

    try {
        LogCapture log;
        // The list is checked against the entity given. A customer is no invoice, so the call
        // raises, and the empty answer for ident 5 below shows that no part of the list was
        // stored.
        context.setObjectsForFetchIdent(*Array::withObjects({invoice, customer}), 5, *fixture.invoice);
        FAIL() << "a customer in an invoice fetch must raise";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(exception.reason().utf8(), "object mismatch");
    }
    EXPECT_TRUE(context.objectsForFetchIdent(5, *fixture.txObject)->isEmpty());

    // Masters validated for one key wait no longer for it, and still wait for another key.
    auto waiting = [&](const char* key, const OVEntity& entity) { return context.mastersToValidate(6, *text(key), entity, 10)->count(); };
    context.setObjectsForFetchIdent(*Array::withObjects({invoice, customer}), 6, *fixture.txObject);
    EXPECT_EQ(waiting("customer", *fixture.txObject), 2u);
    EXPECT_EQ(waiting("customer", *fixture.customer), 1u);
    // Takes the invoice off the waiting list for "customer" only. After the customer follows, 2
    // has gone to 1 and then to 0, while "owner" still waits for both.
    context.addValidatedMasters(*Array::withObjects({invoice}), 6, *text("customer"));
    EXPECT_EQ(waiting("customer", *fixture.txObject), 1u);
    context.addValidatedMasters(*Array::withObjects({customer}), 6, *text("customer"));
    EXPECT_EQ(waiting("customer", *fixture.txObject), 0u);
    EXPECT_EQ(waiting("owner", *fixture.txObject), 2u);

    context.shutdown();
    EXPECT_TRUE(context.objectsForFetchIdent(3, *fixture.txObject)->isEmpty());
    // The same objects are stored again under the same ident. Had the shutdown kept the validated
    // masters, the count would be 0 and not 2.
    context.setObjectsForFetchIdent(*Array::withObjects({invoice, customer}), 6, *fixture.txObject);
    EXPECT_EQ(waiting("customer", *fixture.txObject), 2u) << "the validated masters are forgotten with the fetch idents";
}

TEST(EditingContextTest, EditorsAreFoundByEntityIncludingSubEntities)
{
    ObjectFixture fixture;
    auto& context = *fixture.context;
    auto invoiceEditor = make<TestEditor>();
    invoiceEditor->entity_ = fixture.invoice;
    auto customerEditor = make<TestEditor>();
    customerEditor->entity_ = fixture.customer;
    auto objectEditor = make<TestEditor>();
    objectEditor->entity_ = fixture.txObject;
    // The invoice editor is added twice on purpose. It must appear once in the answers, at the
    // place of its first adding.
    for (auto* editor : {invoiceEditor.get(), customerEditor.get(), invoiceEditor.get(), objectEditor.get()})
        context.addEditor(editor);

    auto names = [&](const OVEntity* entity) {
        std::vector<Object*> editors;
        auto found = context.editorsForEntity(entity);
        for (const auto& editor : *found)
            editors.push_back(editor.get());
        return editors;
    };
    // The question goes downwards: TXObject finds editors of its sub-entities too, whereas asking
    // for invoices does not find the editor that shows TXObject.
    EXPECT_EQ(names(fixture.txObject.get()), (std::vector<Object*> {invoiceEditor.get(), customerEditor.get(), objectEditor.get()}));
    EXPECT_EQ(names(fixture.invoice.get()), std::vector<Object*> {invoiceEditor.get()});
    EXPECT_TRUE(names(fixture.user.get()).empty());
    // Nil for a missing entity, but an empty array for an entity that no editor shows.
    EXPECT_EQ(context.editorsForEntity(nullptr), nullptr);

    context.removeEditor(customerEditor.get());
    EXPECT_EQ(names(fixture.txObject.get()), (std::vector<Object*> {invoiceEditor.get(), objectEditor.get()}));

    // Shutdown releases the editors still listed and empties the list. The invoice editor is
    // released once despite being added twice, and the customer editor, removed before, is not
    // called.
    context.shutdown();
    EXPECT_EQ(invoiceEditor->releaseCount, 1);
    EXPECT_EQ(customerEditor->releaseCount, 0);
    EXPECT_TRUE(context.editorsForEntity(fixture.txObject.get())->isEmpty());
    EXPECT_TRUE(context.contextWasShutDown());
}

TEST(EditingContextTest, ChangeNotificationCarriesEntityAndProperty)
{
    ObjectFixture fixture;
    NotificationRecorder changes("OVObjectsChangedInStoreNotification");
    // With a property the notification carries three entries, among them the name joined as
    // "Test_Invoice::note". The second call has no property and sends the entity name alone, so
    // observers must expect the other two to be missing.
    fixture.context->notifyObserversAboutChangesForEntity(*fixture.invoice, text("note").get());
    fixture.context->notifyObserversAboutChangesForEntity(*fixture.invoice);
    ASSERT_EQ(changes.received.size(), 2u);

    auto* withProperty = changes.received[0]->userInfo().get();
    EXPECT_EQ(changes.received[0]->object().get(), fixture.context.get());
    ASSERT_TRUE(withProperty);
    EXPECT_EQ(withProperty->count(), 3u);
    EXPECT_EQ(descriptionText(withProperty->objectForKey("entityName")), "Test_Invoice");
    EXPECT_EQ(descriptionText(withProperty->objectForKey("fullPropertyName")), "Test_Invoice::note");
    EXPECT_EQ(descriptionText(withProperty->objectForKey("propertyName")), "note");

    auto* withoutProperty = changes.received[1]->userInfo().get();
    ASSERT_TRUE(withoutProperty);
    EXPECT_EQ(withoutProperty->count(), 1u);
    EXPECT_EQ(descriptionText(withoutProperty->objectForKey("entityName")), "Test_Invoice");
}

TEST(EditingContextTest, ObjectChangeNotifiesUnlessDirectUpdateActivityIsSuppressed)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    // Created after the insert, so notifications caused by inserting the invoice are not counted.
    NotificationRecorder changes("OVObjectsChangedInStoreNotification");

    ASSERT_TRUE(invoice->takeValueForKey(text("first").get(), text("note").get()));
    ASSERT_EQ(changes.received.size(), 1u);
    EXPECT_EQ(descriptionText(changes.received[0]->userInfo()->objectForKey("fullPropertyName")), "Test_Invoice::note");
    // A changed value is enough to put the context into editing; no save or explicit call is
    // needed.
    EXPECT_TRUE(fixture.context->isEditing());

    // The switch acts on all contexts, so it is held on for just this one change. The value is
    // still set; what is left out is the notification.
    OVEditingContext::setSuppressDirectUpdateActivity(true);
    invoice->takeValueForKey(text("second").get(), text("note").get());
    OVEditingContext::setSuppressDirectUpdateActivity(false);
    EXPECT_EQ(changes.received.size(), 1u);
}

TEST(EditingContextTest, SaveAndInvalidationNotifications)
{
    auto contextRef = make<OVEditingContext>();
    auto& context = *contextRef;
    NotificationRecorder saves("OVEditingContextDidSaveChangesNotification");
    NotificationRecorder invalidations("OVInvalidatedAllObjectsInStoreNotification");
    auto ids = Array::withObjects({make<OVObjectID>(-1, 1)});
    // The first notice hands on the ids, the same array object and no copy. The plain one after it
    // has no userInfo at all, so an observer has to check before it reads "objectIDs".
    context.notifyObserversAboutSaveChanges(ids.get());
    context.notifyObserversAboutSave();
    context.invalidateAllObjects();

    ASSERT_EQ(saves.received.size(), 2u);
    ASSERT_TRUE(saves.received[0]->userInfo());
    EXPECT_EQ(saves.received[0]->userInfo()->objectForKey("objectIDs"), ids.get());
    EXPECT_EQ(saves.received[1]->userInfo(), nullptr);
    ASSERT_EQ(invalidations.received.size(), 1u);
    EXPECT_EQ(invalidations.received[0]->object().get(), contextRef.get());
}

TEST(EditingContextTest, BroadcastingSwitchPostsAndCanBeDisabledPerContext)
{
    NotificationRecorder enabled("UDPBroadCastingEnabledNotification");
    NotificationRecorder disabled("UDPBroadCastingDisabledNotification");
    auto contextRef = make<OVEditingContext>();
    auto& context = *contextRef;
    OVEditingContext::setUDPBroadcastingEnabled(true);
    EXPECT_TRUE(context.udpBroadcastingEnabled());
    // Overrides the class-wide switch for this context alone and posts nothing: the single
    // "disabled" notification counted below comes from turning off the class switch.
    context.setUDPBroadCastingExplicitlyDisabled(true);
    EXPECT_FALSE(context.udpBroadcastingEnabled());
    // Also restores the state shared by all contexts for the tests that follow.
    OVEditingContext::setUDPBroadcastingEnabled(false);
    EXPECT_FALSE(OVEditingContext::classUDPBroadcastingEnabled());
    EXPECT_EQ(enabled.received.size(), 1u);
    EXPECT_EQ(disabled.received.size(), 1u);
}

TEST(EditingContextTest, DerivedValueBookkeeping)
{
    ObjectFixture fixture;
    auto& context = *fixture.context;
    auto invoice = fixture.insert("Test_Invoice");

    // True means "newly registered", so a caller can skip work already noted for this object and
    // property. Another property counts separately, and after deregistering, the same one may be
    // registered again.
    EXPECT_TRUE(context.registerInvalidationDepOperationForProperty(*text("total"), *invoice));
    EXPECT_FALSE(context.registerInvalidationDepOperationForProperty(*text("total"), *invoice));
    EXPECT_TRUE(context.registerInvalidationDepOperationForProperty(*text("amount"), *invoice));
    context.deregisterInvalidationDepOperationForProperty(*text("total"), *invoice);
    EXPECT_TRUE(context.registerInvalidationDepOperationForProperty(*text("total"), *invoice));

    // While this flag is set, changes count as coming from other clients, and the context must not
    // note them as its own validated values.
    context.setIsUDPing(true);
    context.registerUpdateOfNonCachedDerivedProperty(*text("total"), *invoice);
    EXPECT_TRUE(context.validatedObjects()->isEmpty()) << "other clients' changes are not recorded";
    context.setIsUDPing(false);
    context.registerUpdateOfNonCachedDerivedProperty(*text("total"), *invoice);
    // Properties are kept as one set per object id. The pointer is used again further down, so it
    // matters that the context keeps this very set.
    auto* properties = dynamic_cast<Set*>(context.validatedObjects()->objectForKey(*invoice->objectID()));
    ASSERT_TRUE(properties);
    EXPECT_TRUE(properties->containsObject(text("total").get()));

    auto handedOver = Dictionary::withEntries({{Ref<Object>(invoice->objectID()), Set::withObjects({text("balance")})}});
    // Merges into the existing entry and does not replace it: the set fetched before now holds
    // "total" and "balance".
    context.extendValidatedObjectsFromDic(*handedOver);
    EXPECT_EQ(properties->count(), 2u);
}

TEST(EditingContextTest, RangesAreMergableWhenTheyOverlapOrTouch)
{
    struct Case {
        Range first, second;
        bool mergable;
    };
    // A range is a location and a length, so {0, 5} covers 0 to 4. {5, 2} starts right after it
    // and can be merged, {6, 2} leaves 5 uncovered and cannot. The order of the two makes no
    // difference. An empty range such as {2, 0} is not mergable even though it lies inside the
    // other.
    const Case cases[] = {
        {{0, 5}, {3, 4}, true},
        {{0, 5}, {5, 2}, true},
        {{5, 2}, {0, 5}, true},
        {{0, 5}, {6, 2}, false},
        {{6, 2}, {0, 5}, false},
        {{2, 0}, {0, 5}, false},
        {{0, 10}, {2, 3}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OVRangesMergable(c.first, c.second), c.mergable) << c.first.location << "+" << c.first.length << " / "
                                                                  << c.second.location << "+" << c.second.length;
}

// The database context is registered by this library; without an adaptor for the model it
// cannot connect, so the factory answers nil.
TEST(EditingContextTest, FactoryChoosesTheDatabaseContextByAdaptorName)
{
    // Looked up by name, as nothing here refers to the class directly; this fails if the class was
    // not registered with the runtime.
    const auto* database = classNamed("OVDatabaseEditingContext");
    ASSERT_TRUE(database);
    EXPECT_TRUE(database->isSubclassOf(OVEditingContext::staticClass()));
    LogCapture log;
    auto model = make<OVModel>();
    // An adaptor name that nothing answers to. The factory must then log the missing channel and
    // return nil, and a caller has to check for that before using the context.
    model->setAdaptorName(text("NoSuchAdaptor").get(), nullptr);
    EXPECT_EQ(OVEditingContext::createEditingContextForModel(model.get()), nullptr);
    EXPECT_TRUE(log.containsText("No database channel for"));
}
