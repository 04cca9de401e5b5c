// The small entities that link contacts: the persons' relations to companies answer their names
// and categories, associates of contacts, the classes' profit centres and businesses, the
// contacts' e-mail links, and the role "NAKMember" of contacts.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

void addPartnerLinkRows(ContactsMetaRows& rows)
{
    TXClass& contact = rows.classNamed("Contact");
    rows.addDerived(rows.classNamed("CompanyContact"), {{"fullname", "String"}, {"categoriesString", "String"}});

    auto associate = rows.addClass("Associate", nullptr);
    rows.addRelationship(*associate, "contact", TXCategory::Reference, "Contacts_Contact");
    rows.addDerived(*associate, {{"name", "String"}});

    rows.addRelationship(rows.classNamed("ProfitCenter"), "contactClasses", TXCategory::ReferencesWithBack, "Contacts_ContactClass");
    rows.addRelationship(rows.classNamed("Business"), "assignedContactClasses", TXCategory::ReferencesWithBack, "Contacts_ContactClass");

    auto contactEmail = rows.addClass("ContactEmail", nullptr);
    rows.addRelationship(*contactEmail, "email", TXCategory::Reference, "Contacts_EMail");
    rows.addRelationship(contact, "contact_emails", TXCategory::AttributesWithBack, "Contacts_ContactEmail");

    rows.addRole(contact, "NAKMember");
    // The company viewer's page of the people working for the company.
    for (auto [key, english, german] : {std::tuple {"All", "All", "Alle"}, {"Categories", "Categories", "Kategorien"}})
        rows.addTranslation(key, english, german);
}
