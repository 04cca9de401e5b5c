// The texts of the links of objects (the company viewer's Links page lists the contact's e-mail
// links, Contacts_ContactEmail, beside its other links).

#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

void addObjectLinkRows(ContactsMetaRows& rows)
{
    for (auto [key, english, german] : {std::tuple {"Links", "Links", "Verknüpfungen"}, {"Linked", "Linked", "Verknüpft"}, {"Position", "Position", "Position"}})
        rows.addTranslation(key, english, german);
}
