/*
 * Answers texts for two kinds of relation objects by asking the objects they point to: the name
 * comes over a key path from the person or the contact, the categories are joined from the
 * relation's own list, and nothing is stored here.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_CompanyContact.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_CompanyContact, OVCustomClassProtocol,
    c.derivedKey("fullname", &Contacts_CompanyContact::fullname);
    c.derivedKey("categoriesString", &Contacts_CompanyContact::categoriesString););
DEFINE_CLASS(Contacts_Associate, OVCustomClassProtocol,
    c.derivedKey("name", &Contacts_Associate::name););

Ref<Object> Contacts_CompanyContact::fullname(OVObject& companyContact) { return nilForNull(companyContact.valueForKeyPath(*"person.name"_s)); }

Ref<Object> Contacts_CompanyContact::categoriesString(OVObject& companyContact) { return contactsNamesJoined(companyContact, "personCategories"); }

Ref<Object> Contacts_Associate::name(OVObject& associate) { return nilForNull(associate.valueForKeyPath(*"contact.name"_s)); }
