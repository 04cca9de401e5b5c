/*
 * Drives property changes on a test invoice and checks what becomes of them. A normal change made
 * with takeValueForKey must pass access level, ownership, change rules and the custom logic of the
 * invoice, while forceValue goes past these checks. An accepted change is then stored, recorded
 * for snapshot and undo, and announced to observers, and relationship changes also carry the
 * foreign key and the inverse list along. The tests script the custom logic through the object
 * fixture and read its call counters afterwards. Error messages, user defaults and the raising
 * mode are shared by the whole process, so tests that touch them put them back.
 */
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Undo/SRUndoManager.h"
#include "Baserik/Undo/SRUndoOperation.h"
#include "Entavo/Identities/OVPropertyID.h"
#include "Entavo/MetaModel/TXPropertyDescription.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/tests/ObjectTestSupport.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Null.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A null text counts as not containing the part, so a check that expects no message also passes
// when no error text exists.
bool contains(const String* text, const char* part)
{
    return text && text->utf8().find(part) != std::string::npos;
}

// A null description becomes the word nil, so a failed comparison prints something readable and no
// null is dereferenced.
std::string descriptionUTF8(const Object* value)
{
    auto description = descriptionOf(value);
    return description ? description->utf8() : "nil";
}

// The invoice's meta class, with code that checks proposed values and the property "note".
class CheckingClassRow : public TestClassRow {
    OBJECT_CLASS(CheckingClassRow)
public:
    CheckingClassRow() : TestClassRow(true, "Test_Invoice") {}
    // The text is merely handed out here; no test runs it.
    Ref<String> shouldChangePropertyToValueCode() const { return text("return [self checkValue];"); }
    // The result is a bare pointer into noteRow_, so it is usable only while this class row lives.
    // Names other than "note" get null.
    TXPropertyDescription* propertyNamed(const String& name) const override
    {
        return name.isEqualToString(text("note").get()) ? noteRow_.get() : nullptr;
    }

private:
    // A plain column property: it has a column name, but no attribute names and no to-many flag.
    class NoteRow : public Object, public TXPropertyDescription {
    public:
        Ref<String> name() const override { return text("note"); }
        Ref<String> columnName() const override { return text("NOTE"); }
        Ref<String> attributeName() const override { return nullptr; }
        Ref<String> backToAttributeName() const override { return nullptr; }
        bool isOneToManyRelationship() const override { return false; }
    };
    Ref<NoteRow> noteRow_ = make<NoteRow>();
};

// Registers the method under its key name, so the code text can also be read by key and not just
// through the C++ type.
DEFINE_CLASS(CheckingClassRow, Object,
    c.keyAccessor("shouldChangePropertyToValueCode", &CheckingClassRow::shouldChangePropertyToValueCode););

// Lists, for every change of "note", the dependency records the test sets.
class DependencyContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;
    // Null means no dependents, which is the answer for other properties and also for "note" until
    // a test fills the list.
    Ref<Array> invalidationDependenciesForObject(OVObject&, const String& property) override
    {
        return property.isEqualToString(text("note").get()) ? dependencies : nullptr;
    }
    Ref<Array> dependencies;
};

// Gives each test a fresh invoice whose note is "first", with a recorder attached and the logic
// counters at zero.
class ObjectChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With raising off, a refused change returns false and leaves its message in the error
        // manager, where the tests read it.
        SRErrorManager::setRaiseImmediately(false);
        invoice = f.insert("Test_Invoice", {{"note", text("first")}});
        // Observing starts after the insert, so setting the initial note does not show up among
        // the recorded notifications.
        recorder.observe(*invoice);
        // The reset comes last because inserting may already have called the logic, and the tests
        // count calls from zero.
        f.invoiceLogic->reset();
    }

    void TearDown() override
    {
        // The mode is static, so without this later tests in the same process would run with
        // raising switched off.
        SRErrorManager::setRaiseImmediately(true);
    }

    // The object as it is after a commit: changes now take a snapshot.
    void commit() { invoice->transactionDidCommitOrFail(); }

    // Signing in by name alone also clears the user object of an earlier sign-in, so the name is
    // then all the checks have to go by.
    void signInAs(const char* userName, OVObject* user = nullptr)
    {
        f.context->setCurrentUserName(text(userName).get());
        f.context->setCurrentUser(user);
    }

    std::string note() { return descriptionUTF8(invoice->valueForKey(*text("note")).get()); }

    // Declared first and therefore destroyed last, so the invoice and the recorder are released
    // while the fixture still exists.
    ObjectFixture f;
    Ref<OVObject> invoice;
    ChangeRecorder recorder;
};

TEST_F(ObjectChangeTest, SettingTheSameValueAnswersYesAndDoesNothingElse)
{
    commit();
    EXPECT_TRUE(invoice->takeValueForKey(text("first").get(), text("note").get()));
    // The number was never set, so null meets null and counts as the same value.
    EXPECT_TRUE(invoice->takeValueForKey(nullptr, text("number").get()));
    EXPECT_TRUE(recorder.changeNotifications.empty());
    EXPECT_EQ(f.invoiceLogic->calls.shouldChangeProperty, 0);
    // The commit has armed the snapshot, yet none is taken, because nothing really changed.
    EXPECT_EQ(invoice->snapshotDic(), nullptr);
}

TEST_F(ObjectChangeTest, ForcedSetSkipsTheChecksButSnapshotsRecordsUndoAndNotifies)
{
    f.context->setUndoManager(make<SRUndoManager>().get());
    f.invoiceLogic->refusedKeys = {"note"};
    commit();

    // The normal setter comes first to prove that the refusal is in force; otherwise the forced
    // set below would show nothing.
    EXPECT_FALSE(invoice->takeValueForKey(text("second").get(), text("note").get()));
    EXPECT_EQ(note(), "first");
    EXPECT_FALSE(f.context->undoManager()->canUndo());

    // The refused attempt has already counted as a call, so the counters start again before the
    // forced set is measured.
    f.invoiceLogic->calls = {};
    EXPECT_TRUE(invoice->forceValue(text("second").get(), text("note").get()));
    EXPECT_EQ(note(), "second");
    EXPECT_EQ(f.invoiceLogic->calls.shouldChangeProperty, 0);
    EXPECT_EQ(f.invoiceLogic->calls.shouldChangePropertyToValue, 0);
    ASSERT_NE(invoice->snapshotDic(), nullptr);
    EXPECT_EQ(descriptionUTF8(invoice->snapshotDic()->objectForKey("note")), "first");
    EXPECT_TRUE(f.context->undoManager()->canUndo());
    EXPECT_EQ(recorder.changeNotifications, std::vector<std::string>({"note"}));
    // Skipping the checks does not skip the follow-up: the custom logic still hears about the
    // change.
    EXPECT_EQ(f.invoiceLogic->changedKeys, std::vector<std::string>({"note"}));
}

TEST_F(ObjectChangeTest, WithoutUpdateRightOnlyOwnerIdAndKeysAllowedByARuleChange)
{
    auto noteRule = [](bool changeAllowed) {
        return Array::withObjects({OVChangePropertyRule::ruleWithPropertyName(text("note").get(), nullptr, nullptr, changeAllowed)});
    };
    struct Case {
        const char* key;
        Ref<Object> value;
        Ref<Array> rules;
        bool expected;
    };
    // The rows share one invoice and depend on their order. Row two is refused, so the note is
    // still "first" when row three sets "second". Row four must propose a new text, "third",
    // because "second" would now be the same value and be answered with yes before any rule is
    // asked. The last row shows that a rule for "note" does not open "number".
    const Case cases[] = {
        {"ownerId", Number::numberWithInt(7), nullptr, true},
        {"note", text("second"), nullptr, false},
        {"note", text("second"), noteRule(true), true},
        // A rule that decides with a refusal text does not let the change through here.
        {"note", text("third"), noteRule(false), false},
        {"number", text("A-1"), noteRule(true), false},
    };
    // Level 0 takes away the update right, so what passes below passes by exception.
    f.context->setAccesslevel(0);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        f.invoiceLogic->changeRules = testCase.rules;
        const auto& value = testCase.value;
        EXPECT_EQ(invoice->takeValueForKey(value.get(), text(testCase.key).get()), testCase.expected);
        // The answer and the stored value must agree: an accepted value can be read back, a
        // refused one cannot.
        EXPECT_EQ(::isEqual(invoice->valueForKey(*text(testCase.key)).get(), value.get()), testCase.expected);
    }
}

TEST_F(ObjectChangeTest, OwnershipKeysChangeOnlyForTheOwnerOrASuperUser)
{
    auto owner = f.insertUser("OWNER");
    auto clerk = f.insertUser("CLERK");
    auto group = f.insert("TXGroup", {{"name", text("Sales")}});
    // Forced, because "owner" is itself an ownership key and a normal set would depend on who is
    // signed in.
    ASSERT_TRUE(invoice->forceValue(owner.get(), text("owner").get()));

    struct Case {
        const char* userName;
        OVObject* user;
        bool expected;
    };
    // The third row signs in as root with the clerk's user object and still passes, so there the
    // name decides. The fourth has no user object at all. The second passes because its user
    // object is the invoice's owner.
    const Case cases[] = {
        {"clerk", clerk.get(), false},
        {"owner", owner.get(), true},
        {"root", clerk.get(), true},
        {"sysadmin", nullptr, true},
    };
    for (const auto& testCase : cases) {
        signInAs(testCase.userName, testCase.user);
        for (const char* key : {"owner", "ownerId", "group", "privileges", "filePrivileges", "folderPrivileges"}) {
            SCOPED_TRACE(std::string(testCase.userName) + " " + key);
            EXPECT_EQ(invoice->shouldChangeProperty(*text(key)), testCase.expected);
        }
        // An ordinary key stays open to all four users, the clerk included.
        EXPECT_TRUE(invoice->shouldChangeProperty(*text("note")));
    }

    signInAs("CLERK", clerk.get());
    EXPECT_FALSE(invoice->takeValueForKey(group.get(), text("group").get()));
    EXPECT_EQ(invoice->valueForKey(*text("group")), nullptr);
}

TEST_F(ObjectChangeTest, ChangeRuleRefusesWithItsMessageUnlessTheUserMayOverride)
{
    f.invoiceLogic->changeRules = Array::withObjects(
        {OVChangePropertyRule::ruleWithPropertyName(text("note").get(), nullptr, nullptr, false)});
    // Stored in capitals while the case below signs in as "helpdesk", so the match has to ignore
    // case.
    UserDefaults::standardUserDefaults().setObjectForKey(text("HELPDESK").get(), *text("OVBackDoorUserName"));

    struct Case {
        const char* userName;
        bool expected;
    };
    // The manager is refused here although the same name may override a refusal by the custom
    // logic in the next test: a change rule needs a stronger user.
    const Case cases[] = {{"clerk", false}, {"manager", false}, {"root", true}, {"helpdesk", true}, {"sysadmin", true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.userName);
        SRErrorManager::clear();
        recorder.logLines.clear();
        // Puts the note back, since after an overriding user it is "second". Proposing "second"
        // again would then be no change, so the rule would not be asked and no message would
        // appear.
        invoice->setValueForKey(text("first").get(), *text("note"));
        signInAs(testCase.userName);

        EXPECT_EQ(invoice->takeValueForKey(text("second").get(), text("note").get()), testCase.expected);
        EXPECT_EQ(note(), testCase.expected ? "second" : "first");
        auto messages = SRErrorManager::errorMessage();
        // The rule's message is left in both outcomes; an override adds the back door line and a
        // log entry to it.
        EXPECT_TRUE(contains(messages.get(), "Test_Invoice::note")) << descriptionUTF8(messages.get());
        EXPECT_EQ(contains(messages.get(), "We change the value anyway (back door)!!"), testCase.expected);
        EXPECT_EQ(recorder.loggedLineContaining("against the rule"), testCase.expected);
    }
    // The standard defaults outlive the test, so a leftover name would keep its override rights in
    // later ones.
    UserDefaults::standardUserDefaults().removeObjectForKey(*text("OVBackDoorUserName"));

    // The first deciding rule answers: one allowing the change lets it through without a message.
    f.invoiceLogic->changeRules = Array::withObjects({
        OVChangePropertyRule::ruleWithPropertyName(text("note").get(), nullptr, nullptr, true),
        OVChangePropertyRule::ruleWithPropertyName(text("note").get(), nullptr, nullptr, false),
    });
    // Messages of the loop must go first, or the check for no message below would fail on old
    // text.
    SRErrorManager::clear();
    signInAs("clerk");
    EXPECT_TRUE(invoice->takeValueForKey(text("third").get(), text("note").get()));
    EXPECT_EQ(note(), "third");
    EXPECT_FALSE(SRErrorManager::hasMessage());
}

TEST_F(ObjectChangeTest, CustomLogicRefusalIsOverriddenOnlyForPowerUsers)
{
    f.invoiceLogic->refusedKeys = {"note"};
    struct Case {
        const char* userName;
        bool expected;
    };
    // Support is refused and the manager passes, which marks where the right to override custom
    // logic begins.
    const Case cases[] = {{"clerk", false}, {"support", false}, {"manager", true}, {"admin", true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.userName);
        SRErrorManager::clear();
        invoice->setValueForKey(text("first").get(), *text("note"));
        signInAs(testCase.userName);

        EXPECT_EQ(invoice->takeValueForKey(text("second").get(), text("note").get()), testCase.expected);
        EXPECT_EQ(note(), testCase.expected ? "second" : "first");
        auto messages = SRErrorManager::errorMessage();
        // Here the text appears just for those who override; a plain refusal does not leave it,
        // unlike the refusal by a change rule.
        EXPECT_EQ(contains(messages.get(), "shouldChangeProperty note returned NO"), testCase.expected);
        EXPECT_EQ(contains(messages.get(), "We change the value anyway (back door)!!"), testCase.expected);
    }
    SRErrorManager::clear();
}

TEST_F(ObjectChangeTest, RefusedProposedValueLeavesNoAssumptionBehind)
{
    // Refuses the proposed value, not the property as such, so the refusal comes at the later of
    // the two questions to the logic.
    f.invoiceLogic->refusedValueKeys = {"note"};
    EXPECT_FALSE(invoice->takeValueForKey(text("second").get(), text("note").get()));
    EXPECT_EQ(note(), "first");
    // Asking must not store anything: "third" is proposed and the note is still "first"
    // afterwards.
    EXPECT_FALSE(invoice->shouldChangePropertyToValue(*text("note"), text("third").get()));
    EXPECT_EQ(note(), "first");
    // The same holds when the answer is yes: the number is approved but stays null until someone
    // sets it.
    EXPECT_TRUE(invoice->shouldChangePropertyToValue(*text("number"), text("7").get()));
    EXPECT_EQ(invoice->valueForKey(*text("number")), nullptr);
}

TEST_F(ObjectChangeTest, ToOneValueOfTheWrongEntityRaises)
{
    auto user = f.insertUser("CLERK");
    // A user offered where a customer belongs is treated as a programming error and raises,
    // instead of being answered with false like a refused change.
    EXPECT_THROW(invoice->takeValueForKey(user.get(), text("customer").get()), InternalInconsistencyException);
    EXPECT_EQ(invoice->valueForKey(*text("customer")), nullptr);
}

TEST_F(ObjectChangeTest, UndoRestoresTheOldValues)
{
    auto customer = f.insert("Test_Customer", {{"name", text("Miller")}});
    auto undoManager = make<SRUndoManager>();
    f.context->setUndoManager(undoManager.get());
    // The bracket joins the three changes into one group, so the single undo below takes all of
    // them back.
    undoManager->beginEditing();
    invoice->takeValueForKey(text("second").get(), text("note").get());
    invoice->takeValueForKey(text("A-1").get(), text("number").get());
    invoice->takeValueForKey(customer.get(), text("customer").get());
    undoManager->endEditing();
    // Makes sure the customer was really set, since a null after the undo would otherwise prove
    // nothing.
    ASSERT_EQ(invoice->valueForKey(*text("customer")), customer);

    ASSERT_TRUE(undoManager->beginUndoing());
    undoManager->undo();
    undoManager->endUndoing();

    EXPECT_EQ(note(), "first");
    EXPECT_EQ(invoice->valueForKey(*text("number")), nullptr);
    EXPECT_EQ(invoice->valueForKey(*text("customer")), nullptr);
    // The foreign key was changed along with the customer and has to return with it, or the two
    // would contradict each other.
    EXPECT_EQ(invoice->valueForKey(*text("customerId")), nullptr);
    // The undo is recorded in its turn, so the changes can be applied again.
    EXPECT_TRUE(undoManager->canRedo());
}

TEST_F(ObjectChangeTest, EveryChangeIsAnnouncedWithItsPropertyName)
{
    invoice->takeValueForKey(text("second").get(), text("note").get());
    invoice->setValueForKey(text("A-1").get(), *text("number"));
    // Neither this bookkeeping key nor a null name may reach the observers, so the list below
    // still ends with "number".
    invoice->didChangeProperty(text("objectModifications").get());
    invoice->didChangeProperty(nullptr);
    EXPECT_EQ(recorder.changeNotifications, std::vector<std::string>({"note", "number"}));
    // The raw setter changes without running the custom logic's cascade.
    EXPECT_EQ(f.invoiceLogic->changedKeys, std::vector<std::string>({"note"}));
}

TEST_F(ObjectChangeTest, RawSetterRestoresTheSuppressionWhenAnExceptionPasses)
{
    // The exception starts inside the notification, that is in the middle of setValueForKey, which
    // has to restore the flag on its way out.
    ObserverToken thrower = NotificationCenter::defaultCenter().observe(
        &OVObjectDidChangeNotification, invoice.get(), [](Notification&) { throw GenericException("observer failed"); });
    EXPECT_THROW(invoice->setValueForKey(text("second").get(), *text("note")), GenericException);
    // Detaches the throwing observer before the flag is read.
    thrower.reset();
    EXPECT_FALSE(OVEditingContext::suppressDirectUpdateActivity());
}

TEST_F(ObjectChangeTest, SnapshotIsTakenAtTheFirstChangeAfterACommitOnly)
{
    // The freshly inserted invoice has no committed state to keep, so no snapshot or an empty one
    // are both accepted.
    invoice->takeValueForKey(text("second").get(), text("note").get());
    EXPECT_TRUE(invoice->snapshotDic() == nullptr || invoice->snapshotDic()->isEmpty());

    commit();
    invoice->takeValueForKey(text("third").get(), text("note").get());
    invoice->takeValueForKey(text("fourth").get(), text("note").get());
    ASSERT_NE(invoice->snapshotDic(), nullptr);
    // The snapshot holds the value at the commit. "third" was set first and "fourth" after it, but
    // neither replaced the "second" kept at the first change.
    EXPECT_EQ(descriptionUTF8(invoice->snapshotDic()->objectForKey("note")), "second");
    // A property without a value is kept as a Null object, which differs from "total", for which
    // the snapshot has no entry at all.
    EXPECT_TRUE(Null::isNull(invoice->snapshotDic()->objectForKey("number")));
    EXPECT_EQ(invoice->snapshotDic()->objectForKey("total"), nullptr);
}

TEST_F(ObjectChangeTest, ToOneRelationshipKeepsTheInverseListOnlyWhenItWasFetched)
{
    for (bool inverseFetched : {false, true}) {
        SCOPED_TRACE(inverseFetched);
        auto customer = f.insert("Test_Customer", {{"name", text("Miller")}});
        // A second invoice gives the customer's list a member that must survive when the tested
        // invoice joins it.
        auto other = f.insert("Test_Invoice", {{"customer", customer}});
        customer->transactionDidCommitOrFail();
        other->transactionDidCommitOrFail();
        // Reading the list is what fetches it; without this line the relationship stays unfired
        // for the whole round.
        if (inverseFetched)
            customer->valueForKey(*text("invoices"));
        ASSERT_EQ(customer->isRelationshipFired(*text("invoices")), inverseFetched);

        EXPECT_TRUE(invoice->takeValueForKey(customer.get(), text("customer").get()));
        EXPECT_EQ(invoice->valueForKey(*text("customer")), customer);
        EXPECT_TRUE(::isEqual(invoice->valueForKey(*text("customerId")), customer->primaryKey()));
        // Setting the customer must not fetch the list as a side effect, so the state is the same
        // as before.
        EXPECT_EQ(customer->isRelationshipFired(*text("invoices")), inverseFetched);
        if (inverseFetched) {
            auto members = as<Array>(customer->valueForKey(*text("invoices")));
            ASSERT_NE(members, nullptr);
            // Two means the other invoice and the tested one, each entered once.
            EXPECT_EQ(members->count(), 2u);
            EXPECT_TRUE(members->containsObject(invoice.get()));
            EXPECT_TRUE(members->containsObject(other.get()));
        }
        // Besides testing the detachment, this leaves the invoice without a customer for the next
        // round.
        invoice->takeValueForKey(nullptr, text("customer").get());
        EXPECT_EQ(invoice->valueForKey(*text("customerId")), nullptr);
        if (inverseFetched) {
            EXPECT_FALSE(as<Array>(customer->valueForKey(*text("invoices")))->containsObject(invoice.get()));
        }
    }
}

TEST_F(ObjectChangeTest, AddingToAToManyListSetsTheMembersInverseAndRemovingDetachesIt)
{
    auto customer = f.insert("Test_Customer", {{"name", text("Miller")}});
    auto previous = f.insert("Test_Customer", {{"name", text("Smith")}});
    customer->transactionDidCommitOrFail();
    previous->transactionDidCommitOrFail();
    // The invoice starts out with another customer, so the add below has to move it and not merely
    // attach it.
    invoice->takeValueForKey(previous.get(), text("customer").get());
    // Reading the list here also fetches it, so the later check looks at a list that had to be
    // updated.
    ASSERT_TRUE(as<Array>(previous->valueForKey(*text("invoices")))->containsObject(invoice.get()));

    EXPECT_TRUE(customer->addObjectToBothSidesOfRelationshipWithKey(invoice.get(), *text("invoices"), false, false));
    EXPECT_EQ(invoice->valueForKey(*text("customer")), customer);
    EXPECT_TRUE(::isEqual(invoice->valueForKey(*text("customerId")), customer->primaryKey()));
    EXPECT_FALSE(as<Array>(previous->valueForKey(*text("invoices")))->containsObject(invoice.get()));
    EXPECT_TRUE(as<Array>(customer->valueForKey(*text("invoices")))->containsObject(invoice.get()));
    // Adding a member again changes nothing.
    EXPECT_TRUE(customer->addObjectToBothSidesOfRelationshipWithKey(invoice.get(), *text("invoices"), false, false));
    EXPECT_EQ(as<Array>(customer->valueForKey(*text("invoices")))->count(), 1u);

    EXPECT_TRUE(customer->removeObjectFromBothSidesOfRelationshipWithKey(invoice.get(), *text("invoices"), true, false, false));
    EXPECT_EQ(invoice->valueForKey(*text("customer")), nullptr);
    EXPECT_EQ(invoice->valueForKey(*text("customerId")), nullptr);
    EXPECT_EQ(as<Array>(customer->valueForKey(*text("invoices")))->count(), 0u);
    // The invoice is no longer a member, so removing it again answers false.
    EXPECT_FALSE(customer->removeObjectFromBothSidesOfRelationshipWithKey(invoice.get(), *text("invoices"), true, false, false));

    // A member of the wrong entity and a null member are answered with false, while a relationship
    // name the entity does not know raises.
    auto user = f.insertUser("CLERK");
    EXPECT_FALSE(customer->addObjectToBothSidesOfRelationshipWithKey(user.get(), *text("invoices"), false, false));
    EXPECT_FALSE(customer->addObjectToBothSidesOfRelationshipWithKey(nullptr, *text("invoices"), false, false));
    EXPECT_THROW(customer->addObjectToBothSidesOfRelationshipWithKey(invoice.get(), *text("nothing"), false, false),
        InternalInconsistencyException);
}

TEST(ObjectChangeDependencyTest, ADependentValueItsObjectRefusesStopsTheChange)
{
    ObjectFixture f;
    // The fixture's own context is shut down and replaced before any insert, so the objects below
    // are created with the one that reports dependencies.
    f.context->shutdown();
    auto context = make<DependencyContext>(f.model.get());
    f.context = context;
    auto classRow = make<CheckingClassRow>();
    f.invoice->setTXClass(classRow.get());
    auto invoice = f.insert("Test_Invoice", {{"note", text("first")}});
    auto dependent = f.insert("Test_Invoice");
    // One record says that the dependent invoice's "total" hangs on the note. It is set after both
    // inserts, so setting the first note had no dependents to ask.
    context->dependencies = Array::withObjects({Dictionary::withEntries({{text("object"), dependent},
        {text("propertyId"), make<OVPropertyID>(1, 2)}, {text("propertyName"), text("total")}})});
    f.invoiceLogic->reset();
    // The value the dependent total would take, which its own logic then accepts or refuses.
    f.invoiceLogic->derivedValues["total"] = Number::numberWithInt(12);

    // The accepting round must come first: it stores "second", and the refused "third" then has to
    // leave exactly that, so both rounds expect the same note.
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        if (refused)
            f.invoiceLogic->refusedValueKeys = {"total"};
        f.invoiceLogic->calls = {};
        const auto value = text(refused ? "third" : "second");
        EXPECT_EQ(invoice->takeValueForKey(value.get(), text("note").get()), !refused);
        EXPECT_EQ(descriptionUTF8(invoice->valueForKey(*text("note")).get()), "second");
        // Asked for the note and for the dependent total.
        EXPECT_EQ(f.invoiceLogic->calls.shouldChangePropertyToValue, 2);
        // The derived total is computed once per change, even in the round where it is then
        // refused.
        EXPECT_EQ(f.invoiceLogic->calls.valueForKey, 1);
    }
    // The property is no longer under the check, so a later change checks its dependents again.
    f.invoiceLogic->refusedValueKeys.clear();
    EXPECT_TRUE(invoice->takeValueForKey(text("fourth").get(), text("note").get()));
    // Locals are destroyed in reverse order, so classRow goes before the fixture; the entity gets
    // its usual row back while both still exist.
    f.invoice->setTXClass(f.invoiceClassRow.get());
}

} // namespace
