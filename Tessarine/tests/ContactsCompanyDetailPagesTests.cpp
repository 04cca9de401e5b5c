// The company viewer's Roles and Subsidiaries pages and the role assignment form, opened from the
// menu on a real SQLite file: the roles a company's accounts take (of a module outside the system,
// whose forms this database does not hold), the subsidiaries made there, and the people of
// companies fetched by their roles and given another.

#include "Entavo/DatabaseContexts/OVDatabaseEditingContext.h"
#include "Entavo/MetaObjects/TXClass.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Entavo/Observing/OVObserving.h"
#include "Entavo/MetaObjects/TXModule.h"
#include "Entavo/Model/OVModel.h"
#include "Objekto/Objects/OVObjectExtension.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Tessarine/LogOn/LogOnImport.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

class ContactsCompanyDetailPages : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        if (HasFatalFailure())
            return;
        addAccountRoles();
        if (HasFatalFailure())
            return;
        launch();
        ASSERT_TRUE(controller->databaseConnection());
        list = openContactsForm("Companies", ContactsFormIdentifiers::companies);
        ASSERT_TRUE(list);
        OVDisplayGroup* companies = listOf("Contacts_Company");
        ASSERT_TRUE(companies);
        context = companies->dataSource()->editingContext();
        company = insertObject(*context, "Contacts_Company", {{"name", text("Holzhof")}});
        other = insertObject(*context, "Contacts_Company", {{"name", text("Sägewerk")}});
        debitor = insertObject(*context, "Contacts_Debitor", {{"contact", company}});
        otherDebitor = insertObject(*context, "Contacts_Debitor", {{"contact", other}});
        creditor = insertObject(*context, "Contacts_Creditor", {{"company", company}});
        context->saveChanges();
        otherDebitor->takeRole(*text("BulkItemCustomer"));
        context->saveChanges();
    }

    // A module beyond this system gives debitors the roles of a bulk-item customer and of a
    // gravel buyer (a role no form is known for), creditors that of a bulk-item supplier; the
    // roles' tables are made as a ROOT log-on with an update makes them.
    void addAccountRoles()
    {
        quit();
        auto root = logOnToFile(*databaseFile(), "ROOT", true);
        ASSERT_TRUE(root);
        auto* meta = as<OVDatabaseEditingContext>(root->editingContext());
        ASSERT_TRUE(meta);
        auto application = meta->applicationNamed(*text("Tessarine"));
        auto* contacts = as<TXModule>(meta->moduleNamed(*text("Contacts")).get());
        ASSERT_TRUE(application && contacts);
        auto logistics = meta->createModule(*text("Logistics"));
        meta->addModuleToApplication(*logistics, *application);
        auto debitors = meta->classNamedModule(*text("Debitor"), contacts);
        auto creditors = meta->classNamedModule(*text("Creditor"), contacts);
        ASSERT_TRUE(debitors && creditors);
        meta->createRole(*text("BulkItemCustomer"), *debitors, *logistics);
        meta->createRole(*text("GravelBuyer"), *debitors, *logistics);
        meta->createRole(*text("BulkItemSupplier"), *creditors, *logistics);
        meta->saveChanges();
        root = nullptr;
        endOfEvent();
        // A log-on loads the application anew, with the roles' entities.
        auto updating = logOnToFile(*databaseFile(), "ROOT", true);
        ASSERT_TRUE(updating);
        Ref<OVModel> model = updating->editingContext()->model();
        updating = nullptr;
        endOfEvent();
        ScopedUserDefault suppressed("SuppressSQLAffirmation", "YES"_s.get());
        LogOnImport::synchronizeSchema(*model);
        LogOnImport::forgetForceUpdate();
    }

    void openViewer(const char* page)
    {
        viewer = as<FBMarkupController>(list->openViewerForObject(company.get(), nullptr, false));
        ASSERT_TRUE(viewer && viewer->mainWin());
        window = viewer->mainWin();
        showPage(page);
    }

    // The page's buttons of the title, left to right.
    std::vector<Button*> buttonsTitled(const char* title) const
    {
        std::vector<Button*> found;
        for (Button* button : viewsIn<Button>(*window))
            if (button->title()->utf8() == title && button->window() && !button->isHiddenOrHasHiddenAncestor())
                found.push_back(button);
        std::sort(found.begin(), found.end(), [](Button* a, Button* b) { return a->convertPointToView({0, 0}, nullptr).x < b->convertPointToView({0, 0}, nullptr).x; });
        return found;
    }

    void press(const char* title, size_t index = 0)
    {
        auto buttons = buttonsTitled(title);
        ASSERT_GT(buttons.size(), index) << "no button " << title;
        buttons[index]->performClick(nullptr);
        endOfEvent();
    }

    // The visible table whose first column has the title.
    FormTableView* tableHeaded(const char* title) const
    {
        for (FormTableView* table : viewsIn<FormTableView>(*window))
            if (!table->isHiddenOrHasHiddenAncestor() && !table->tableColumns().empty()
                && textOfValue(table->tableColumns().front()->headerCell()->objectValue()) == title)
                return table;
        ADD_FAILURE() << "no table headed " << title;
        return nullptr;
    }

    // Each role of the table with the colour its cell is drawn in ("black", "grey").
    std::vector<std::pair<std::string, std::string>> roleColours(FormTableView& table)
    {
        std::vector<std::pair<std::string, std::string>> shown;
        auto* association = as<FBTableViewAssociation>(table.delegate());
        if (!association) {
            ADD_FAILURE() << "the role table is not bound";
            return shown;
        }
        for (long row = 0; row < table.numberOfRows(); ++row) {
            auto cell = make<TextFieldCell>();
            association->tableViewWillDisplayCellForTableColumnRow(&table, cell.get(), table.tableColumns().front().get(), row);
            Color* colour = cell->textColor();
            const std::string name = cell->stringValue()->utf8();
            shown.emplace_back(name, colour && colour->isEqual(Color::blackColor().get()) ? "black"
                    : colour && colour->isEqual(Color::lightGrayColor().get())            ? "grey"
                                                                                           : "other");
        }
        return shown;
    }

    void selectRow(FormTableView& table, const char* name)
    {
        OVDisplayGroup* group = table.displayGroup();
        ASSERT_TRUE(group);
        for (const auto& each : group->displayedObjects().elements())
            if (valueText(static_cast<OVObject*>(each.get()), "name") == name) {
                group->selectObject(each.get());
                endOfEvent();
                return;
            }
        ADD_FAILURE() << "no row " << name;
    }

    // The names of the company's branch offices as the file holds them, sorted.
    std::vector<std::string> storedBranchOffices() { return storedTextsOfRelated(*company, "branchOffices", "name"); }

    FBMarkupController* list = nullptr;
    FBMarkupController* viewer = nullptr;
    OVEditingContext* context = nullptr;
    Ref<OVObject> company;
    Ref<OVObject> other;
    Ref<OVObject> debitor;
    Ref<OVObject> otherDebitor;
    Ref<OVObject> creditor;
};

// The roles page lists the company's own accounts; the roles the selected debitor holds are black,
// the others grey, and they switch when the page shows another company's debitor; a role taken is
// stored, taken once only, and opening its form (not in this database) beeps.
TEST_F(ContactsCompanyDetailPages, TheRolesPageShowsAndGivesTheAccountsRoles)
{
    // Opening the window reads no accounts: every debitor and creditor of the file would be read.
    openViewer("Links");
    for (FormTableView* table : viewsIn<FormTableView>(*window))
        for (const char* accounts : {"Debitor", "Creditor"})
            if (!table->tableColumns().empty() && textOfValue(table->tableColumns().front()->headerCell()->objectValue()) == accounts)
                EXPECT_EQ(table->displayGroup()->displayedObjects().count(), 0u) << accounts;
    showPage("Roles");
    FormTableView* debitors = tableHeaded("Debitor");
    FormTableView* debitorRoles = tableHeaded("Debitor roles");
    FormTableView* creditorRoles = tableHeaded("Creditor roles");
    ASSERT_TRUE(debitors && debitorRoles && creditorRoles);
    EXPECT_EQ(debitors->displayGroup()->displayedObjects().count(), 1u) << "the company's own debitor only";
    EXPECT_EQ(roleColours(*debitorRoles), (std::vector<std::pair<std::string, std::string>> {{"BulkItemCustomer", "grey"}, {"GravelBuyer", "grey"}}));
    EXPECT_EQ(roleColours(*creditorRoles), (std::vector<std::pair<std::string, std::string>> {{"BulkItemSupplier", "grey"}}));

    // Another company's debitor, which holds the bulk-item role, shown on the page.
    debitors->displayGroup()->setObjectArray(Array::withObjects({otherDebitor}).get());
    debitors->displayGroup()->selectObject(otherDebitor.get());
    EXPECT_EQ(roleColours(*debitorRoles), (std::vector<std::pair<std::string, std::string>> {{"BulkItemCustomer", "black"}, {"GravelBuyer", "grey"}}));
    collectMessages();
    const unsigned long beepsBefore = Application::beepCount();
    selectRow(*debitorRoles, "BulkItemCustomer");
    press("Assume", 0);
    EXPECT_EQ(Application::beepCount(), beepsBefore) << "a role held already opens nothing";
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(context->hasChanges()) << "and is not taken again";

    // The company's own debitor takes the role; its form waits for the role to be saved.
    debitors->displayGroup()->setObjectArray(Array::withObjects({debitor}).get());
    debitors->displayGroup()->selectObject(debitor.get());
    press("Assume", 0);
    EXPECT_TRUE(hasRole(*debitor, *text("BulkItemCustomer")));
    EXPECT_EQ(roleColours(*debitorRoles), (std::vector<std::pair<std::string, std::string>> {{"BulkItemCustomer", "black"}, {"GravelBuyer", "grey"}}));
    EXPECT_EQ(messages, (std::vector<std::string> {contactsMessage("Contacts_12")->utf8()}));
    press("Open", 0);
    EXPECT_EQ(messages.size(), 2u) << "unsaved changes: the role's form would not see the role";
    EXPECT_EQ(Application::beepCount(), beepsBefore);
    press("Save");
    press("Open", 0);
    EXPECT_EQ(Application::beepCount(), beepsBefore + 1) << "the bulk-item customers' form is not in this database";
    selectRow(*debitorRoles, "GravelBuyer");
    press("Open", 0);
    EXPECT_EQ(Application::beepCount(), beepsBefore + 1) << "a role without a form opens nothing";
    EXPECT_EQ(messages.size(), 2u);
    auto later = readingLogOn();
    ASSERT_TRUE(later);
    auto stored = later->editingContext()->objectWithPrimaryKey(debitor->primaryKey().get(), *text("Contacts_Debitor"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(hasRole(*stored, *text("BulkItemCustomer"))) << "the role is stored";
}

// The roles page refreshes on a change of the company only while it is shown.
TEST_F(ContactsCompanyDetailPages, TheRolesPageFollowsTheCompanyOnlyWhileShown)
{
    openViewer("Roles");
    FormTableView* debitors = tableHeaded("Debitor");
    ASSERT_TRUE(debitors);
    OVDisplayGroup* accounts = debitors->displayGroup();
    auto shownDebitorContact = [&] { return valueText(as<OVObject>(accounts->selectedObject()), "contact.name"); };
    EXPECT_EQ(shownDebitorContact(), "Holzhof");
    // The viewer's company, which its pages follow.
    OVDisplayGroup* companies = viewer->anchorDisplayGroup();
    ASSERT_TRUE(companies);
    showPage("Links");
    companies->setObjectArray(Array::withObjects({other}).get());
    companies->selectObject(other.get());
    EXPECT_EQ(shownDebitorContact(), "Holzhof") << "not refreshed behind another page";
    showPage("Roles");
    EXPECT_EQ(shownDebitorContact(), "Sägewerk") << "refreshed when shown";
}

// New on the Subsidiaries page makes a branch office of the company, named in the list (no viewer
// opens on the unsaved one: its edits would not reach this form); Save stores it, and Open shows
// it in its viewer.
TEST_F(ContactsCompanyDetailPages, NewMakesASubsidiaryNamedInTheList)
{
    openViewer("Subsidiaries");
    FormTableView* subsidiaries = tableOf("Contacts_BranchOffice");
    ASSERT_TRUE(subsidiaries);
    const size_t windowsBefore = visibleWindowsNow().size();
    press("New");
    EXPECT_EQ(visibleWindowsNow().size(), windowsBefore);
    auto* made = as<OVObject>(subsidiaries->displayGroup()->selectedObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isKindOfEntityNamed(*text("Contacts_BranchOffice")));
    EXPECT_TRUE(subsidiaries->tableColumns().front()->isEditable()) << "its name is typed in the list";
    made->takeValueForKey(text("Holzhof Nord").get(), *text("name"));
    press("Save");
    EXPECT_EQ(storedBranchOffices(), (std::vector<std::string> {"Holzhof Nord"}));

    press("Open");
    bool opened = false;
    for (Window* each : visibleWindowsNow())
        opened = opened || each->title()->utf8().find("Holzhof Nord") != std::string::npos;
    EXPECT_TRUE(opened) << "no window shows the subsidiary";
}

// Hears the changes of what it observes, with their masks.
class ContactsRoleChangeRecorder : public Object, public OVObserving {
    OBJECT_CLASS(ContactsRoleChangeRecorder)
public:
    void objectWillChange(Object*) override { heard.push_back("will"); }
    void objectWillChange(Object*, uint32_t mask) override { heard.push_back("will " + std::to_string(mask)); }
    void objectWillChange(Object*, uint32_t mask, Dictionary*) override { objectWillChange(nullptr, mask); }
    void objectDidChange(Object*) override { heard.push_back("did"); }
    void objectDidChange(Object*, uint32_t mask) override { heard.push_back("did " + std::to_string(mask)); }
    void objectDidChange(Object*, uint32_t mask, Dictionary*) override { objectDidChange(nullptr, mask); }
    std::vector<std::string> heard;
};
DEFINE_CLASS(ContactsRoleChangeRecorder, Object);

class ContactsRoleAssignment : public ContactsFormTest {
protected:
    void SetUp() override
    {
        ContactsFormTest::SetUp();
        if (HasFatalFailure())
            return;
        form = openContactsForm("Role Assignment", ContactsFormIdentifiers::roleAssignment);
        ASSERT_TRUE(form);
        roles = listOf("Contacts_ContactRole");
        people = listOf("Contacts_CompanyContact");
        ASSERT_TRUE(roles && people);
        context = roles->dataSource()->editingContext();
        buying = insertObject(*context, "Contacts_ContactRole", {{"name", text("Einkauf")}});
        selling = insertObject(*context, "Contacts_ContactRole", {{"name", text("Vertrieb")}});
        auto holzhof = insertObject(*context, "Contacts_Company", {{"name", text("Holzhof")}});
        auto saegewerk = insertObject(*context, "Contacts_Company", {{"name", text("Sägewerk")}});
        for (auto [name, role, company] : {std::tuple {"Berg, Anna", buying.get(), holzhof.get()}, {"Kurz, Karl", selling.get(), holzhof.get()},
                 {"Alt, Otto", static_cast<OVObject*>(nullptr), holzhof.get()}, {"Fremd, Fritz", buying.get(), saegewerk.get()}}) {
            auto person = insertObject(*context, "Contacts_Person", {{"name", text(name)}});
            auto relation = insertObject(*context, "Contacts_CompanyContact", {{"person", person}, {"role", Ref<Object>(role)}});
            company->addObjectToBothSidesOfRelationshipWithKey(relation.get(), *text("company_contacts"));
        }
        context->saveChanges();
        roles->fetch();
    }

    void chooseRoles(std::initializer_list<OVObject*> chosen)
    {
        auto selection = MutableArray::array();
        for (OVObject* role : chosen)
            selection->addObject(role);
        roles->selectObjects(*selection);
        endOfEvent();
    }

    // "person: role" of each listed relation, sorted.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> shown;
        for (const auto& each : people->displayedObjects().elements())
            shown.push_back(valueText(static_cast<OVObject*>(each.get()), "fullname") + ": " + valueText(static_cast<OVObject*>(each.get()), "role.name"));
        std::sort(shown.begin(), shown.end());
        return shown;
    }

    // "person: role" of each stored relation, read in a log-on of its own, sorted.
    std::vector<std::string> storedRoles()
    {
        auto later = readingLogOn();
        if (!later)
            return {};
        auto fetch = OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_CompanyContact").get(), nullptr, nullptr);
        std::vector<std::string> stored;
        Ref<Array> relations = later->editingContext()->objectsWithFetchSpecification(*fetch);
        for (const auto& each : relations->elements())
            stored.push_back(valueText(static_cast<OVObject*>(each.get()), "person.name") + ": " + valueText(static_cast<OVObject*>(each.get()), "role.name"));
        std::sort(stored.begin(), stored.end());
        return stored;
    }

    FBMarkupController* form = nullptr;
    OVDisplayGroup* roles = nullptr;
    OVDisplayGroup* people = nullptr;
    OVEditingContext* context = nullptr;
    Ref<OVObject> buying;
    Ref<OVObject> selling;
};

// Fetch without a role beeps; with roles it lists the people of any company holding one of them.
TEST_F(ContactsRoleAssignment, FetchListsThePeopleHoldingTheChosenRoles)
{
    const unsigned long beepsBefore = Application::beepCount();
    chooseRoles({});
    click("Fetch");
    EXPECT_EQ(Application::beepCount(), beepsBefore + 1);
    EXPECT_TRUE(listed().empty());
    chooseRoles({buying.get()});
    click("Fetch");
    EXPECT_EQ(listed(), (std::vector<std::string> {"Berg, Anna: Einkauf", "Fremd, Fritz: Einkauf"}));
    chooseRoles({buying.get(), selling.get()});
    click("Fetch");
    EXPECT_EQ(listed(), (std::vector<std::string> {"Berg, Anna: Einkauf", "Fremd, Fritz: Einkauf", "Kurz, Karl: Vertrieb"}));
}

// Apply gives the selected people the selected role, the list's observers told before and after;
// without a role it beeps and changes nothing. Save stores the roles.
TEST_F(ContactsRoleAssignment, ApplyGivesTheSelectedPeopleTheRole)
{
    chooseRoles({buying.get()});
    click("Fetch");
    people->selectAll();
    chooseRoles({});
    const unsigned long beepsBefore = Application::beepCount();
    click("Apply");
    EXPECT_EQ(Application::beepCount(), beepsBefore + 1);
    EXPECT_FALSE(context->hasChanges());

    auto recorder = make<ContactsRoleChangeRecorder>();
    OVObserverCenter::addObserver(recorder.get(), people);
    chooseRoles({selling.get()});
    click("Apply");
    OVObserverCenter::removeObserver(recorder.get());
    // The changes of the relations themselves reach the list's observers in between.
    ASSERT_FALSE(recorder->heard.empty());
    EXPECT_EQ(recorder->heard.front(), "will 2");
    EXPECT_EQ(recorder->heard.back(), "did 2");
    EXPECT_EQ(std::count(recorder->heard.begin(), recorder->heard.end(), "will 2"), std::count(recorder->heard.begin(), recorder->heard.end(), "did 2"));
    EXPECT_EQ(listed(), (std::vector<std::string> {"Berg, Anna: Vertrieb", "Fremd, Fritz: Vertrieb"}));
    click("Save");
    EXPECT_EQ(storedRoles(), (std::vector<std::string> {"Alt, Otto: (nil)", "Berg, Anna: Vertrieb", "Fremd, Fritz: Vertrieb", "Kurz, Karl: Vertrieb"}));
}
