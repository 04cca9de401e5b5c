/*
 * Ties the persons list to its form and names Contacts_PersonPage as the class of the page for a
 * single person.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_PersonsPage.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Logic/Contacts_PersonPage.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

DEFINE_CLASS(Contacts_PersonsPage, ContactsListWebPage, );

Ref<String> Contacts_PersonsPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::personsPage); }

const Class& Contacts_PersonsPage::objectPageClass() const { return Contacts_PersonPage::staticClass(); }
