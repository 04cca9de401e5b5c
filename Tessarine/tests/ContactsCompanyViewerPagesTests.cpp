// A business's viewer opened from the Companies form on a real SQLite file: its Employees page (the
// active employees of this business, the inactive too with the switch, the person opened), its
// Telecommunications page's Dial and its Info page's "NAK Member", the pages a person's viewer has
// too.

#include "Platform/Gui/Controls/Button.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

class ContactsCompanyViewerPages : public ContactsFormTest {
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
        business = insertObject(*context, "Contacts_Business", {{"name", text("Holzhof")}});
        auto elsewhere = insertObject(*context, "Contacts_Business", {{"name", text("Sägewerk")}});
        company = insertObject(*context, "Contacts_Company", {{"name", text("Kunde")}});
        for (auto [name, at, inactive] : {std::tuple {"Adler, Anna", business, false}, {"Brandt, Bert", business, true}, {"Sommer, Sina", elsewhere, false}}) {
            auto person = insertObject(*context, "Contacts_Person", {{"name", text(name)}});
            auto employee = insertObject(*context, "Contacts_Employee", {{"person", person}, {"business", at}});
            if (inactive)
                employee->takeValueForKey(Number::numberWithInt(1).get(), *text("inactive"));
        }
        context->saveChanges();
    }

    void openViewer(OVObject& contact, const char* page)
    {
        viewer = openViewerFrom(*list, contact);
        ASSERT_TRUE(viewer);
        showPage(page);
    }

    // The shown page's table of the entity (the Remarks page lists employees too).
    FormTableView* shownTableOf(const char* entityName)
    {
        for (FormTableView* table : viewsIn<FormTableView>(*window))
            if (OVDisplayGroup* group = table->displayGroup(); !table->isHiddenOrHasHiddenAncestor() && group && group->dataSource()
                && group->dataSource()->entity() && group->dataSource()->entity()->name()->utf8() == entityName)
                return table;
        ADD_FAILURE() << "no shown table of " << entityName;
        return nullptr;
    }

    // Clicks the shown page's button of the title (the Contacts page has a Person button too).
    void press(const char* title)
    {
        for (Button* button : viewsIn<Button>(*window))
            if (button->title()->utf8() == title && !button->isHiddenOrHasHiddenAncestor()) {
                button->performClick(nullptr);
                endOfEvent();
                return;
            }
        ADD_FAILURE() << "no shown button " << title;
    }

    // The names of the employees the page lists, sorted.
    std::vector<std::string> listedEmployees()
    {
        std::vector<std::string> names;
        FormTableView* employees = shownTableOf("Contacts_Employee");
        if (!employees)
            return names;
        for (const auto& each : employees->displayGroup()->displayedObjects().elements())
            names.push_back(valueText(static_cast<OVObject*>(each.get()), "person.name"));
        std::sort(names.begin(), names.end());
        return names;
    }

    FBMarkupController* list = nullptr;
    FBMarkupController* viewer = nullptr;
    OVEditingContext* context = nullptr;
    Ref<OVObject> business;
    Ref<OVObject> company;
};

// The Employees page lists this business's active employees, with "Also inactive" the inactive
// one too and off again not; a company that is no business has none. Person opens the selected
// employee's person.
TEST_F(ContactsCompanyViewerPages, TheEmployeesPageListsTheBusinesssEmployees)
{
    openViewer(*business, "Employees");
    EXPECT_EQ(listedEmployees(), std::vector<std::string> {"Adler, Anna"});
    click("Also inactive");
    EXPECT_EQ(listedEmployees(), (std::vector<std::string> {"Adler, Anna", "Brandt, Bert"}));
    click("Also inactive");
    EXPECT_EQ(listedEmployees(), std::vector<std::string> {"Adler, Anna"});

    OVDisplayGroup* employees = shownTableOf("Contacts_Employee")->displayGroup();
    employees->selectObject(employees->displayedObjects().objectAtIndex(0));
    const size_t windowsBefore = visibleWindowsNow().size();
    press("Person");
    bool opened = false;
    for (Window* each : visibleWindowsNow())
        opened = opened || each->title()->utf8().find("Adler") != std::string::npos;
    EXPECT_TRUE(opened) << "no window shows the person";
    EXPECT_EQ(visibleWindowsNow().size(), windowsBefore + 1);

    openViewer(*company, "Employees");
    EXPECT_EQ(listedEmployees(), std::vector<std::string> {});
    click("Also inactive");
    EXPECT_EQ(listedEmployees(), std::vector<std::string> {});
}

// The Telecommunications page is a person's: Dial opens a web address with "http://" in front;
// "NAK Member" on the Info page gives the company the role, stored with Save.
TEST_F(ContactsCompanyViewerPages, TelecommunicationsAndInfoAreAPersonsPages)
{
    auto web = insertObject(*context, "Contacts_TelecommunicationKind", {{"name", text("Web")}, {"kind", Number::numberWithInt(3)}});
    Contacts_Contact::addAddressKindToContact(text("holzhof.example").get(), web.get(), *business);
    context->saveChanges();
    openViewer(*business, "Telecommunications");
    FormTableView* telecoms = tableOf("Contacts_Telecommunication");
    ASSERT_TRUE(telecoms);
    ASSERT_EQ(telecoms->displayGroup()->displayedObjects().count(), 1u);
    telecoms->displayGroup()->selectObject(telecoms->displayGroup()->displayedObjects().objectAtIndex(0));
    {
        RecordingDesktop desktop;
        click("Dial");
        EXPECT_EQ(desktop.opened, std::vector<std::string> {"http://holzhof.example"});
    }

    showPage("Info");
    click("NAK Member");
    click("Save");
    auto stored = readingLogOn();
    ASSERT_TRUE(stored);
    auto there = stored->editingContext()->objectWithPrimaryKey(business->primaryKey().get(), *text("Contacts_Business"));
    ASSERT_TRUE(there);
    EXPECT_TRUE(there->role(*text("NAKMember")));
}

// The Classes page lists the company's contact classes; Remove takes the chosen one away from the
// company and keeps it for others, New adds a class of the company's own; Save stores both.
TEST_F(ContactsCompanyViewerPages, TheClassesPageTakesAClassAwayAndAddsANewOne)
{
    auto classNamed = [&](const char* name) { return insertObject(*context, "Contacts_ContactClass", {{"name", text(name)}}); };
    auto wood = classNamed("Holz");
    auto forest = classNamed("Forst");
    classNamed("Kunde");
    for (const auto& each : {wood, forest})
        business->addObjectToBothSidesOfRelationshipWithKey(each.get(), *text("contactClasses"));
    company->addObjectToBothSidesOfRelationshipWithKey(forest.get(), *text("contactClasses"));
    context->saveChanges();

    openViewer(*business, "Classes");
    FormTableView* table = shownTableOf("Contacts_ContactClass");
    ASSERT_TRUE(table);
    OVDisplayGroup* classes = table->displayGroup();
    auto listed = [&] {
        std::vector<std::string> names;
        for (const auto& each : classes->displayedObjects().elements())
            names.push_back(valueText(static_cast<OVObject*>(each.get()), "name"));
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(listed(), (std::vector<std::string> {"Forst", "Holz"}));

    classes->selectObject(forest.get());
    press("Remove");
    EXPECT_EQ(listed(), std::vector<std::string> {"Holz"});
    press("New");
    auto* made = as<OVObject>(classes->selectedObject());
    ASSERT_TRUE(made);
    ASSERT_NE(made, wood.get());
    made->takeValueForKey(text("Säge").get(), *text("name"));
    click("Save");

    EXPECT_EQ(storedTextsOfRelated(*business, "contactClasses", "name"), (std::vector<std::string> {"Holz", "Säge"}));
    EXPECT_EQ(storedTextsOfRelated(*company, "contactClasses", "name"), std::vector<std::string> {"Forst"}) << "the class stays another's";
}
