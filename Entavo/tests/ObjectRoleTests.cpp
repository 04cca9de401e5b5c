/*
 * Checks how an object takes on and gives up roles and how it changes its entity. The fixture
 * builds a small family of entities and replaces the ordinary context with one that writes down
 * upgrade requests. The role tests follow the pair of relationships between a person and its role
 * object and count the context's objects to find extra or leftover ones. The upgrade tests compare
 * a direct change of entity with become, which hands the request to the context.
 */
#include "Entavo/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A context that records the upgrades it is asked for.
class UpgradeRecordingContext : public InMemoryEditingContext {
public:
    using InMemoryEditingContext::InMemoryEditingContext;
    // Reports success without changing the object, so its entity stays the same after become. The
    // test of become depends on this for its second call.
    bool upgradeObject(OVObject& object, OVEntity& destEntity) override
    {
        upgrades.emplace_back(&object, &destEntity);
        return true;
    }
    // Plain pointers without ownership, meant for comparing identity while the fixture keeps the
    // objects.
    std::vector<std::pair<OVObject*, OVEntity*>> upgrades;
};

// Parties in one table: persons (with employees below them) and companies. A person may play the
// role "customer" (a Test_CustomerRole object linked both ways).
struct RoleFixture : ObjectFixture {
    RoleFixture()
    {
        // The base fixture has already made a context. It is shut down before the recording one
        // takes its place.
        context->shutdown();
        recording = make<UpgradeRecordingContext>(model.get());
        // Both members refer to the same context. The second one keeps the derived type, so tests
        // can read the recorded upgrades.
        context = recording;

        party = entityNamed("Test_Party", txObject.get());
        person = entityNamed("Test_Person", party.get());
        employee = entityNamed("Test_Employee", person.get());
        company = entityNamed("Test_Company", party.get());
        customerRole = entityNamed("Test_CustomerRole", txObject.get());
        for (const auto& entity : {party, person, employee, company, customerRole})
            model->addEntity(entity.get());
        // The two foreign keys serve the two directions. Taking a role must fill both, which the
        // first role test checks from the role's side.
        person->addAttribute(foreignKeyAttribute("customerId").get());
        customerRole->addAttribute(foreignKeyAttribute("backTocustomerId").get());
        addJoinRelationship(*person, "customer", *customerRole, "customerId", "txobjectId", false);
        addJoinRelationship(*customerRole, "backTo_customer", *person, "backTocustomerId", "txobjectId", false);

        partyClass = make<TestClassRow>(true, "Test_Party");
        personClass = make<TestClassRow>(false, "Test_Person");
        employeeClass = make<TestClassRow>(false, "Test_Employee");
        companyClass = make<TestClassRow>(false, "Test_Company");
        party->setTXClass(partyClass.get());
        person->setTXClass(personClass.get());
        employee->setTXClass(employeeClass.get());
        company->setTXClass(companyClass.get());
    }

    Ref<UpgradeRecordingContext> recording;
    Ref<OVEntity> party, person, employee, company, customerRole;
    Ref<TestClassRow> partyClass, personClass, employeeClass, companyClass;
};

} // namespace

TEST(ObjectRoles, ModulePrefixedAndBareRoleNamesShareOneRoleObject)
{
    RoleFixture fixture;
    ChangeRecorder recorder;
    auto person = fixture.insert("Test_Person");
    // Counted after the person is inserted, so the difference is made by role objects alone.
    const size_t before = fixture.context->registeredObjects().count();

    // The part up to the underscore is a module prefix: "CRM_Customer" and "Customer" both lead to
    // the relationship "customer".
    person->takeRole(*text("CRM_Customer"));
    auto role = person->role(*text("Customer"));
    ASSERT_TRUE(role);
    EXPECT_TRUE(role->isKindOfEntity(fixture.customerRole.get()));
    EXPECT_EQ(person->role(*text("CRM_Customer")), role);
    EXPECT_EQ(as<OVObject>(role->valueForKey(*text("backTo_customer"))), person);

    // The second request is logged and ignored, so the count stays one above the start.
    person->takeRole(*text("Customer"));
    EXPECT_EQ(fixture.context->registeredObjects().count(), before + 1) << "taking a role twice makes one role object";
    EXPECT_TRUE(recorder.loggedLineContaining("Role Customer is already asssigned!"));
}

TEST(ObjectRoles, AnUnknownRoleChangesNothing)
{
    RoleFixture fixture;
    ChangeRecorder recorder;
    auto person = fixture.insert("Test_Person");
    const size_t before = fixture.context->registeredObjects().count();
    person->takeRole(*text("Supplier"));
    EXPECT_EQ(fixture.context->registeredObjects().count(), before);
    // The refusal logs the entity names, which helps to find a misspelt role.
    EXPECT_TRUE(recorder.loggedLineContaining("entityNames ("));
}

TEST(ObjectRoles, DiscardingARoleDeletesTheRoleObjectOrRaisesWhenNoneWasTaken)
{
    RoleFixture fixture;
    auto person = fixture.insert("Test_Person");
    // Written as try and catch because the reason text is checked too. The failure line is reached
    // just when nothing was thrown.
    try {
        person->discardRole(*text("Customer"));
        ADD_FAILURE() << "no exception";
    } catch (const InternalInconsistencyException& exception) {
        EXPECT_EQ(std::string(exception.reason().utf8()), "Role Customer not assigned!");
    }

    person->takeRole(*text("Customer"));
    // This reference keeps the role object alive after its deletion, so that the context can still
    // be asked about it.
    auto role = person->role(*text("Customer"));
    ASSERT_TRUE(role);
    // A third spelling with another prefix must find the same role.
    person->discardRole(*text("Test_Customer"));
    EXPECT_FALSE(person->role(*text("Customer")));
    EXPECT_FALSE(fixture.context->registeredObjects().containsObject(role.get())) << "deleted";
}

TEST(ObjectUpgrade, SubEntitiesWithoutForceAndTableSharersWithForce)
{
    struct Case {
        const char* target;
        bool force;
        bool upgraded;
    };
    // The employee lies below the person and needs no force. The company is a sibling in the same
    // table and needs it. The invoice is refused even with force, and the last name belongs to no
    // entity.
    const Case cases[] {
        {"Test_Employee", false, true},
        {"Test_Company", false, false},
        {"Test_Company", true, true},
        {"Test_Invoice", true, false},
        {"Test_Nowhere", true, false},
    };
    for (const auto& test : cases) {
        // Built anew for each case, because a successful upgrade changes the person's entity and
        // new log lines would mix with old ones.
        RoleFixture fixture;
        ChangeRecorder recorder;
        auto person = fixture.insert("Test_Person");
        const bool upgraded = person->upgradeToEntityNamed(*text(test.target), test.force);
        EXPECT_EQ(upgraded, test.upgraded) << test.target << " force " << test.force;
        EXPECT_EQ(person->entity()->name()->utf8(), upgraded ? test.target : "Test_Person") << test.target;
        EXPECT_TRUE(recorder.loggedLineContaining("upgradeToEntityNamed")) << test.target;
        // An unknown name gives no entity to compare with, so this log line is expected for the
        // other refusals only.
        if (!upgraded && std::string(test.target) != "Test_Nowhere") {
            EXPECT_TRUE(recorder.loggedLineContaining((std::string(test.target) + " is no subEntity of Test_Person").c_str()));
        }
    }
}

TEST(ObjectUpgrade, ATargetWithoutMetaClassIsRefused)
{
    RoleFixture fixture;
    // The employee entity is otherwise a valid target, as the cases above show, so the missing
    // class row is the one reason for the refusal.
    fixture.employee->setTXClass(nullptr);
    auto person = fixture.insert("Test_Person");
    EXPECT_FALSE(person->upgradeToEntityNamed(*text("Test_Employee"), false));
    EXPECT_EQ(person->entity(), fixture.person.get());
}

TEST(ObjectUpgrade, BecomeAsksTheContextForDirectSubEntitiesOnly)
{
    RoleFixture fixture;
    auto party = fixture.insert("Test_Party");
    party->become(*text("Test_Person"));
    // The employee is two levels below the party, so no request is made. The party has kept its
    // entity after the first call, so both names are judged from the same place.
    party->become(*text("Test_Employee"));
    ASSERT_EQ(fixture.recording->upgrades.size(), 1u);
    EXPECT_EQ(fixture.recording->upgrades[0].first, party.get());
    EXPECT_EQ(fixture.recording->upgrades[0].second, fixture.person.get());
}
