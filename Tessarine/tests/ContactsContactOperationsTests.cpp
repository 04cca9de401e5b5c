/*
 * Checks the operations contacts offer: filling letter templates, keeping phone and fax numbers,
 * readiness, saving and deleting, derived lists, default choices and stored privileges. The tests
 * share one editing context and one saved company, "Nordwerk" in Kiel, which each test changes by
 * key through the model. What an operation answers is checked on the objects in memory; what must
 * last is saved first and then read back through a second log-on or by SQL on the file. Settings,
 * the clock and the log are replaced by local objects, which have to exist before the call they
 * are meant to affect.
 */
#include "Baserik/tests/LogCapture.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

class ContactsContactOperations : public ContactsLoggedOnTest {
protected:
    void SetUp() override
    {
        ContactsLoggedOnTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the rows below would be inserted although the log-on may have failed.
        if (HasFatalFailure())
            return;
        // The numbers 0 here and 1 for the fax are what the tests later pass to
        // setAddressKindInContact; no row has the number 7, which a test uses as the unknown kind.
        phoneKind = insertRow(*context, "Contacts_TelecommunicationKind", {{"name", text("Telefon")}, {"kind", Number::numberWithInt(0)}});
        faxKind = insertRow(*context, "Contacts_TelecommunicationKind", {{"name", text("Fax")}, {"kind", Number::numberWithInt(1)}});
        company = insertRow(*context, "Contacts_Company", {{"name", text("Nordwerk")}});
        // The city serves the placeholder "<location.city>" and the end of the short description,
        // "Nordwerk Kiel".
        company->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_Location", {{"city", text("Kiel")}}).get(), *text("location"));
        // Saved here so that every test starts with exactly one company in the file; the row
        // counts of 1 and 2 further down build on it.
        context->saveChanges();
    }

    // The addresses of the company's telecommunications of the kind, in order.
    std::vector<std::string> addressesOfKind(OVObject* kind) const
    {
        std::vector<std::string> addresses;
        // Kinds are compared by address, which works because the kind and the telecommunications
        // belong to the same context. The order of the relationship is kept, as the tests tell the
        // first number from the last.
        for (const auto& element : as<Array>(company->valueForKey(*text("telecommunications")))->elements())
            if (element->valueForKey(*text("kind")).get() == kind)
                addresses.push_back(textOfValue(element->valueForKey(*text("address")).get()));
        return addresses;
    }

    // The contacts stored in the file, read with the sqlite3 API.
    size_t rowsOfCompanies() const
    {
        // The table's name is "C" followed by the id of the class, so the id is looked up first.
        // Unless exactly one class matches, the count is 0, which fails the tests expecting 1 or
        // 2.
        auto table = rowsInFile(*file, "SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = 'Contact'");
        return table.size() == 1 ? std::stoul(rowsInFile(*file, ("SELECT COUNT(*) FROM " + table[0][0]).c_str())[0][0]) : 0;
    }

    Ref<OVObject> phoneKind;
    Ref<OVObject> faxKind;
    Ref<OVObject> company;
};

// "<key path>" is replaced by the company's value there when each step is a property of the
// model; anything else stays, and inserted text is not read again.
TEST_F(ContactsContactOperations, PlaceholdersAreFilledFromTheModelsKeysOnly)
{
    struct Case {
        const char* name;
        const char* templateText;
        const char* filled;
    };
    // In "<name.length>" the first step is a property but the second is not, so all of it stays. A
    // company named "<name>" puts text into the template that looks like a placeholder; reading it
    // again would find the same one over and over. The document name turns "Müller, Anna" into
    // "Anna Müller" and leaves a name without a comma alone.
    const Case cases[] = {
        {"Nordwerk", "Sehr geehrte <name> in <location.city>", "Sehr geehrte Nordwerk in Kiel"},
        {"Nordwerk", "<name> <unknown> <remark>", "Nordwerk <unknown> <remark>"},
        {"Nordwerk", "<name.length> <description> <location.description>", "<name.length> <description> <location.description>"},
        {"Nordwerk", "<documentName>, <shortDescription>", "Nordwerk, Nordwerk Kiel"},
        {"Nordwerk", "a < b <name", "a < b <name"},
        {"Nordwerk", "<<name>>", "<<name>>"},
        {"<name>", "<name>!<name>", "<name>!<name>"},
        {"Müller, Anna", "<documentName> <>", "Anna Müller <>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.templateText);
        company->takeValueForKey(text(test.name).get(), *text("name"));
        EXPECT_EQ(Contacts_Contact::textAfterFillingPlaceHoldersWithContact(*text(test.templateText), *company)->utf8(), test.filled);
    }
}

TEST_F(ContactsContactOperations, TelecommunicationsAreAddedAndSetByKind)
{
    Contacts_Contact::addPhoneToContact(text("0431 1").get(), *company);
    Contacts_Contact::addPhoneToContact(text("").get(), *company);
    Contacts_Contact::addPhoneToContact(nullptr, *company);
    EXPECT_EQ(addressesOfKind(phoneKind.get()), (std::vector<std::string> {"0431 1"})) << "an empty number adds none";

    Contacts_Contact::setAddressKindInContact(text("0431 9").get(), 1, *company);
    EXPECT_EQ(addressesOfKind(faxKind.get()), (std::vector<std::string> {"0431 9"})) << "none of the kind: added";
    Contacts_Contact::addAddressKindToContact(text("0431 2").get(), phoneKind.get(), *company);
    // The phones are now "0431 1" and "0431 2"; setting kind 0 overwrites the second and leaves
    // the first.
    Contacts_Contact::setAddressKindInContact(text("0431 3").get(), 0, *company);
    EXPECT_EQ(addressesOfKind(phoneKind.get()), (std::vector<std::string> {"0431 1", "0431 3"})) << "the last of the kind changed";
    // Created before the call, since the unknown kind shows only in the log: nothing is thrown and
    // nothing is added.
    LogCapture log;
    Contacts_Contact::setAddressKindInContact(text("x").get(), 7, *company);
    EXPECT_TRUE(log.contains("No tele kind 7"));
    // Three are left: "0431 1", "0431 9" and "0431 3". The empty number, the null and kind 7 added
    // none, and setting the phone replaced one.
    EXPECT_EQ(as<Array>(company->valueForKey(*text("telecommunications")))->count(), 3u);

    // The last telecommunication is the phone "0431 3", added after the fax, so its remark is the
    // one the phone remark must answer.
    as<OVObject>(as<Array>(company->valueForKey(*text("telecommunications")))->lastObject())->takeValueForKey(text("Zentrale").get(), *text("remark"));
    EXPECT_EQ(textOfValue(Contacts_Contact::phoneRemarkForContact(*company).get()), "Zentrale");
    context->saveChanges();
    // A second log-on has its own context, so the values come from the file and not from the
    // objects changed above.
    auto later = logOnWithApplication();
    ASSERT_TRUE(later);
    auto stored = later->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Company").get(), nullptr, nullptr));
    ASSERT_EQ(stored->count(), 1u);
    EXPECT_EQ(valueText(as<OVObject>(stored->firstObject()), "phone"), "0431 3");
    EXPECT_EQ(valueText(as<OVObject>(stored->firstObject()), "fax"), "0431 9");
}

TEST_F(ContactsContactOperations, AContactIsReadyUnlessQualificationIsRequiredAndMissing)
{
    EXPECT_TRUE(Contacts_Contact::contactReadyForUse(*company));
    // The company is unchanged between the two checks, so the setting alone turns the answer.
    ScopedUserDefault required("ContactQualificationRequired", text("YES").get());
    EXPECT_FALSE(Contacts_Contact::contactReadyForUse(*company));
    company->takeValueForKey(Number::numberWithInt(1).get(), *text("isQualifiedContact"));
    EXPECT_TRUE(Contacts_Contact::contactReadyForUse(*company));
}

// No company is saved without a name; the refusal leaves it in the context to be named. Deleted,
// it is gone.
TEST_F(ContactsContactOperations, ACompanyWithoutNameIsNotSaved)
{
    auto nameless = insertRow(*context, "Contacts_Company", {});
    // Stays empty if the save throws nothing, so the check for a non-empty reason also proves that
    // the save was refused.
    std::string refusal;
    try {
        context->saveChanges();
    } catch (const Exception& exception) {
        refusal = exception.reason().utf8();
    }
    EXPECT_NE(refusal, "");
    EXPECT_EQ(rowsOfCompanies(), 1u) << "nothing of the save reached the file";
    nameless->takeValueForKey(text("Südwerk").get(), *text("name"));
    context->saveChanges();
    EXPECT_EQ(rowsOfCompanies(), 2u);
    // Without the map-layer module there is nothing to take off the maps: the deletion goes on.
    EXPECT_TRUE(context->deleteObject(*nameless));
    // Saved before counting, because the count reads the file and not the context.
    context->saveChanges();
    EXPECT_EQ(rowsOfCompanies(), 1u);
}

// A company lists its categories and products anew when they change; made another's agency it
// takes the role "Agency".
TEST_F(ContactsContactOperations, ACompanyListsItsCategoriesAndProductsAndBecomesAnAgency)
{
    // Read once while still empty, so that a text kept from this first reading would show up in
    // the check after the categories are added.
    EXPECT_EQ(valueText(company.get(), "categoriesString"), "");
    for (const char* name : {"Holz", "Energie"})
        company->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_CompanyCategory", {{"name", text(name)}}).get(),
            *text("companyCategories"));
    EXPECT_EQ(valueText(company.get(), "categoriesString"), "Holz, Energie");
    company->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_CompanyProduct", {{"name", text("Pellets")}}).get(),
        *text("companyProducts"));
    EXPECT_EQ(valueText(company.get(), "productsString"), "Pellets");

    auto agency = insertRow(*context, "Contacts_Company", {{"name", text("Vertretung Süd")}});
    // Checked before the relation is made, so that the role can only come from it. Afterwards the
    // added company has the role and the one it was added to has not.
    EXPECT_FALSE(hasRole(*agency, *text("Agency")));
    company->addObjectToBothSidesOfRelationshipWithKey(agency.get(), *text("agencies"));
    EXPECT_TRUE(hasRole(*agency, *text("Agency")));
    EXPECT_FALSE(hasRole(*company, *text("Agency")));
    context->saveChanges();
}

// The people working for the company now: a relation that ended before now is not among them,
// one ending later or never is; the last marked for surveys and executive news.
TEST_F(ContactsContactOperations, ACompanyListsThePeopleWorkingForItNowAndTheLastMarkedOnes)
{
    auto now = Date::dateWithTimeIntervalSince1970(1719748800); // 30 June 2024, noon UTC
    // Holds the clock at this moment for the rest of the test; by the real time, ends one second
    // before or after it could not be told apart.
    ContactsClock::Fixed fixed(*now);
    struct Relation {
        const char* person;
        double toAfterNow; // seconds; 0: no end
        int survey;
        int execNews;
    };
    // Anna's relation ended a second ago and Clara's ends in a second, so only Anna drops out.
    // Anna carries both marks, yet the survey goes to Bert and the news to Clara, the last current
    // ones marked.
    for (const Relation& r : {Relation {"Anna Alt", -1, 1, 1}, {"Bert Bleibt", 0, 1, 0}, {"Clara Geht", 1, 0, 1}, {"Dora Danach", 86400, 0, 0}}) {
        auto person = insertRow(*context, "Contacts_Person", {{"name", text(r.person)}});
        auto relation = insertRow(*context, "Contacts_CompanyContact",
            {{"person", person}, {"survey", Number::numberWithInt(r.survey)}, {"execNews", Number::numberWithInt(r.execNews)}});
        if (r.toAfterNow != 0)
            relation->takeValueForKey(Date::dateWithTimeIntervalSince1970(now->timeIntervalSince1970() + r.toAfterNow).get(), *text("to"));
        company->addObjectToBothSidesOfRelationshipWithKey(relation.get(), *text("company_contacts"));
    }
    std::vector<std::string> current;
    // The relations were added under "company_contacts"; "companyContacts" is the derived list
    // that leaves out the ended ones.
    for (const auto& relation : as<Array>(company->valueForKey(*text("companyContacts")))->elements())
        current.push_back(valueText(static_cast<OVObject*>(relation.get()), "person.name"));
    EXPECT_EQ(current, (std::vector<std::string> {"Bert Bleibt", "Clara Geht", "Dora Danach"}));
    EXPECT_EQ(valueText(company.get(), "surveyCompanyContact.person.name"), "Bert Bleibt");
    EXPECT_EQ(valueText(company.get(), "execNewsCompanyContact.person.name"), "Clara Geht");
    auto person = insertRow(*context, "Contacts_Person", {{"name", text("Emil Einzeln")}});
    EXPECT_EQ(as<Array>(person->valueForKey(*text("companyContacts")))->count(), 0u) << "a person has no company contacts";
    context->saveChanges();
    EXPECT_FALSE(context->hasChanges());
}

// Without a current employee the settings choose the business and the profit centre among those
// displayed; the profit centres are not fetched for it.
TEST_F(ContactsContactOperations, WithoutEmployeeTheSettingsChooseBusinessAndProfitCenter)
{
    auto north = insertRow(*context, "Contacts_Business", {{"name", text("Nordhandel")}});
    insertRow(*context, "Contacts_Business", {{"name", text("Südhandel")}});
    for (const char* name : {"Nord Verkauf", "Nord Lager", "Süd Verkauf"})
        north->addObjectToBothSidesOfRelationshipWithKey(insertRow(*context, "Contacts_ProfitCenter", {{"name", text(name)}}).get(),
            *text("profitCenters"));
    context->saveChanges();
    auto businesses = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_Business"), context);
    auto profitCenters = OVDisplayGroup::createDisplayGroupForEntityNamed(*text("Contacts_ProfitCenter"), context);
    // Fetched by the test itself, because the call below chooses only among the profit centres
    // already displayed. The businesses are left unfetched here, and both are displayed after the
    // call.
    profitCenters->fetch();
    ScopedUserDefault business("Default_Business", text("Nord").get());
    ScopedUserDefault profitCenter("Default_ProfitCenter", text("Nord").get());
    Contacts_Business::forceBusinessOnDisplayGroup(*businesses, *profitCenters);
    EXPECT_EQ(businesses->displayedObjects().count(), 2u);
    EXPECT_EQ(valueText(as<OVObject>(businesses->selectedObject()), "name"), "Nordhandel");
    std::string lastNord;
    // Two centres begin with "Nord" and the fetch promises no order, so the expected one is taken
    // from the displayed order. Searching backwards from position 0 matches only at the start of
    // the name, which passes over "Süd Verkauf".
    for (const auto& shown : profitCenters->displayedObjects().elements())
        if (valueText(static_cast<OVObject*>(shown.get()), "name").rfind("Nord", 0) == 0)
            lastNord = valueText(static_cast<OVObject*>(shown.get()), "name");
    EXPECT_EQ(valueText(as<OVObject>(profitCenters->selectedObject()), "name"), lastNord) << "the last displayed match";
}

// Contacts and events declare every object's "privileges" again: changed after the first save, the
// value goes where the first save put it, the object table every object has.
TEST_F(ContactsContactOperations, PrivilegesChangedAfterTheFirstSaveAreStored)
{
    for (const auto& [entity, key, value] : {std::tuple {"Contacts_Person", "lastname", "Probe"}, {"Contacts_Event", "subject", "Termin"}}) {
        auto object = insertRow(*context, entity, {{key, text(value)}});
        context->saveChanges();
        // Set only after the first save, so that the second save has to update a stored object
        // instead of inserting a new one.
        object->takeValueForKey(Number::numberWithInt(449).get(), text("privileges").get());
        ASSERT_NO_THROW(context->saveChanges()) << entity;
        const std::string objectKey = textOfValue(object->primaryKey().get());
        EXPECT_EQ(rowsInFile(*file, ("SELECT PRIVILEGES FROM TXOBJECT WHERE TXOBJECTID = " + objectKey).c_str()),
            (std::vector<std::vector<std::string>> {{"449"}})) << entity;
    }
}
