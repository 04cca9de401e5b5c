// Links of objects: the mails linked to a contact (the company viewer's Links page lists them
// beside its other links).

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

void addObjectLinkRows(ContactsMetaRows& rows)
{
    auto emailLink = rows.addClass("EMailLink", nullptr);
    rows.addRelationship(*emailLink, "email", TXCategory::Reference, "Contacts_EMail");
    rows.addRelationship(rows.classNamed("Contact"), "emailLinks", TXCategory::AttributesWithBack, "Contacts_EMailLink");
    for (auto [key, english, german] : {std::tuple {"Links", "Links", "Verknüpfungen"}, {"Linked", "Linked", "Verknüpft"}, {"Position", "Position", "Position"}})
        rows.addTranslation(key, english, german);
}
