// The companies' web pages (none fetches all companies): the list found by the beginning of a name,
// with Edit and New, and the page of one company with Save and Delete. The pages' classes
// (Contacts_CompaniesPage, Contacts_CompanyPage) handle the buttons.

#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"
#include "TessarineBundle/Contacts/Model/ContactsWebPageBodies.h"

void addCompanyPageRows(ContactsMetaRows& rows)
{
    rows.addPage("CompaniesPage", ContactsFormIdentifiers::companiesPage,
        contactsSearchListPageBody("Companies", "Contacts_Company", "companyDisplayGroup",
            "{ key = name; label = Name; width = 300; }, { key = location.city; label = City; width = 200; }")
            .c_str());
    rows.addPage("CompanyPage", ContactsFormIdentifiers::companyPage,
        contactsObjectPageBody("Company", "Contacts_Company", "companyDisplayGroup", {{"Name:", "name"}, {"Short name:", "shortName"}}).c_str());
    rows.addTranslation("CompaniesPage", "Companies", "Firmen");
    rows.addTranslation("CompanyPage", "Company", "Firma");
    rows.addTranslation("Short name:", "Short name:", "Kurzname:");
}
