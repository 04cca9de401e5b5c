#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// The logic every contact shares (persons, companies, businesses, branch offices): the derived
// values of its telecommunications, classes and bookkeeping accounts, who may make it private,
// the lock of a qualified contact and the changes that follow a change.
class Contacts_Contact : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Contact)
public:
    // Derived values.
    Ref<Object> documentName(OVObject& contact);
    Ref<Object> phone(OVObject& contact);
    Ref<Object> cellphone(OVObject& contact);
    Ref<Object> fax(OVObject& contact);
    Ref<Object> web(OVObject& contact);
    // The first address holding "@" and no blank.
    Ref<Object> email(OVObject& contact);
    Ref<Object> timeTableDescription(OVObject& contact);
    Ref<Object> commaSeparatedContactClassesString(OVObject& contact);
    // The document name cut to 40 characters.
    Ref<Object> ruvName(OVObject& contact);
    // The domestic account (no country, or one whose name begins with Deutschland or Germany),
    // else the foreign one.
    Ref<Object> ruvKreditorFestkontoVerbindlichkeit(OVObject& contact);
    Ref<Object> ruvDebitorFestkontoForderung(OVObject& contact);

    // Only ROOT and the contact's owner make it private or public.
    bool shouldChangeProperty(const String& key, OVObject& contact) override;
    // While the contact is qualified, its attributes are locked but for the exempt ones.
    Ref<Array> changePropertyRules() override;
    // A private contact loses the six lowest privileges, a public one gets them back; a data
    // protection consent date sets "dsgvoConfirmed", its removal clears it.
    void didChangeProperty(const String& key, OVObject& contact) override;

protected:
    // The qualified-contact lock.
    static Ref<Object> qualifiedContactLock();
};

// Branch offices keep their name in "oldName" in older databases: fetched without a name, they
// take it from there.
class Contacts_BranchOffice : public Contacts_Contact {
    OBJECT_CLASS(Contacts_BranchOffice)
public:
    void awakeFromFetchInEditingContext(OVEditingContext& context, OVObject& branchOffice) override;
};
