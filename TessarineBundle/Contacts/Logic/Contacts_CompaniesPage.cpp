/*
 * Gives the general list page what is particular to companies: the form, the page for a single
 * company, the answer to an empty search and the first name of a new company.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_CompaniesPage.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_CompanyPage.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

DEFINE_CLASS(Contacts_CompaniesPage, ContactsListWebPage, );

Ref<String> Contacts_CompaniesPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::companiesPage); }

const Class& Contacts_CompaniesPage::objectPageClass() const { return Contacts_CompanyPage::staticClass(); }

Ref<Dictionary> Contacts_CompaniesPage::answerToEmptySearch(const Dictionary* sessionInfo, Object*)
{
    return pageWithMessage(*contactsMessage("Contacts_54"), sessionInfo, nullptr);
}

// The placeholder counts as a name, so the rule in Contacts_Company::saveObjectRules does not hold
// up a new company.
void Contacts_CompaniesPage::prepareNewObject(OVObject& company) { company.takeValueForKey(String::withUTF8("<untitled>").get(), *"name"_s); }
