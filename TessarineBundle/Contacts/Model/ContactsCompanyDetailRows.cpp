// The role assignment form, the viewer of subsidiaries and the texts of the company viewer's Roles
// and Subsidiaries pages.

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The roles beside the people of companies: Fetch lists those holding the selected roles, Apply
// gives the selected people the selected role, Save stores it.
constexpr const char* roleAssignmentForm = R"({
    identifier = CONTACTS-ROLE-ASSIGNMENT; name = "Role Assignment"; title = "Role Assignment"; size = "660,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = CompanyContactRolesController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_ContactRole; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 2; entityName = Contacts_CompanyContact; observeObjects = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,180,320"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Roles; width = 160; }); },
        { identifier = 4; kind = TableView; rect = "0,0,450,320"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = fullname; label = Person; width = 160; }, { key = backTo_Company_company_contacts.name; label = Company; width = 160; },
            { key = role.name; label = Role; width = 110; }); },
        { identifier = 5; kind = Box; boxType = 1; elements = (3, 4); },
        { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Fetch; },
        { identifier = 7; kind = Button; rect = "0,0,80,24"; title = Apply; },
        { identifier = 8; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 9; kind = Box; boxType = 1; elements = (6, 7, 8); },
        { identifier = 10; kind = Box; boxType = 2; elements = (5, 9); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 4; target = 2; aspect = displayGroup; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "fetch:"; },
        { kind = Action; owner = 7; target = 30; aspect = action; outlet = "apply:"; },
        { kind = Action; owner = 8; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = roleDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = intermediateDisplayGroup; }
    );
})";

// The designated viewer of a branch office (a company's subsidiary): its name and address, saved.
constexpr const char* branchOfficeViewer = R"({
    identifier = contactsBranchOfficeViewer; name = ContactsBranchOfficeViewer; title = Subsidiary; size = "420,180";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_BranchOffice; };
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,400,22"; label = "Name:"; },
        { identifier = 3; kind = Value; rect = "0,0,400,22"; label = "Street:"; },
        { identifier = 4; kind = Value; rect = "0,0,120,22"; label = "ZIP:"; },
        { identifier = 5; kind = Value; rect = "0,0,270,22"; label = "City:"; },
        { identifier = 8; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 9; kind = Box; boxType = 2; elements = (2, 3, 8, 6); }
    );
    connections = (
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = "save:"; },
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = name; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = location.street; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = location.zip; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = location.city; }
    );
})";

} // namespace

// Hands both form texts to rows unchanged, one as a form of its own and one as the viewer tied to
// a class, and then adds the texts in two languages. The class Contacts_BranchOffice comes from
// addCompanyRows, so this function counts on those rows being there. Inside the form texts
// everything is wired by number: a connection names its owner and target by identifier, so
// renumbering an element means changing the connections and the box that lists it.
void addCompanyDetailRows(ContactsMetaRows& rows)
{
    // Fetch and Apply go to controller 30, while Save goes to the files owner, -2. The controller
    // sees the selections only through its two outlets: roleDisplayGroup is group 1, filled on
    // loading, and intermediateDisplayGroup is group 2. Both have autoSelect = 0, so neither asks
    // for a first row to be selected by itself. The raw string ends at the first closing
    // parenthesis followed by a quote, so no quoted text inside the form may end with a
    // parenthesis.
    rows.addForm("Role Assignment", ContactsFormIdentifiers::roleAssignment, roleAssignmentForm);
    // The class is looked up by name because addCompanyRows adds BranchOffice without keeping a
    // handle to it. The viewer edits name and, through the key path location.street, the address;
    // a branch office has both from Contact, since its own row adds just oldName.
    rows.addViewer(rows.classNamed("BranchOffice"), "ContactsBranchOfficeViewer", ContactsFormIdentifiers::branchOfficeViewer, branchOfficeViewer);
    // Naming std::tuple in the first entry gives the list its element type, three const char
    // pointers; the other entries are bare braces that convert to it, so one entry must keep the
    // type when the list is changed. The keys repeat the wording of the forms letter for letter,
    // as with Assume on the two buttons of the Roles page.
    for (auto [key, english, german] : {std::tuple {"Role Assignment", "Role Assignment", "Rollenzuordnung"}, {"Apply", "Apply", "Zuordnen"},
             {"Assume", "Assume", "Übernehmen"}, {"Debitor roles", "Debitor roles", "Debitorenrollen"},
             {"Creditor roles", "Creditor roles", "Kreditorenrollen"}, {"Subsidiaries", "Subsidiaries", "Filialen"}, {"Subsidiary", "Subsidiary", "Filiale"}})
        rows.addTranslation(key, english, german);
}
