#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// A person's relation to a company (works for it, belongs to it): answers the person's name and
// the person categories of the relation as text.
class Contacts_CompanyContact : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_CompanyContact)
public:
    Ref<Object> fullname(OVObject& companyContact);
    // The names of the relation's person categories, joined with ", ".
    Ref<Object> categoriesString(OVObject& companyContact);
};

// An associate of a contact: named as its contact.
class Contacts_Associate : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Associate)
public:
    Ref<Object> name(OVObject& associate);
};
