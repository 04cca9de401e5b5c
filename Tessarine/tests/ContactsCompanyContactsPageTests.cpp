// The Contacts page of a company's viewer, opened from the Companies form on a real SQLite file:
// which relations it shows with and without All, new people made there, persons and relations
// dropped on it, and the persons it opens.

#include "Platform/Gui/Controls/Button.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

class ContactsCompanyContactsPage : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        if (HasFatalFailure())
            return;
        list = openContactsForm("Companies", ContactsFormIdentifiers::companies);
        ASSERT_TRUE(list);
        OVDisplayGroup* companies = listOf("Contacts_Company");
        ASSERT_TRUE(companies);
        context = companies->dataSource()->editingContext();
        company = insertObject(*context, "Contacts_Company", {{"name", text("Holzhof")}});
        const double day = 86400;
        for (auto [name, end] : {std::pair {"Berg, Anna", 0.0}, {"Kurz, Karl", day}, {"Alt, Otto", -day}}) {
            auto person = insertObject(*context, "Contacts_Person", {{"name", text(name)}});
            persons.push_back(person);
            auto relation = insertObject(*context, "Contacts_CompanyContact", {{"person", person}});
            if (end != 0)
                relation->takeValueForKey(Date::dateWithTimeIntervalSince1970(Date::date()->timeIntervalSince1970() + end).get(), *text("to"));
            company->addObjectToBothSidesOfRelationshipWithKey(relation.get(), *text("company_contacts"));
        }
        context->saveChanges();
        openViewer();
    }

    void openViewer()
    {
        viewer = as<FBMarkupController>(list->openViewerForObject(company.get(), nullptr, false));
        ASSERT_TRUE(viewer && viewer->mainWin());
        window = viewer->mainWin();
        showPage("Contacts");
        relations = tableOf("Contacts_CompanyContact");
        ASSERT_TRUE(relations);
    }

    // The names of the persons the page lists, sorted.
    std::vector<std::string> listedPersons() const
    {
        std::vector<std::string> names;
        for (const auto& relation : relations->displayGroup()->displayedObjects().elements())
            names.push_back(valueText(static_cast<OVObject*>(relation.get()), "fullname"));
        std::sort(names.begin(), names.end());
        return names;
    }

    void setAll(bool on)
    {
        Button* all = buttonIn(*window, "All");
        ASSERT_TRUE(all);
        if ((all->state() == OnState) != on)
            all->performClick(nullptr);
        endOfEvent();
    }

    // The persons' names of the company's relations as the file holds them, sorted.
    std::vector<std::string> storedPersons() { return storedTextsOfRelated(*company, "company_contacts", "person.name"); }

    FBMarkupController* list = nullptr;
    FBMarkupController* viewer = nullptr;
    FormTableView* relations = nullptr;
    OVEditingContext* context = nullptr;
    Ref<OVObject> company;
    std::vector<Ref<OVObject>> persons;
};

// A relation ending tomorrow is current when the page opens; All shows the ended one too; All off
// again shows only relations without end.
TEST_F(ContactsCompanyContactsPage, ItOpensOnTheCurrentRelationsAndAllShowsEveryOne)
{
    EXPECT_EQ(listedPersons(), (std::vector<std::string> {"Berg, Anna", "Kurz, Karl"}));
    setAll(true);
    EXPECT_EQ(listedPersons(), (std::vector<std::string> {"Alt, Otto", "Berg, Anna", "Kurz, Karl"}));
    setAll(false);
    EXPECT_EQ(listedPersons(), (std::vector<std::string> {"Berg, Anna"}));
}

// New makes a person working for the company; the person is named and both are stored with Save.
TEST_F(ContactsCompanyContactsPage, NewMakesAPersonWorkingForTheCompany)
{
    click("New");
    auto* made = as<OVObject>(relations->displayGroup()->selectedObject());
    ASSERT_TRUE(made);
    Ref<OVObject> person = as<OVObject>(made->valueForKey(*text("person")));
    ASSERT_TRUE(person && person->isKindOfEntityNamed(*text("Contacts_Person")));
    person->takeValueForKey(text("Neu, Nina").get(), *text("name"));
    EXPECT_EQ(listedPersons(), (std::vector<std::string> {"Berg, Anna", "Kurz, Karl", "Neu, Nina"}));
    click("Save");
    EXPECT_EQ(storedPersons(), (std::vector<std::string> {"Alt, Otto", "Berg, Anna", "Kurz, Karl", "Neu, Nina"}));
}

// A person dropped twice works there twice; a dropped relation (of another company) gives a new
// one of its person; a company, or a relation without person, dropped makes none.
TEST_F(ContactsCompanyContactsPage, DroppedPersonsAndRelationsBecomeRelationsOfTheirPersons)
{
    auto other = insertObject(*context, "Contacts_Company", {{"name", text("Sägewerk")}});
    auto stranger = insertObject(*context, "Contacts_Person", {{"name", text("Fremd, Fritz")}});
    auto elsewhere = insertObject(*context, "Contacts_CompanyContact", {{"person", stranger}});
    other->addObjectToBothSidesOfRelationshipWithKey(elsewhere.get(), *text("company_contacts"));
    auto nobody = insertObject(*context, "Contacts_CompanyContact", {});
    other->addObjectToBothSidesOfRelationshipWithKey(nobody.get(), *text("company_contacts"));
    context->saveChanges();

    dropObjects(*relations, {persons[0].get()});
    dropObjects(*relations, {persons[0].get()});
    dropObjects(*relations, {elsewhere.get(), other.get(), nobody.get()});
    EXPECT_EQ(listedPersons(), (std::vector<std::string> {"Berg, Anna", "Berg, Anna", "Berg, Anna", "Fremd, Fritz", "Kurz, Karl"}));
    click("Save");
    EXPECT_EQ(storedPersons(), (std::vector<std::string> {"Alt, Otto", "Berg, Anna", "Berg, Anna", "Berg, Anna", "Fremd, Fritz", "Kurz, Karl"}));
}

// Person opens the selected relation's person; Return in the name field opens the persons list at
// the persons of that last name.
TEST_F(ContactsCompanyContactsPage, ItOpensThePersonAndThePersonsOfALastName)
{
    relations->displayGroup()->selectObject(relations->displayGroup()->displayedObjects().firstObject());
    const std::string shown = valueText(as<OVObject>(relations->displayGroup()->selectedObject()), "person.name");
    click("Person");
    bool opened = false;
    for (Window* each : visibleWindowsNow())
        opened = opened || each->title()->utf8().find(shown) != std::string::npos;
    EXPECT_TRUE(opened) << "no window shows " << shown;

    TextField* find = fieldLabelled("Find:");
    ASSERT_TRUE(find);
    find->setStringValue(*text("Kur"));
    find->sendAction(find->action(), find->target());
    endOfEvent();
    OVDisplayGroup* found = nullptr;
    for (Window* each : visibleWindowsNow())
        for (FormTableView* table : viewsIn<FormTableView>(*each))
            if (table->displayGroup() && table->displayGroup()->dataSource() && table->displayGroup()->dataSource()->entity()
                && table->displayGroup()->dataSource()->entity()->name()->utf8() == "Contacts_Person")
                found = table->displayGroup();
    ASSERT_TRUE(found) << "the persons list is not open";
    EXPECT_EQ(namesOf(found->displayedObjects()), (std::vector<std::string> {"Kurz, Karl"}));
}

// The page shows the people of the viewer's contact when it is a company, and follows it only
// while shown: a change behind another page empties it, and it catches up when shown again; a
// person (the viewer of any contact) empties it.
TEST_F(ContactsCompanyContactsPage, ItFollowsTheContactOnlyWhileShown)
{
    auto other = insertObject(*context, "Contacts_Company", {{"name", text("Sägewerk")}});
    auto relation = insertObject(*context, "Contacts_CompanyContact", {{"person", persons[2]}});
    other->addObjectToBothSidesOfRelationshipWithKey(relation.get(), *text("company_contacts"));
    context->saveChanges();
    OVDisplayGroup* contacts = viewer->anchorDisplayGroup();
    ASSERT_TRUE(contacts);
    auto show = [&](OVObject* contact) {
        contacts->setObjectArray(Array::withObjects({Ref<Object>(contact)}).get());
        contacts->selectObject(contact);
        endOfEvent();
    };
    showPage("Links");
    show(other.get());
    showPage("Contacts");
    relations = tableOf("Contacts_CompanyContact");
    ASSERT_TRUE(relations);
    EXPECT_EQ(listedPersons(), std::vector<std::string> {"Alt, Otto"}) << "caught up when shown";
    showPage("Links");
    show(company.get());
    EXPECT_EQ(relations->displayGroup()->displayedObjects().count(), 0u) << "emptied behind another page";
    showPage("Contacts");
    EXPECT_EQ(listedPersons(), (std::vector<std::string> {"Berg, Anna", "Kurz, Karl"}));
    show(persons[0].get());
    EXPECT_EQ(listedPersons(), std::vector<std::string> {}) << "a person";
    show(company.get());
    EXPECT_EQ(listedPersons(), (std::vector<std::string> {"Berg, Anna", "Kurz, Karl"})) << "followed while shown";
}
