// The persons' web pages (none fetches all persons): the list found by the beginning of a name, with
// Edit and New, and the page of one person with Save and Delete. The pages' classes
// (Contacts_PersonsPage, Contacts_PersonPage) handle the buttons.

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"
#include "TessarineBundle/Contacts/Model/ContactsWebPageBodies.h"

void addPersonPageRows(ContactsMetaRows& rows)
{
    // Named after their classes: the demo's page is "Persons".
    rows.addPage("PersonsPage", ContactsFormIdentifiers::personsPage,
        contactsSearchListPageBody("Persons", "Contacts_Person", "personDisplayGroup",
            "{ key = lastname; label = \"Last name\"; width = 220; }, { key = firstname; label = \"First name\"; width = 220; }")
            .c_str());
    rows.addPage("PersonPage", ContactsFormIdentifiers::personPage,
        contactsObjectPageBody("Person", "Contacts_Person", "personDisplayGroup", {{"Last name:", "lastname"}, {"First name:", "firstname"}}).c_str());
    rows.addTranslation("PersonsPage", "Persons", "Personen");
    rows.addTranslation("PersonPage", "Person", "Person");
}
