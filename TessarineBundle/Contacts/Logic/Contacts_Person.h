#pragma once

#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"

// Persons: contacts that are human beings. The sort name "last, first" and the two names are kept
// in step both ways; an older free-text academic degree becomes the title object of that text
// when fetched.
class Contacts_Person : public Contacts_Contact {
    OBJECT_CLASS(Contacts_Person)
public:
    // The first and the last name, those present, divided by a blank.
    Ref<Object> fullname(OVObject& person);
    Ref<Object> documentName(OVObject& person);
    // "Frau" for sex 1, "Herr" otherwise.
    Ref<Object> salutationFromSex(OVObject& person);

    // A missing sort name is made from the names; a degree that a title has as its text becomes
    // that title (stored by the next save).
    void awakeFromFetchInEditingContext(OVEditingContext& context, OVObject& person) override;
    // A new first or last name makes the sort name; a sort name "last, first" sets the two names.
    // Only this person's step is held while the other side is set: custom logic goes on for every
    // other object, and a refused set leaves nothing held.
    void didChangeProperty(const String& key, OVObject& person) override;

    // "last, first", or the one of them present; nil without either.
    static Ref<String> sortName(OVObject& person);
    // The memberships in companies of the persons (stored ones, fetched in the context), ordered
    // by their company's identifier and then its name.
    static Ref<Array> companyContactsOfPersons(OVEditingContext& context, const Array& persons);
};
