// The persons' web pages (none fetches all persons): the list found by the beginning of a name, with Edit and New, and the
// page of one person with Save and Delete. The pages' classes (Contacts_PersonsPage,
// Contacts_PersonPage) handle the buttons.

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

namespace {

constexpr const char* personsPageBody = R"(name = Persons; title = Persons; size = "600,420";
    displayGroups = ({ identifier = 1; entityName = Contacts_Person; fetchOnLoad = 0; sortKeys = ({ key = name; ascending = 1; }); });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,300,22"; label = "Search:"; editable = 1; },
        { identifier = 3; kind = Button; rect = "0,0,90,24"; title = Search; type = 1; },
        { identifier = 4; kind = TableView; rect = "0,40,580,280"; allowsEmptySelection = 1;
            columns = ({ key = lastname; label = "Last name"; width = 220; }, { key = firstname; label = "First name"; width = 220; }); },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Edit; type = 1; },
        { identifier = 6; kind = Button; rect = "0,0,90,24"; title = New; type = 1; },
        { identifier = 7; kind = Box; boxType = 1; rect = "0,0,400,24"; elements = (2, 3); },
        { identifier = 8; kind = Box; boxType = 1; rect = "0,330,200,24"; elements = (5, 6); },
        { identifier = 9; kind = Box; boxType = 0; title = Persons; elements = (7, 4, 8); }
    );
    connections = (
        { kind = TableView; owner = 4; target = 1; aspect = displayGroup; },
        { kind = Outlet; owner = -2; target = 2; aspect = seekField; },
        { kind = Outlet; owner = -2; target = 1; aspect = personDisplayGroup; },
        { kind = Action; owner = 3; target = -2; aspect = action; outlet = fetch; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = edit; },
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = new; }
    );
})";

constexpr const char* personPageBody = R"(name = Person; title = Person; size = "420,160";
    displayGroups = ({ identifier = 1; entityName = Contacts_Person; fetchOnLoad = 0; });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,300,22"; label = "Last name:"; editable = 1; },
        { identifier = 3; kind = Value; rect = "0,0,300,22"; label = "First name:"; editable = 1; },
        { identifier = 4; kind = Button; rect = "0,0,90,24"; title = Save; type = 1; },
        { identifier = 5; kind = Button; rect = "0,0,90,24"; title = Delete; type = 1; },
        { identifier = 6; kind = Box; boxType = 1; rect = "0,60,200,24"; elements = (4, 5); },
        { identifier = 7; kind = Box; boxType = 0; title = Person; elements = (2, 3, 6); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = lastname; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = firstname; },
        { kind = Outlet; owner = -2; target = 1; aspect = personDisplayGroup; },
        { kind = Action; owner = 4; target = -2; aspect = action; outlet = save; },
        { kind = Action; owner = 5; target = -2; aspect = action; outlet = delete; }
    );
})";

} // namespace

void addPersonPageRows(ContactsMetaRows& rows)
{
    // Named after their classes: the demo's page is "Persons".
    rows.addPage("PersonsPage", ContactsFormIdentifiers::personsPage, personsPageBody);
    rows.addPage("PersonPage", ContactsFormIdentifiers::personPage, personPageBody);
    rows.addTranslation("PersonsPage", "Persons", "Personen");
    rows.addTranslation("PersonPage", "Person", "Person");
}
