/*
 * Checks objects of the store from creation to XML output by driving them through an in-memory
 * context and reading back their state. Each test builds its own ObjectFixture, so rows of one
 * test do not reach the next. A test gets its object either from fixture.insert, which creates it,
 * inserts it and then sets the values, or from createObjectForEntity, which leaves it without key
 * and context until the test supplies them. transactionDidCommitOrFail turns an inserted object
 * into a stored one, after which a change takes a snapshot and an invalid row is loaded on
 * reading. RowLoadCountingContext stands in for the fixture's context where the number of loads
 * matters.
 */
#include "Entavo/tests/ObjectTestSupport.h"

#include "Baserik/tests/LogCapture.h"
#include "Entavo/Identities/OVGlobalID.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

namespace {

// A registered subclass of the object family, for the class choice of createObjectForEntity.
class ObjectTestsRecord : public OVObject {
    OBJECT_CLASS(ObjectTestsRecord)
};

// A class of the registry whose name an alias takes over.
class ObjectTestsShadowedRecord : public OVObject {
    OBJECT_CLASS(ObjectTestsShadowedRecord)
};

// Counts the row loads the objects ask for instead of loading.
class RowLoadCountingContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;
    // The base is not called, so the row stays as it was and the object stays invalid until a test
    // calls setValid. The flag is ignored, so loads with either value count alike.
    void validateAttributesOfObject(OVObject&, bool) override { ++loads; }
    int loads = 0;
};

// Fractions are allowed: 20 - 1.0 / 60 minutes become 1199 seconds. The current time is read at
// the call, so the age of the date goes on growing until it is checked.
Ref<Date> minutesAgo(double minutes)
{
    return Date::dateWithTimeIntervalSince1970(Date::date()->timeIntervalSince1970() - minutes * 60);
}

} // namespace

DEFINE_CLASS(ObjectTestsRecord, OVObject);
DEFINE_CLASS(ObjectTestsShadowedRecord, OVObject);

// A class name that leads to no class of the OVObject family still gives a usable object, a plain
// OVObject. A missing entity, by contrast, gives no object at all.
TEST(ObjectCreation, ClassComesFromTheEntityOnlyWithinTheObjectFamily)
{
    ObjectFixture fixture;
    // Must exist before the aliases are registered, because the refused one is reported in the log
    // during registration.
    LogCapture log;
    // An alias is asked before the registry, which holds a class of the name too.
    OVObject::registerObjectClassAlias("ObjectTestsAliasedRecord", ObjectTestsRecord::staticClass());
    OVObject::registerObjectClassAlias("ObjectTestsShadowedRecord", ObjectTestsRecord::staticClass());
    // Date does not derive from OVObject, so the alias is refused. The name then resolves to
    // nothing and its case below ends at OVObject.
    OVObject::registerObjectClassAlias("ObjectTestsNotARecord", Date::staticClass());
    EXPECT_TRUE(log.contains("Date is no object class and does not stand for ObjectTestsNotARecord"));
    struct Case {
        const char* className;
        // A reference, because the check below compares the addresses of the class objects.
        const Class& expected;
    };
    // Test_Invoice and Number exist as classes but lie outside the family, so they end at OVObject
    // just like the empty and the unknown name.
    const Case cases[] = {
        {"", OVObject::staticClass()},
        {"NoSuchClassAnywhere", OVObject::staticClass()},
        {"Test_Invoice", OVObject::staticClass()},
        {"Number", OVObject::staticClass()},
        {"ObjectTestsRecord", ObjectTestsRecord::staticClass()},
        {"ObjectTestsAliasedRecord", ObjectTestsRecord::staticClass()},
        {"ObjectTestsShadowedRecord", ObjectTestsRecord::staticClass()},
        {"ObjectTestsNotARecord", OVObject::staticClass()},
    };
    for (const auto& testCase : cases) {
        // The entity name is the same in each case, so the outcome depends on the class name
        // alone.
        auto entity = entityNamed("Record");
        entity->setClassName(text(testCase.className).get());
        auto object = OVObject::createObjectForEntity(entity.get());
        ASSERT_TRUE(object) << testCase.className;
        EXPECT_EQ(&object->objectClass(), &testCase.expected) << testCase.className;
        EXPECT_EQ(object->entity(), entity.get());
        // Creation neither inserts nor attaches the object; both happen in insertObject of the
        // context.
        EXPECT_FALSE(object->isInsertedObject());
        EXPECT_FALSE(object->editingContext());
    }
    EXPECT_FALSE(OVObject::createObjectForEntity(nullptr));
    EXPECT_FALSE(make<OVObject>()->initWithEntity(nullptr));
}

// The id is formed once a primary key is there and is then kept. With key 7 the id holds 7;
// setting key 8 afterwards returns the same instance, still holding 7, so holders of the id are
// not affected by a later key.
TEST(ObjectIdentity, ObjectIDAppearsWithThePrimaryKeyAndThenStays)
{
    ObjectFixture fixture;
    auto invoice = OVObject::createObjectForEntity(fixture.invoice.get());
    invoice->setValid();
    EXPECT_FALSE(invoice->objectID());

    invoice->setPrimaryKey(Number::numberWithInt(7).get());
    auto* first = invoice->objectID();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->primaryKey(), 7u);

    invoice->setPrimaryKey(Number::numberWithInt(8).get());
    EXPECT_EQ(invoice->objectID(), first);
    EXPECT_EQ(invoice->objectID()->primaryKey(), 7u);
}

TEST(ObjectIdentity, GlobalIDNamesEntityKeyAndDatabase)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    auto globalID = invoice->globalID();
    ASSERT_TRUE(globalID);
    EXPECT_TRUE(isEqual(globalID->entityName(), text("Test_Invoice")));
    EXPECT_TRUE(isEqual(globalID->primaryKey(), invoice->primaryKey()));
    // Without a database identity row the context's fixed text stands in.
    EXPECT_TRUE(isEqual(globalID->uniqueDatabaseIdent(), fixture.context->databaseIdentifierString()));
    // This object was not inserted, so it has neither a primary key nor a context to name the
    // database, and the global id is nil.
    EXPECT_FALSE(OVObject::createObjectForEntity(fixture.invoice.get())->globalID());
}

TEST(ObjectIdentity, GlobalIDCarriesTheIdentityOfTheRootDatabaseRow)
{
    ObjectFixture fixture;
    // Inserted before there is a database row, so the identity expected below must be looked up
    // when the global id is asked for.
    auto invoice = fixture.insert("Test_Invoice");
    fixture.insert("TXDatabase", {{"identification", text("PEER1")}, {"name", text("Archive")}});
    // The row without a name is the root. It stands between two named rows, so picking simply the
    // first or the last row would fail.
    auto root = fixture.insert("TXDatabase", {{"identification", text("A1B2Y3")}});
    fixture.insert("TXDatabase", {{"identification", text("PEER2")}, {"name", text("Documents")}});
    EXPECT_TRUE(isEqual(invoice->globalID()->uniqueDatabaseIdent(), text("A1B2Y3")));
    ASSERT_TRUE(fixture.context->rootDatabaseID());
    EXPECT_TRUE(fixture.context->rootDatabaseID()->isEqual(root->objectID()));

    // The row is remembered by its id: no further fetch, and a later row without name does not
    // take its place.
    const int fetches = fixture.context->fetchCount;
    fixture.insert("TXDatabase", {{"identification", text("LATER")}, {"name", String::string()}});
    EXPECT_TRUE(isEqual(fixture.context->uniqueDatabaseIdent(), text("A1B2Y3")));
    // The count was taken before the insert, so neither the insert nor the lookup may have
    // fetched.
    EXPECT_EQ(fixture.context->fetchCount, fetches);
}

TEST(ObjectIdentity, DescriptionNamesEntityAndKeyWithoutLoading)
{
    ObjectFixture fixture;
    auto context = make<RowLoadCountingContext>(fixture.model.get());
    auto invoice = OVObject::createObjectForEntity(fixture.invoice.get());
    invoice->setPrimaryKey(Number::numberWithInt(12).get());
    // With a context attached and the row not marked valid, an ordinary read would ask for a load.
    // The description has to manage with the key set above.
    invoice->setEditingContext(context.get());
    auto description = invoice->description()->utf8();
    EXPECT_NE(description.find("Test_Invoice (12)"), std::string::npos) << description;
    EXPECT_EQ(context->loads, 0);
    // The fixture's destructor shuts down its own context, not this one, so the object is detached
    // by hand.
    invoice->releaseEditingContext();
}

TEST(ObjectRowState, RowIsLoadedOnlyForAttachedStoredObjects)
{
    ObjectFixture fixture;
    auto context = make<RowLoadCountingContext>(fixture.model.get());
    auto invoice = OVObject::createObjectForEntity(fixture.invoice.get());

    // Unattached: nothing to load from.
    invoice->valueDic();
    EXPECT_EQ(context->loads, 0);

    // Inserted: the row exists only in memory.
    context->insertObject(*invoice);
    // Insertion leaves the row valid. It is made invalid here to show that the inserted state
    // alone is enough to prevent a load.
    invoice->invalidateValueDic();
    invoice->valueDic();
    EXPECT_EQ(context->loads, 0);
    // Restores the valid row, so that the next step starts from the state in which a commit
    // normally finds it.
    invoice->setValid();

    // Stored and invalid: the primary key comes from the object id without a load ...
    invoice->transactionDidCommitOrFail();
    auto key = invoice->primaryKey();
    // The id has to exist before the row is invalidated, since the key is read from it afterwards.
    ASSERT_TRUE(invoice->objectID());
    invoice->invalidateValueDic();
    EXPECT_TRUE(isEqual(invoice->primaryKey(), key));
    EXPECT_EQ(context->loads, 0);

    // ... while any other read loads the row, once per read until a load marks it valid.
    invoice->valueDic();
    EXPECT_EQ(context->loads, 1);
    EXPECT_FALSE(invoice->isValidating());
    invoice->valueDicWithoutAwakeFromFetch();
    EXPECT_EQ(context->loads, 2);
    invoice->setValid();
    invoice->valueDic();
    EXPECT_EQ(context->loads, 2);
    // The invoice was inserted into this extra context, and the two hold each other until
    // shutdown. The fixture takes care of its own context alone.
    context->shutdown();
}

// Clearing the snapshot and ending the transaction both end the inserted state. Code that clears a
// snapshot therefore also turns the object into a stored one, whose invalid row is loaded on
// reading.
TEST(ObjectRowState, SnapshotHandlingClearsTheInsertedFlag)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    EXPECT_TRUE(invoice->isInsertedObject());
    invoice->clearSnapshotDic();
    EXPECT_FALSE(invoice->isInsertedObject());

    auto other = fixture.insert("Test_Invoice");
    other->transactionDidCommitOrFail();
    EXPECT_FALSE(other->isInsertedObject());
    EXPECT_FALSE(other->snapshotDic());
}

TEST(ObjectRowState, RevertSetsTheSnapshotValuesBack)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice", {{"number", text("A-1")}});
    // Without this the object would still count as inserted; as a stored one it takes a snapshot
    // at the next change.
    invoice->transactionDidCommitOrFail();

    invoice->takeValueForKey(text("A-2").get(), text("number").get());
    invoice->takeValueForKey(text("first note").get(), text("note").get());
    ASSERT_TRUE(invoice->snapshotDic());
    // The snapshot dates from before the first of the two changes: number "A-1", no note. Had the
    // second change renewed it, number would come back as "A-2".
    invoice->revertChangesUsingSnapshot();

    EXPECT_TRUE(isEqual(invoice->valueForKey(*text("number")), text("A-1")));
    // The note had no value when the snapshot was taken, so the revert has to clear it and not
    // just restore the values it finds.
    EXPECT_FALSE(invoice->valueForKey(*text("note")));
}

TEST(ObjectRowState, InvalidateDropsRelationshipValuesAndMarksTheRowInvalid)
{
    ObjectFixture fixture;
    auto customer = fixture.insert("Test_Customer", {{"name", text("Miller")}});
    auto invoice = fixture.insert("Test_Invoice", {{"customer", customer}});
    invoice->transactionDidCommitOrFail();
    // Makes sure there is a relationship value to drop; otherwise the invalid carrier below would
    // prove nothing.
    ASSERT_TRUE(invoice->valueForKey(*text("customer")));

    invoice->invalidate();
    EXPECT_FALSE(invoice->isValid());
    // The carrier itself stays in place after the invalidation and just loses its valid mark.
    auto* carrier = invoice->relationCarrierForKey(*text("customer"), false);
    ASSERT_TRUE(carrier);
    EXPECT_FALSE(carrier->isValid());
}

TEST(ObjectRowState, ReleasingTheContextDetachesTheObject)
{
    ObjectFixture fixture;
    auto customer = fixture.insert("Test_Customer");
    auto invoice = fixture.insert("Test_Invoice", {{"customer", customer}});
    ASSERT_TRUE(invoice->relationCarrierForKey(*text("customer"), false));

    invoice->releaseEditingContext();
    EXPECT_FALSE(invoice->editingContext());
    // Setting "customer" filled the foreign key through the join customerId to txobjectId.
    // Detaching cuts the tie to the context but leaves the row values readable.
    EXPECT_TRUE(invoice->rawValueDic().objectForKey("customerId"));
}

// Kind includes the parent entities, membership means the object's own entity. An unknown entity
// name is answered with no, not with an error.
TEST(ObjectEntities, KindAndMembershipByName)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    EXPECT_TRUE(invoice->isKindOfEntityNamed(*text("TXObject")));
    EXPECT_TRUE(invoice->isKindOfEntityNamed(*text("Test_Invoice")));
    EXPECT_FALSE(invoice->isMemberOfEntityNamed(*text("TXObject")));
    EXPECT_TRUE(invoice->isMemberOfEntityNamed(*text("Test_Invoice")));
    EXPECT_FALSE(invoice->isKindOfEntityNamed(*text("Test_Customer")));
    EXPECT_FALSE(invoice->isKindOfEntityNamed(*text("NoSuchEntity")));

    // An entry has the form entity::key and counts when the object is of that kind and the key is
    // the same. "creation" matches through the parent TXObject. "note" does not: the invoice has
    // such an attribute, but the entry names Test_Customer.
    auto list = Array::withObjects({text("Test_Customer::note"), text("TXObject::creation"), text("Test_Invoice::amount")});
    EXPECT_TRUE(invoice->keyInList(*text("creation"), list.get()));
    EXPECT_TRUE(invoice->keyInList(*text("amount"), list.get()));
    EXPECT_FALSE(invoice->keyInList(*text("note"), list.get()));
    EXPECT_FALSE(invoice->keyInList(*text("creation"), nullptr));
}

TEST(ObjectTransientValues, BoolFlagsAreStoredAsOneAndRemovedForNo)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    invoice->setIVarBOOL(true, *text("marked"));
    EXPECT_TRUE(invoice->iVarBOOLForKey(*text("marked")));
    EXPECT_TRUE(isEqual(invoice->iVarObjectForKey(*text("marked")), Number::numberWithInt(1)));

    // No is kept by removing the entry, not by storing 0, so a flag set to no and one that was not
    // set read alike.
    invoice->setIVarBOOL(false, *text("marked"));
    EXPECT_FALSE(invoice->iVarObjectForKey(*text("marked")));
    EXPECT_FALSE(invoice->iVarBOOLForKey(*text("marked")));

    invoice->setIVarObject(text("kept").get(), *text("other"));
    // Setting nil removes the entry in the same way.
    invoice->setIVarObject(nullptr, *text("other"));
    EXPECT_FALSE(invoice->iVarObjectForKey(*text("other")));
}

TEST(ObjectTypedAccessors, BoolForKeyByKindOfValue)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    struct Case {
        const char* name;
        Ref<Object> value;
        bool expected;
    };
    // Numbers count as true when they differ from zero, without being cut to an integer first, so
    // 0.001 is true. Texts and arrays go by their length: the text "0" and an array holding one 0
    // are both true. A date is true by being there.
    const Case cases[] = {
        {"nil", nullptr, false},
        {"zero", Number::numberWithInt(0), false},
        {"zero point zero", Number::numberWithDouble(0.0), false},
        {"small fraction", Number::numberWithDouble(0.001), true},
        {"negative", Number::numberWithInt(-1), true},
        {"empty text", text(""), false},
        {"text", text("0"), true},
        {"empty array", Array::array(), false},
        {"array", Array::withObjects({Number::numberWithInt(0)}), true},
        {"date", Date::date(), true},
    };
    for (const auto& testCase : cases) {
        // "flag" is no attribute of the entity, so this also shows that boolForKey reaches
        // transient values, which may be of differing classes.
        invoice->setIVarObject(testCase.value.get(), *text("flag"));
        EXPECT_EQ(invoice->boolForKey(*text("flag")), testCase.expected) << testCase.name;
    }
}

TEST(ObjectTypedAccessors, NumbersAndDates)
{
    ObjectFixture fixture;
    // The invoice's owner changes it whatever its privileges say.
    fixture.context->setCurrentUser(fixture.insertUser("OWNER").get());
    auto invoice = fixture.insert("Test_Invoice");
    invoice->takeValueForKey(Date::dateWithYear(2024, 3, 17, 23, 59, 0, nullptr).get(), text("creation").get());
    auto day = invoice->dateForKey(*text("creation"));
    ASSERT_TRUE(day);
    // dateForKey cuts off the time of day: 17 March 23:59 becomes 17 March 0:00, with no rounding
    // up to the next day.
    EXPECT_EQ(day->timeIntervalSince1970(), Date::dateWithYear(2024, 3, 17, 0, 0, 0, nullptr)->timeIntervalSince1970());
    EXPECT_FALSE(invoice->dateForKey(*text("note")));

    // The value is kept as 2.5 and converted on reading, so the integer accessor gives 2 and the
    // double accessor the full value. 2.5 and 1.25 have exact binary forms, which makes the
    // comparisons for equality sound.
    EXPECT_TRUE(invoice->setDouble(2.5, *text("privileges")));
    EXPECT_EQ(invoice->integerForKey(*text("privileges")), 2);
    EXPECT_EQ(invoice->doubleForKey(*text("privileges")), 2.5);
    EXPECT_TRUE(invoice->setFloat(1.25f, *text("privileges")));
    EXPECT_EQ(invoice->floatForKey(*text("privileges")), 1.25f);
    EXPECT_TRUE(invoice->setInteger(-3, *text("privileges")));
    EXPECT_EQ(invoice->integerForKey(*text("privileges")), -3);
    // A missing value reads as zero, so these accessors cannot tell nil from a stored 0.
    EXPECT_EQ(invoice->integerForKey(*text("note")), 0);
    EXPECT_EQ(invoice->doubleForKey(*text("note")), 0.0);
}

TEST(ObjectPrivileges, GrantAndWithdrawStartFromAllBits)
{
    ObjectFixture fixture;
    struct Case {
        const char* name;
        Ref<Object> start;
        bool grant;
        int32_t mask;
        int32_t expected;
    };
    // A missing value counts as 511, the nine lowest bits set. Granting 4 then changes nothing,
    // and withdrawing 1 gives 510. A stored 0 is taken as it is: granting 4 | 1 gives 5.
    // Withdrawing 2 from 7 leaves 5, and from 5, where the bit is not set, also 5; a toggle would
    // give 7.
    const Case cases[] = {
        {"grant without value", nullptr, true, 4, 511},
        {"grant on zero", Number::numberWithInt(0), true, 4 | 1, 5},
        {"withdraw without value", nullptr, false, 1, 510},
        {"withdraw", Number::numberWithInt(7), false, 2, 5},
        {"withdraw an unset bit", Number::numberWithInt(5), false, 2, 5},
    };
    // The invoices' owner changes them whatever their privileges say.
    fixture.context->setCurrentUser(fixture.insertUser("OWNER").get());
    for (const auto& testCase : cases) {
        auto invoice = fixture.insert("Test_Invoice");
        // Nil is set explicitly too, so the cases without value do not depend on what insertion
        // leaves in the column.
        invoice->takeValueForKey(testCase.start.get(), text("privileges").get());
        if (testCase.grant)
            invoice->grantPrivileges(testCase.mask);
        else
            invoice->withDrawPrivileges(testCase.mask);
        EXPECT_EQ(invoice->integerForKey(*text("privileges")), testCase.expected) << testCase.name;
    }
}

TEST(ObjectServices, WasCreatedVeryRecentlyWithinTwentyMinutes)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    struct Case {
        const char* name;
        Ref<Object> creation;
        bool expected;
    };
    // The limit is 1200 seconds; the cases lie at 1199 and 1260. An object without a creation date
    // counts as recent.
    const Case cases[] = {
        {"just now", Date::date(), true},
        {"a second short of twenty minutes", minutesAgo(20 - 1.0 / 60), true},
        {"twenty-one minutes", minutesAgo(21), false},
        {"no creation date", nullptr, true},
    };
    for (const auto& testCase : cases) {
        invoice->takeValueForKey(testCase.creation.get(), text("creation").get());
        EXPECT_EQ(invoice->wasCreatedVeryRecently(), testCase.expected) << testCase.name;
    }
}

TEST(ObjectServices, LastModificationFallsBackToCreation)
{
    ObjectFixture fixture;
    auto invoice = fixture.insert("Test_Invoice");
    auto creation = Date::dateWithYear(2024, 1, 2, 10, 0, 0, nullptr);
    invoice->takeValueForKey(creation.get(), text("creation").get());
    // No modification record exists yet, so the creation date answers.
    EXPECT_TRUE(isEqual(invoice->lastModification(), creation));

    // A remote change without a date is taken over. With a date it must be later than the local
    // one, 2 January 10:00: 3 January is accepted, 1 January is refused, and so is the equal date,
    // which brings nothing new.
    EXPECT_TRUE(invoice->shouldPopulateDataWithRemoteModification(nullptr));
    EXPECT_TRUE(invoice->shouldPopulateDataWithRemoteModification(Date::dateWithYear(2024, 1, 3, 0, 0, 0, nullptr).get()));
    EXPECT_FALSE(invoice->shouldPopulateDataWithRemoteModification(Date::dateWithYear(2024, 1, 1, 0, 0, 0, nullptr).get()));
    EXPECT_FALSE(invoice->shouldPopulateDataWithRemoteModification(creation.get()));

    // Modification records, in any order: the latest counts.
    for (int month : {2, 5, 3}) {
        // The latest month stands in the middle of the list, so taking the first or the last
        // record would fail.
        auto record = fixture.insert("TXObjectModification", {{"modification", Date::dateWithYear(2024, month, 1, 0, 0, 0, nullptr)}});
        invoice->addObjectToBothSidesOfRelationshipWithKey(record.get(), *text("objectModifications"), false, false);
    }
    EXPECT_EQ(as<Array>(invoice->valueForKey(*text("objectModifications")))->count(), 3u);
    EXPECT_TRUE(isEqual(invoice->lastModification(), Date::dateWithYear(2024, 5, 1, 0, 0, 0, nullptr)));
}

TEST(ObjectLifecycle, InsertionSetsCreationOwnerAndDefaultGroup)
{
    ObjectFixture fixture;
    auto sales = fixture.insert("TXGroup", {{"name", text("Sales")}});
    auto support = fixture.insert("TXGroup", {{"name", text("Support")}});
    auto archive = fixture.insert("TXGroup", {{"name", text("Archive")}});
    auto user = fixture.insertUser("ANNA", sales.get(), true);
    // The links in order are Sales (default), Support (default) and Archive (not default). The
    // first default would give Sales and the last link Archive, so Support is reached by neither
    // shortcut.
    fixture.insertGroupLink(*user, *support, true);
    fixture.insertGroupLink(*user, *archive, false);
    // The user is a stored row, so its links are read from the context.
    user->transactionDidCommitOrFail();
    fixture.context->setCurrentUser(user.get());

    // Taken before the insert as the lower bound for the creation date.
    auto before = Date::date();
    auto invoice = fixture.insert("Test_Invoice");
    auto creation = as<Date>(invoice->valueForKey(*text("creation")));
    ASSERT_TRUE(creation);
    EXPECT_GE(creation->timeIntervalSinceDate(*before), 0);
    // Compared by address: the owner has to be the very user object of the context, not another
    // one for the same row.
    EXPECT_EQ(invoice->valueForKey(*text("owner")).get(), user.get());
    // The last link whose "default" is set.
    EXPECT_EQ(invoice->valueForKey(*text("group")).get(), support.get());
    EXPECT_TRUE(invoice->isInsertedObject());
    EXPECT_TRUE(invoice->isValid());
    EXPECT_EQ(invoice->editingContext(), fixture.context.get());
    ASSERT_TRUE(fixture.invoiceLogic);
    EXPECT_EQ(fixture.invoiceLogic->calls.awakeFromInsertion, 1);

    // Rows outside the TXObject family get none of these values.
    EXPECT_FALSE(sales->valueForKey(*text("creation")));
}

TEST(ObjectLifecycle, InsertionWithoutDefaultGroupOrUserLeavesThemEmpty)
{
    ObjectFixture fixture;
    auto archive = fixture.insert("TXGroup", {{"name", text("Archive")}});
    // The user has a group, but its link is not marked as default, so the invoice gets an owner
    // and no group.
    auto user = fixture.insertUser("BEN", archive.get(), false);
    user->transactionDidCommitOrFail();
    fixture.context->setCurrentUser(user.get());
    auto invoice = fixture.insert("Test_Invoice");
    EXPECT_EQ(invoice->valueForKey(*text("owner")).get(), user.get());
    EXPECT_FALSE(invoice->valueForKey(*text("group")));

    fixture.context->setCurrentUser(nullptr);
    // Without a current user the owner stays empty, while the creation date, which needs no user,
    // is still set.
    auto anonymous = fixture.insert("Test_Customer");
    EXPECT_FALSE(anonymous->valueForKey(*text("owner")));
    EXPECT_TRUE(anonymous->valueForKey(*text("creation")));
}

TEST(ObjectLifecycle, AwakeFromFetchCallsCustomLogicUnlessInSnapshotMode)
{
    ObjectFixture fixture;
    ASSERT_TRUE(fixture.invoiceLogic);
    fixture.invoiceLogic->onAwakeFromFetch = [](OVObject& object) {
        object.takeValueForKey(text("set while awaking").get(), text("note").get());
    };
    auto invoice = OVObject::createObjectForEntity(fixture.invoice.get());
    // Imitates a fetched row: it has a key and "classId" but no "txclassId". The object is not
    // inserted, as a fetched one would not be.
    invoice->setValueDic(*Dictionary::withEntries({{text("txobjectId"), Number::numberWithInt(40)}, {text("classId"), Number::numberWithInt(5)}}));
    invoice->awakeFromFetchInEditingContextCall(*fixture.context);
    EXPECT_EQ(fixture.invoiceLogic->calls.awakeFromFetch, 1);
    EXPECT_EQ(invoice->editingContext(), fixture.context.get());
    // Rows written before "txclassId" existed get it from "classId".
    EXPECT_TRUE(isEqual(invoice->valueForKey(*text("txclassId")), Number::numberWithInt(5)));
    // Values set while awaking take no snapshot, and the next change after awaking does.
    EXPECT_TRUE(isEqual(invoice->valueForKey(*text("note")), text("set while awaking")));
    EXPECT_FALSE(invoice->snapshotDic());
    invoice->takeValueForKey(text("changed").get(), text("note").get());
    EXPECT_TRUE(invoice->snapshotDic());

    invoice->setSnapShotMode(true);
    // Awakes the same object a second time; the counter staying at 1 shows that the custom logic
    // was passed over.
    invoice->awakeFromFetchInEditingContextCall(*fixture.context);
    EXPECT_EQ(fixture.invoiceLogic->calls.awakeFromFetch, 1);
    // Awaking attached the object to the context without an insert, so the test detaches it
    // itself.
    invoice->releaseEditingContext();
}

TEST(ObjectServices, RefetchAndDetailValuesGoThroughTheContext)
{
    ObjectFixture fixture;
    auto customer = fixture.insert("Test_Customer", {{"name", text("Miller")}});
    auto first = fixture.insert("Test_Invoice", {{"number", text("A")}, {"customer", customer}});
    auto second = fixture.insert("Test_Invoice", {{"number", text("B")}, {"customer", customer}});
    // Has the number "A" too but no customer, so the filtered result below would hold two invoices
    // if the qualifier were applied to the whole table.
    fixture.insert("Test_Invoice", {{"number", text("A")}});

    int fetches = fixture.context->fetchCount;
    auto refetched = first->refetch();
    ASSERT_TRUE(refetched);
    EXPECT_EQ(fixture.context->fetchCount, fetches + 1);
    ASSERT_EQ(refetched->count(), 1u);
    // The fetch gives back the instance already in the context, not a second object for the same
    // row.
    EXPECT_EQ(refetched->firstObject(), first.get());

    auto all = customer->valuesForDetailKey(*text("invoices"), nullptr);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->count(), 2u);
    auto numberA = OVKeyValueQualifier::qualifierWithKey(*text("number"), Selector("isEqualTo:"), text("A"));
    auto onlyA = customer->valuesForDetailKey(*text("invoices"), numberA.get());
    ASSERT_TRUE(onlyA);
    ASSERT_EQ(onlyA->count(), 1u);
    EXPECT_EQ(onlyA->firstObject(), first.get());
    // An unknown relationship gives nil, which callers can tell from an empty array.
    EXPECT_FALSE(customer->valuesForDetailKey(*text("noSuchRelationship"), nullptr));
}

TEST(ObjectServices, XMLRepresentationEndsAtObjectsAlreadyWritten)
{
    ObjectFixture fixture;
    auto customer = fixture.insert("Test_Customer", {{"name", text("Miller")}});
    // A stored customer reads its invoices from the context, which leads back to the invoice.
    customer->transactionDidCommitOrFail();
    auto invoice = fixture.insert("Test_Invoice", {{"number", text("A-1")}, {"customer", customer}});
    auto invoiceKey = invoice->primaryKey()->description()->utf8();
    auto customerKey = customer->primaryKey()->description()->utf8();

    auto xml = invoice->xmlRepresentation()->utf8();
    // rfind with position 0 looks at the start of the text alone, so this checks that the output
    // begins with the invoice element.
    EXPECT_EQ(xml.rfind("<Test_Invoice id=\"" + invoiceKey + "\">\n", 0), 0u) << xml;
    EXPECT_NE(xml.find("<number>A-1</number>\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Test_Customer id=\"" + customerKey + "\">\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<name>Miller</name>\n"), std::string::npos) << xml;
    // The invoice met again inside the customer's invoices is only named.
    EXPECT_NE(xml.find("<Test_Invoice id=\"" + invoiceKey + "\"></Test_Invoice>"), std::string::npos) << xml;
    // The key appears as the id attribute of the element and is not repeated as a child element.
    EXPECT_EQ(xml.find("<id>"), std::string::npos) << xml;
    EXPECT_TRUE(xml.ends_with("</Test_Invoice>")) << xml;
}
