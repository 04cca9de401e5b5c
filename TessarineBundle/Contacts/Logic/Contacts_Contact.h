#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// The logic every contact shares (persons, companies, businesses, branch offices): the derived
// values of its telecommunications, classes and bookkeeping accounts, who may make it private,
// the lock of a qualified contact and the changes that follow a change.
class Contacts_Contact : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Contact)
public:
    // YES unless contacts must be qualified ("ContactQualificationRequired") and this one is not.
    static bool contactReadyForUse(OVObject& contact);
    // The remark of the contact's last phone number.
    static Ref<Object> phoneRemarkForContact(OVObject& contact);
    // The template with each "<key path>" replaced by the text of the contact's value there, when
    // it has one; a path follows only the model's attributes, relationships and derived keys, so a
    // placeholder naming anything else stays as it is. Inserted text is not scanned again.
    static Ref<String> textAfterFillingPlaceHoldersWithContact(const String& text, OVObject& contact);
    static void addPhoneToContact(const String* number, OVObject& contact);
    // A new telecommunication of the kind; an empty address adds none.
    static void addAddressKindToContact(const String* address, OVObject* kind, OVObject& contact);
    // The last telecommunication of the kind numbered so gets the address, else a new one is added;
    // no kind of the number: nothing changes (logged).
    static void setAddressKindInContact(const String* address, int kind, OVObject& contact);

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
    // The last e-mail and web address (kinds 2 and 3), the last phone, fax and cell phone (0, 1
    // and 4), one of each kind, in the order of the kinds.
    Ref<Object> ruvOnlineCommunications(OVObject& contact);
    Ref<Object> ruvOfflineCommunications(OVObject& contact);
    // Only companies have people working for them: none here.
    Ref<Object> companyContacts(OVObject& contact);

    // Only ROOT and the contact's owner make it private or public.
    bool shouldChangeProperty(const String& key, OVObject& contact) override;
    // While the contact is qualified, its attributes are locked but for the exempt ones.
    Ref<Array> changePropertyRules() override;
    // A private contact loses the six lowest privileges, a public one gets them back; new vehicle
    // kinds are listed anew in "vehicleKindsString"; a new credit limit or overdraft permission
    // judges the contact's debitor again; a data protection consent date sets "dsgvoConfirmed",
    // its removal clears it.
    void didChangeProperty(const String& key, OVObject& contact) override;
    // Takes the contact off the maps of the map-layer module, when the program has it; never
    // refuses.
    std::shared_ptr<Exception> validateForDelete(OVObject& contact) override;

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
