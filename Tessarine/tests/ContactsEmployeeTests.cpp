#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

class ContactsEmployees : public ContactsModule {
protected:
    void SetUp() override
    {
        ContactsModule::SetUp();
        importBothBundles();
        connection = logOnWithApplication();
        ASSERT_TRUE(connection);
        context = connection->editingContext();
        root = context->currentUser();
        ASSERT_TRUE(root);
    }

    // An employee: the person of the name, working for the business, logging on as the user.
    Ref<OVObject> insertEmployee(const char* name, OVObject* business, OVObject* user)
    {
        auto person = insertRow(*context, "Contacts_Person", {{"name", text(name)}});
        auto employee = insertRow(*context, "Contacts_Employee", {});
        employee->addObjectToBothSidesOfRelationshipWithKey(person.get(), *text("person"));
        if (business)
            employee->addObjectToBothSidesOfRelationshipWithKey(business, *text("business"));
        if (user)
            employee->addObjectToBothSidesOfRelationshipWithKey(user, *text("user"));
        return employee;
    }

    Ref<OVDatabaseConnection> connection;
    OVEditingContext* context = nullptr;
    Ref<OVObject> root;
};

TEST_F(ContactsEmployees, AnEmployeeIsNamedByItsPersonAndCountsFromTheYearItIsMadeIn)
{
    ContactsClock::Fixed now(*Date::dateWithYear(2023, 7, 1, 12, 0, 0, nullptr));
    auto employee = insertEmployee("Erika Mustermann", nullptr, nullptr);
    EXPECT_EQ(valueText(employee.get(), "name"), "Erika Mustermann");
    EXPECT_EQ(valueText(employee.get(), "remainingVacationEntitlementCurrentYear"), "2023");
}

// The employee of a user name, letter case ignored; among several those of the default business,
// else the last; the current one is the logged-on user's, remembered per database.
TEST_F(ContactsEmployees, TheEmployeeOfAUserIsTheDefaultBusinesssAndRememberedPerDatabase)
{
    auto north = insertRow(*context, "Contacts_Business", {{"name", text("Nordhandel")}});
    auto south = insertRow(*context, "Contacts_Business", {{"name", text("Südhandel")}});
    insertEmployee("Erika Nord", north.get(), root.get());
    insertEmployee("Erika Süd", south.get(), root.get());
    context->saveChanges();
    struct Case {
        const char* defaultBusiness;
        const char* found;
    };
    auto all = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Employee").get(), nullptr, nullptr));
    const std::string lastFetched = valueText(as<OVObject>(all->lastObject()), "name");
    for (const Case& c : {Case {"Süd", "Erika Süd"}, {"Nord", "Erika Nord"}, {"Ost", lastFetched.c_str()}, {"", lastFetched.c_str()}}) {
        ScopedUserDefault business("Default_Business", text(c.defaultBusiness).get());
        EXPECT_EQ(valueText(Contacts_Employee::employeeWithEditingContext(*context, *text("root")).get(), "name"), c.found) << c.defaultBusiness;
    }
    EXPECT_FALSE(Contacts_Employee::employeeWithEditingContext(*context, *text("nobody")));

    ScopedUserDefault business("Default_Business", text("Süd").get());
    auto current = Contacts_Employee::currentEmployeeWithEditingContext(*context);
    EXPECT_EQ(valueText(current.get(), "name"), "Erika Süd");
    EXPECT_EQ(Contacts_Business::currentEmployeeWithEditingContext(*context).get(), current.get());
    auto ofUser = Contacts_Employee::employeeForUser(*root);
    ASSERT_TRUE(ofUser) << "by the user's key";
    EXPECT_EQ(ofUser->valueForKey(*text("user")).get(), root.get());

    // Another database of the same process has none: nothing of this one is answered there.
    ScratchFolder otherFolder;
    auto otherFile = otherFolder.path->stringByAppendingPathComponent(*text("Other.sqlite"));
    UserDefaults::standardUserDefaults().setObjectForKey(Number::numberWithInt(1).get(), *text("forceUpdate"));
    ASSERT_TRUE(importAsRootIntoFile(*otherFile, programResourcePaths()).applicationImported);
    auto other = logOnToFile(*otherFile, "ROOT");
    ASSERT_TRUE(other);
    other->editingContext()->loadApplication(text("Tessarine").get());
    EXPECT_FALSE(Contacts_Employee::currentEmployeeWithEditingContext(*other->editingContext()));
    EXPECT_EQ(Contacts_Employee::currentEmployeeWithEditingContext(*context).get(), current.get());
}

// An employee in a profit centre sees only that centre's business, whatever the default business;
// the centre is selected among all, or alone shown.
TEST_F(ContactsEmployees, AnEmployeesProfitCenterDecidesTheBusinessOfTheForms)
{
    auto north = insertRow(*context, "Contacts_Business", {{"name", text("Nordhandel")}});
    auto south = insertRow(*context, "Contacts_Business", {{"name", text("Südhandel")}});
    auto sales = insertRow(*context, "Contacts_ProfitCenter", {{"name", text("Süd Verkauf")}});
    south->addObjectToBothSidesOfRelationshipWithKey(sales.get(), *text("profitCenters"));
    north->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_ProfitCenter", {{"name", text("Nord Lager")}}).get(), *text("profitCenters"));
    sales->addObjectToBothSidesOfRelationshipWithKey(insertEmployee("Erika Süd", south.get(), root.get()).get(), *text("employees"));
    context->saveChanges();

    ScopedUserDefault business("Default_Business", text("Nord").get());
    for (bool selectOnly : {false, true}) {
        SCOPED_TRACE(selectOnly ? "select only" : "restrict");
        auto businesses = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_Business"), context);
        auto profitCenters = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_ProfitCenter"), context);
        Contacts_Business::forceBusinessOnDisplayGroup(*businesses, *profitCenters, selectOnly);
        ASSERT_EQ(businesses->displayedObjects().count(), 1u);
        EXPECT_EQ(valueText(as<OVObject>(businesses->displayedObjects().firstObject()), "name"), "Südhandel");
        EXPECT_EQ(profitCenters->displayedObjects().count(), selectOnly ? 2u : 1u);
        EXPECT_EQ(valueText(as<OVObject>(profitCenters->selectedObject()), "name"), "Süd Verkauf");
    }
}
