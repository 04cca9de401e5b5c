/*
 * Checks who may save or delete an invoice, and when a database row counts as changed by somebody
 * else. The validation tests use a context whose rights are plain flags: a test flips a flag or
 * loads rules into invoiceLogic, calls validateForSave, validateForDelete or shouldDelete, and
 * reads the refusal together with the call counters, which show how far the check got. The locking
 * tests do without those rights: they feed value pairs to the comparison itself, then compare a
 * whole snapshot with a dictionary that plays the row.
 */
#include "Entavo/tests/ObjectTestSupport.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/Objects/OVDeleteObjectRule.h"
#include "Entavo/Objects/OVSaveObjectRule.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

namespace {

// A context whose rights the test switches.
class RestrictedContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;
    bool isUpdateEnabled() const override { return updates; }
    bool isInsertEnabled() const override { return inserts; }
    bool isDeleteEnabled() const override { return deletes; }
    bool deleteAccessGranted(OVObject&, OVObject* user) override
    {
        // Keeps the user that was passed in, so a test can prove by identity on whose behalf the
        // object asked.
        askedUser = user;
        return deleteGranted;
    }

    // All rights start granted, so a test withdraws just the one it examines.
    bool updates = true;
    bool inserts = true;
    bool deletes = true;
    bool deleteGranted = true;
    // Not owned, and null until deleteAccessGranted has been called.
    OVObject* askedUser = nullptr;
};

// An ObjectFixture whose context is exchanged for one with switchable rights, and whose custom
// logic is reset at both ends of its life.
struct ValidationFixture : ObjectFixture {
    ValidationFixture()
    {
        // The base constructor has already made a context. It is shut down here because the
        // assignment below gives up the fixture's reference to it.
        context->shutdown();
        restricted = make<RestrictedContext>(model.get());
        context = restricted;
        // Tests compare the call counters with absolute numbers such as 0 and 1, so counting has
        // to begin anew.
        invoiceLogic->reset();
    }
    // Rules and refusals that a test loaded into the logic must not outlive its fixture.
    ~ValidationFixture() { invoiceLogic->reset(); }

    // An invoice that is saved already (no longer inserted).
    Ref<OVObject> savedInvoice()
    {
        // Tests expect a validateForSave count of exactly 1 after their own first call, so this
        // setup relies on saveChanges leaving that counter alone.
        auto invoice = insert("Test_Invoice", {{"number", text("R-1")}});
        context->saveChanges();
        invoice->clearSnapshotDic();
        return invoice;
    }

    // The same object as context, kept under its derived type so that the flags can be reached.
    Ref<RestrictedContext> restricted;
};

// An accepted save has no exception to dereference; the placeholder turns it into a readable
// mismatch.
std::string reasonOf(const std::shared_ptr<Exception>& refusal) { return refusal ? refusal->reason().utf8() : "(accepted)"; }

// Takes the wording from the error table, so the tests depend on the message code and not on its
// text. The result is dereferenced, so the code must have a message.
std::string entavoMessage(int code) { return SRErrorManager::messageForErrorCode(code, *text("Entavo"))->utf8(); }

} // namespace

TEST(ObjectValidation, SaveIsRefusedOnlyWhenUpdatesAndInsertsAreBothDisabled)
{
    struct Case {
        bool updates;
        bool inserts;
        // True where the context's rights alone refuse, which leaves the counter of the custom
        // logic at 0.
        bool refusedBeforeCustomLogic;
    };
    // The invoice is already saved, yet {false, true} is accepted too: one of the two rights is
    // enough, whichever it is.
    const Case cases[] {{true, true, false}, {false, true, false}, {true, false, false}, {false, false, true}};
    for (const auto& test : cases) {
        ValidationFixture fixture;
        auto invoice = fixture.savedInvoice();
        // Rights are withdrawn after the invoice was saved, so the setup itself runs with all of
        // them.
        fixture.restricted->updates = test.updates;
        fixture.restricted->inserts = test.inserts;
        auto refusal = invoice->validateForSave();
        SCOPED_TRACE(testing::Message() << "updates " << test.updates << " inserts " << test.inserts);
        if (test.refusedBeforeCustomLogic) {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->name(), "InternalInconsistencyException");
            EXPECT_EQ(refusal->reason().utf8(), entavoMessage(18));
            EXPECT_EQ(fixture.invoiceLogic->calls.validateForSave, 0);
        } else {
            EXPECT_FALSE(refusal) << reasonOf(refusal);
            EXPECT_EQ(fixture.invoiceLogic->calls.validateForSave, 1);
        }
    }
}

TEST(ObjectValidation, CustomLogicRefusalComesBeforeTheRulesAndIsSkippedWhilePopulatingRealObjects)
{
    ValidationFixture fixture;
    auto invoice = fixture.savedInvoice();
    fixture.invoiceLogic->saveRefusal = std::make_shared<InternalInconsistencyException>("no customer");
    // A rule without attributes decides for any object, here with a refusal. Rule and custom logic
    // now both object, and the reason returned shows which was asked first.
    fixture.invoiceLogic->saveRules = Array::withObjects({OVSaveObjectRule::ruleWithIsNotSet(nullptr, nullptr, false)});
    EXPECT_EQ(reasonOf(invoice->validateForSave()), "no customer");

    fixture.context->setPopulatingChangesToRealObject(true);
    auto refusal = invoice->validateForSave();
    fixture.context->setPopulatingChangesToRealObject(false);
    EXPECT_EQ(fixture.invoiceLogic->calls.validateForSave, 1) << "not asked while populating";
    // Message 31 is a template that takes the object, whereas message 18 is compared as it stands.
    EXPECT_EQ(reasonOf(refusal), String::format(entavoMessage(31), invoice.get())->utf8()) << "the rules still run";
}

TEST(ObjectValidation, TheFirstDecidingRuleEndsTheWalk)
{
    ValidationFixture fixture;
    auto invoice = fixture.savedInvoice();
    // Decides (note is unset) and allows: nothing after it counts.
    auto allowsWithoutNote = OVSaveObjectRule::ruleWithIsNotSet(Array::withObjects({text("note")}).get(), nullptr, true);
    // Would refuse every invoice if reached, so acceptance proves that the walk stopped at the
    // rule before it.
    auto forbidsAlways = OVSaveObjectRule::ruleWithIsNotSet(nullptr, nullptr, false);
    fixture.invoiceLogic->saveRules = Array::withObjects({allowsWithoutNote, forbidsAlways});
    EXPECT_FALSE(invoice->validateForSave());

    // With note set, the first rule has no opinion and the walk goes on to the refusing one.
    invoice->takeValueForKey(text("checked").get(), text("note").get());
    auto refusal = invoice->validateForSave();
    ASSERT_TRUE(refusal) << "the first rule no longer decides";
    EXPECT_EQ(refusal->name(), "InternalInconsistencyException");
}

TEST(ObjectValidation, DeleteRefusalSparesInsertedObjects)
{
    ValidationFixture fixture;
    auto saved = fixture.savedInvoice();
    auto inserted = fixture.insert("Test_Invoice");
    fixture.restricted->deletes = false;

    // The missing right is reported before the custom logic is asked, hence the count of 0. The
    // inserted invoice passes that check and raises the count to 1.
    EXPECT_EQ(reasonOf(saved->validateForDelete()), entavoMessage(17));
    EXPECT_EQ(fixture.invoiceLogic->calls.validateForDelete, 0);
    EXPECT_FALSE(inserted->validateForDelete());
    EXPECT_EQ(fixture.invoiceLogic->calls.validateForDelete, 1);

    fixture.restricted->deletes = true;
    // With the right restored, the refusal can come from the rule, whose message 28 is filled with
    // the object.
    fixture.invoiceLogic->deleteRules = Array::withObjects({OVDeleteObjectRule::ruleWithIsNotSet(nullptr, nullptr, false)});
    EXPECT_EQ(reasonOf(saved->validateForDelete()), String::format(entavoMessage(28), saved.get())->utf8());
}

TEST(ObjectValidation, ShouldDeleteAsksTheContextForTheCurrentUser)
{
    ValidationFixture fixture;
    auto user = fixture.insertUser("MILLER");
    fixture.restricted->setCurrentUser(user.get());
    auto saved = fixture.savedInvoice();
    auto inserted = fixture.insert("Test_Invoice");
    // Made from the entity alone and not inserted into the context by this test.
    auto detached = OVObject::createObjectForEntity(fixture.invoice.get());

    // The general right to delete stays on, so the refusal for the saved invoice must come from
    // deleteAccessGranted. Inserted and detached objects may still go.
    fixture.restricted->deleteGranted = false;
    EXPECT_FALSE(saved->shouldDelete());
    EXPECT_EQ(fixture.restricted->askedUser, user.get());
    EXPECT_TRUE(inserted->shouldDelete());
    EXPECT_TRUE(detached->shouldDelete());

    fixture.restricted->deleteGranted = true;
    EXPECT_TRUE(saved->shouldDelete());
    // The opposite case: access is granted but the general right is off. Either one blocks a saved
    // object.
    fixture.restricted->deletes = false;
    EXPECT_FALSE(saved->shouldDelete());
}

TEST(ObjectLockingComparison, SnapshotAgainstDatabaseValues)
{
    auto money = storedAttribute("amount", "DECIMAL", "NSDecimalNumber");
    money->setScale(2);
    auto decimal = [](const char* value) -> Ref<Object> { return DecimalNumber::decimalNumberWithString(*text(value)); };
    auto integer = [](long long value) -> Ref<Object> { return Number::numberWithLongLong(value); };
    auto real = [](double value) -> Ref<Object> { return Number::numberWithDouble(value); };
    auto at = [](double seconds) -> Ref<Object> { return Date::dateWithTimeIntervalSince1970(seconds); };
    struct Case {
        const char* name;
        Ref<Object> snapshot;
        Ref<Object> database;
        // Supplies the scale for decimals; null compares the values without one.
        const OVAttribute* attribute;
        bool identical;
    };
    // Small float noise is ignored: 2.5 and 2.50001 match, 2.5 and 2.6 do not, in either order.
    // Nil and the null marker count as the same unset value. Dates are compared by whole seconds
    // and not by distance: 1000.2 and 1000.9 both fall in second 1000 and match although 0.7
    // apart, while 1000.9 and 1001.0 differ although just 0.1 apart.
    const Case cases[] {
        {"10 vs 10.0", integer(10), real(10.0), nullptr, true},
        {"2.5 vs 2.50001", real(2.5), real(2.50001), nullptr, true},
        {"2.5 vs 2.6", real(2.5), real(2.6), nullptr, false},
        {"2.6 vs 2.5", real(2.6), real(2.5), nullptr, false},
        {"-2.5 vs -2.9", real(-2.5), real(-2.9), nullptr, false},
        {"-2.5 vs -2.5", real(-2.5), real(-2.5), nullptr, true},
        {"large integers beyond 32 bits", integer(5000000000LL), integer(5000000001LL), nullptr, false},
        {"100000.00 vs 100000.50", decimal("100000.00"), decimal("100000.50"), money.get(), false},
        {"100000.00 vs 100000", decimal("100000.00"), integer(100000), money.get(), true},
        {"money read as double", decimal("19.99"), real(19.99), money.get(), true},
        {"money one cent apart", decimal("19.99"), real(20.00), money.get(), false},
        {"decimals without attribute", decimal("0.10"), decimal("0.1"), nullptr, true},
        {"cleared value", text("Miller"), nullptr, nullptr, false},
        {"cleared to the null marker", integer(3), Ref<Object>(Null::null()), nullptr, false},
        {"set where nothing was", nullptr, text("Miller"), nullptr, false},
        {"both unset", Ref<Object>(Null::null()), nullptr, nullptr, true},
        {"texts", text("Miller"), text("Miller"), nullptr, true},
        {"dates within one second", at(1000.2), at(1000.9), nullptr, true},
        {"dates a second apart", at(1000.9), at(1001.0), nullptr, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(OVObject::leftValueIdenticaltoRightValue(test.snapshot.get(), test.database.get(), test.attribute), test.identical)
            << test.name;
}

TEST(ObjectLockingComparison, TheFirstChangedSnapshotKeyCausesTheFailure)
{
    ObjectFixture fixture;
    fixture.invoice->addOptimisticLockingBlackListAttribute(*text("note"));
    auto invoice = fixture.insert("Test_Invoice", {{"number", text("R-1")}, {"note", text("draft")}});
    invoice->setPrimaryKey(Number::numberWithInt(7).get());
    // The session ident shows up at the start of the failure message checked below.
    fixture.context->setSessionIdent(text("S1").get());
    fixture.context->saveChanges();
    invoice->clearSnapshotDic();
    // The old snapshot was cleared, so this change has to produce the one that the comparison
    // needs.
    invoice->takeValueForKey(DecimalNumber::decimalNumberWithString(*text("12.50")).get(), text("amount").get());
    ASSERT_TRUE(invoice->snapshotDic());

    // Copied from the snapshot entry by entry, the row looks untouched by others. The invoice's
    // own new amount must not count as a conflict.
    auto database = MutableDictionary::dictionary();
    auto snapshot = invoice->snapshotDic();
    for (const auto& [key, value] : snapshot->entries())
        database->setObjectForKey(value.get(), *key);
    Ref<String> message;
    EXPECT_FALSE(invoice->causesLockingFailureWithMessage(&message, database.get()));
    EXPECT_FALSE(message);

    database->setObjectForKey(text("final").get(), "note");
    EXPECT_FALSE(invoice->causesLockingFailureWithMessage(&message, database.get())) << "the note is black-listed";

    // The note still differs as well, so the message must name number and pass over the
    // black-listed key.
    database->setObjectForKey(Null::null(), "number");
    EXPECT_TRUE(invoice->causesLockingFailureWithMessage(&message, database.get())) << "another client cleared the number";
    ASSERT_TRUE(message);
    EXPECT_EQ(message->utf8(), "Session: S1 Object: " + descriptionOf(invoice.get())->utf8()
            + " propertyName number snapValue R-1 databaseValue <null> identical 0")
        << message->utf8();
    EXPECT_FALSE(invoice->causesLockingFailureWithMessage(&message, nullptr)) << "nothing read, nothing to compare";
}
