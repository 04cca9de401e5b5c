/*
 * Ties the general page for a single object to the company form; loading and saving stay with
 * ContactsObjectWebPage.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_CompanyPage.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

DEFINE_CLASS(Contacts_CompanyPage, ContactsObjectWebPage, );

Ref<String> Contacts_CompanyPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::companyPage); }
