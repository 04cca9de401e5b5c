// The person manager: the memberships of persons in companies with their roles, person categories
// and remarks, chosen by categories, roles and classes, exported and kept in step with the
// executive news' mailing lists.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The four lists to choose from (any of the chosen in each), the current memberships found with
// Search, and below them the selected membership's role; a double click opens the person.
constexpr const char* personManagerForm = R"({
    identifier = CONTACTS-PERSON-MANAGER; name = "Person Manager"; title = "Person Manager"; size = "820,600";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = PersonManagerController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_CompanyContact; observeObjects = 1; },
                     { identifier = 2; entityName = Contacts_CompanyCategory; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 3; entityName = Contacts_PersonCategory; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 4; entityName = Contacts_ContactRole; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 5; entityName = Contacts_ContactClass; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 6; kind = TableView; rect = "0,0,190,100"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = "Company categories"; width = 170; }); },
        { identifier = 7; kind = TableView; rect = "0,0,190,100"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = "Person categories"; width = 170; }); },
        { identifier = 8; kind = TableView; rect = "0,0,190,100"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Roles; width = 170; }); },
        { identifier = 9; kind = TableView; rect = "0,0,190,100"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Classes; width = 170; }); },
        { identifier = 10; kind = TableView; rect = "0,0,800,300"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = person.name; label = Person; width = 190; }, { key = backTo_Company_company_contacts.name; label = Company; width = 190; },
            { key = role.name; label = Role; width = 110; }, { key = execNews; label = News; width = 50; },
            { key = remark; label = Remark; width = 230; editable = 1; }); },
        { identifier = 11; kind = PopUp; rect = "0,0,200,24"; label = "Role:"; },
        { identifier = 12; kind = Button; rect = "0,0,80,24"; title = Search; },
        { identifier = 13; kind = Button; rect = "0,0,80,24"; title = CSV; },
        { identifier = 14; kind = Button; rect = "0,0,130,24"; title = "Correct news"; },
        { identifier = 15; kind = Button; rect = "0,0,130,24"; title = "Remove news"; },
        { identifier = 16; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 17; kind = Box; boxType = 1; elements = (6, 7, 8, 9); },
        { identifier = 18; kind = Box; boxType = 1; elements = (12, 13, 14, 15, 16); },
        { identifier = 19; kind = Box; boxType = 2; elements = (17, 10, 11, 18); }
    );
    connections = (
        { kind = TableView; owner = 6; target = 2; aspect = displayGroup; },
        { kind = TableView; owner = 7; target = 3; aspect = displayGroup; },
        { kind = TableView; owner = 8; target = 4; aspect = displayGroup; },
        { kind = TableView; owner = 9; target = 5; aspect = displayGroup; },
        { kind = TableView; owner = 10; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 10; target = 30; aspect = action; outlet = "contactDoubleClicked:"; },
        { kind = PopUp; owner = 11; target = 4; aspect = titles; outlet = name; },
        { kind = PopUp; owner = 11; target = 1; aspect = selectedObject; outlet = role; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 13; target = 30; aspect = action; outlet = "exportCSV:"; },
        { kind = Action; owner = 14; target = 30; aspect = action; outlet = "importCSV:"; },
        { kind = Action; owner = 15; target = 30; aspect = action; outlet = "importDelCSV:"; },
        { kind = Action; owner = 16; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 10; aspect = tableView; },
        { kind = Outlet; owner = 30; target = 2; aspect = companyCategoryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 3; aspect = personCategoryDisplayGroup; },
        { kind = Outlet; owner = 30; target = 1; aspect = companyContactDisplayGroup; },
        { kind = Outlet; owner = 30; target = 4; aspect = roleDisplayGroup; },
        { kind = Outlet; owner = 30; target = 5; aspect = contactClassDisplayGroup; }
    );
})";

} // namespace

// CompanyContact is looked up by name, so the rows that add that class must have run before. The
// form also relies on entities and keys that are not added here, such as Contacts_CompanyCategory,
// Contacts_ContactClass and execNews, while the remark, the role and the person categories come
// from the rows below.
void addPersonManagerRows(ContactsMetaRows& rows)
{
    // A membership's role (its "roleId"), its person categories and a remark.
    TXClass& companyContact = rows.classNamed("CompanyContact");
    // The form's table shows this attribute in its only column that is editable in place; the
    // column's key must stay "remark".
    rows.addAttributes(companyContact, {{"remark", "String"}});
    // The class is added under its bare name, while relationships and forms refer to it with the
    // module's prefix, as Contacts_ContactRole. Its name is what the list of roles and the titles
    // of the role pop-up show.
    rows.addClass("ContactRole", nullptr, {{"name", "String"}});
    // A single reference, because the pop-up sets one role on the selected membership through the
    // key "role", and the table reads role.name from it.
    rows.addRelationship(companyContact, "role", TXCategory::Reference, "Contacts_ContactRole");
    rows.addClass("PersonCategory", nullptr, {{"name", "String"}});
    // Many to many, unlike the role: a membership can have several person categories, and one
    // category can belong to many memberships. The form uses the categories only as a list to
    // choose from and has no element that assigns them.
    rows.addRelationship(companyContact, "personCategories", TXCategory::ManyToMany, "Contacts_PersonCategory");

    // The form text spells out its identifier, since a raw string cannot take in the constant,
    // while the description is stored under the constant. Both must name the same form, so change
    // them together.
    rows.addForm("Person Manager", ContactsFormIdentifiers::personManager, personManagerForm);
    // The keys repeat titles and labels of the form letter for letter, so a label changed there
    // needs its key changed here. Only the first entry spells out std::tuple: the list's element
    // type is deduced from it, and the other braced entries are converted to that type.
    for (auto [key, english, german] : {std::tuple {"Person Manager", "Person Manager", "Personenverwaltung"},
             {"Company categories", "Company categories", "Firmenkategorien"}, {"Person categories", "Person categories", "Personenkategorien"},
             {"Roles", "Roles", "Rollen"}, {"Role", "Role", "Rolle"}, {"News", "News", "News"},
             {"Correct news", "Correct news", "News korrigieren"}, {"Remove news", "Remove news", "News abbestellen"}})
        rows.addTranslation(key, english, german);
}

// Extends a class that must already be there, so it has to run after the rows that add Company.
void addCompanyIdentRows(ContactsMetaRows& rows)
{
    // A company's own identifier, by which a person's memberships are listed in the exports.
    rows.addAttributes(rows.classNamed("Company"), {{"companyIdent", "String"}});
}

// Both forms share the layout of editableListForm and differ in identifier, name and entity. The
// entities they list, Contacts_ContactRole and Contacts_PersonCategory, are added by
// addPersonManagerRows.
void addRoleAndPersonCategoryForms(ContactsMetaRows& rows)
{
    // One column dictionary without parentheses around it, because editableListForm supplies them.
    // The column has to be editable, as the form offers no other field for typing a name. Its
    // width of 300 fits into the table's 320, and that into the form's 340.
    constexpr const char* nameColumn = "{ key = name; label = Name; width = 300; editable = 1; }";
    // The same constant goes in twice, as the key of the description and inside its text, so the
    // two cannot drift apart. The temporary string behind c_str() lives until addForm returns,
    // which is long enough because addForm makes its own normalized text from it.
    rows.addForm("Roles", ContactsFormIdentifiers::contactRoles,
        editableListForm(ContactsFormIdentifiers::contactRoles, "Roles", "340,300", "Contacts_ContactRole", "0,0,320,200", nameColumn).c_str());
    rows.addForm("Person Categories", ContactsFormIdentifiers::personCategories,
        editableListForm(ContactsFormIdentifiers::personCategories, "Person Categories", "340,300", "Contacts_PersonCategory", "0,0,320,200", nameColumn)
            .c_str());
    // A key of its own beside "Person categories" from the person manager: the two differ in the
    // capital C and so give differently identified rows. "Roles" needs no row here, since
    // addPersonManagerRows already adds that key.
    rows.addTranslation("Person Categories", "Person Categories", "Personenkategorien");
}
