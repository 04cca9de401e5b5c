/*
 * Registers the person page's class and gives it the person form's identifier as its resource
 * name.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_PersonPage.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

DEFINE_CLASS(Contacts_PersonPage, ContactsObjectWebPage, );

Ref<String> Contacts_PersonPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::personPage); }
