// The contact classes form: the classes assigned to profit centres and so to their businesses.

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The profit centres beside the contact classes with the centre and business of each; Assign gives
// the selected classes the selected centre, Remove deletes them, New makes one named in the list.
constexpr const char* contactClassesForm = R"({
    identifier = CONTACTS-CONTACT-CLASSES; name = "Contact Classes"; title = "Contact Classes"; size = "700,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = ContactClassesController; }, { identifier = 31; className = ContactContactClassesController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_ProfitCenter; fetchOnLoad = 1; autoSelect = 0; },
                     { identifier = 2; entityName = Contacts_ContactClass; fetchOnLoad = 1; autoSelect = 0; });
    elements = (
        { identifier = 3; kind = TableView; rect = "0,0,240,320"; allowsEmptySelection = 1;
            columns = ({ key = name; label = "Profit centre"; width = 110; }, { key = backTo_Business_profitCenters.name; label = Business; width = 110; }); },
        { identifier = 4; kind = TableView; rect = "0,0,430,320"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
            columns = ({ key = name; label = Class; width = 150; editable = 1; }, { key = backTo_ProfitCenter_contactClasses.name; label = "Profit centre"; width = 120; },
            { key = backTo_Business_assignedContactClasses.name; label = Business; width = 140; }); },
        { identifier = 5; kind = Box; boxType = 1; elements = (3, 4); },
        { identifier = 6; kind = Button; rect = "0,0,80,24"; title = Assign; },
        { identifier = 7; kind = Button; rect = "0,0,80,24"; title = New; },
        { identifier = 8; kind = Button; rect = "0,0,80,24"; title = Remove; },
        { identifier = 9; kind = Button; rect = "0,0,80,24"; title = Save; },
        { identifier = 10; kind = Box; boxType = 1; elements = (6, 7, 8, 9); },
        { identifier = 11; kind = Box; boxType = 2; elements = (5, 10); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 1; aspect = displayGroup; },
        { kind = TableView; owner = 4; target = 2; aspect = displayGroup; },
        { kind = Action; owner = 6; target = 30; aspect = action; outlet = "assign:"; },
        { kind = Action; owner = 7; target = 2; aspect = action; outlet = insert; },
        { kind = Action; owner = 8; target = 31; aspect = action; outlet = "remove:"; },
        { kind = Action; owner = 9; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = profitCenterDisplayGroup; },
        { kind = Outlet; owner = 30; target = 2; aspect = contactClassesDisplayGroup; },
        { kind = Outlet; owner = 31; target = 2; aspect = contactClassesDisplayGroup; }
    );
})";

} // namespace

// Adds the form and then its labels to the caller's rows. The form works on profit centres and
// contact classes, but neither class is created here; the text names them as Contacts_ProfitCenter
// and Contacts_ContactClass, so renaming either one means changing the text too.
void addContactClassRows(ContactsMetaRows& rows)
{
    // Both controllers share group 2 with the classes table. Controller 30 also holds the profit
    // centre group, because assigning needs both sides, while 31 needs the classes alone. New goes
    // past the controllers and sends insert straight to group 2, and Save goes to the file's
    // owner, -2. Multiple selection is allowed in the classes table but not set for the centres,
    // so one centre can be given to, say, three classes in one Assign.
    rows.addForm("Contact Classes", ContactsFormIdentifiers::contactClasses, contactClassesForm);
    // The leading std::tuple gives the three braced entries after it their type, so an entry put
    // in front of it must take it over. "Profit centre" is a column label in both tables, and its
    // one entry here stands for both.
    for (auto [key, english, german] : {std::tuple {"Contact Classes", "Contact Classes", "Kontaktklassen"}, {"Profit centre", "Profit centre", "Kostenstelle"},
             {"Class", "Class", "Klasse"}, {"Assign", "Assign", "Zuweisen"}})
        rows.addTranslation(key, english, german);
}
