#pragma once

#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"

class OVDisplayGroup;

// Companies: contacts that are organisations. Their document name turns "Miller, Anna" into
// "Anna Miller" (unless suppressNameReversal), a few attributes stay changeable on a qualified
// company, and none is saved without a name.
class Contacts_Company : public Contacts_Contact {
    OBJECT_CLASS(Contacts_Company)
public:
    Ref<Object> documentName(OVObject& company);
    Ref<Object> shortDescription(OVObject& company);
    Ref<Object> pefcCertificationString(OVObject& company);

    Ref<Array> changePropertyRules() override;
    Ref<Array> saveObjectRules() override;
};

// Businesses: the firms the users themselves run. Forms select the default business, the one
// whose name begins with the setting "Default_Business".
class Contacts_Business : public Contacts_Company {
    OBJECT_CLASS(Contacts_Business)
public:
    static Ref<OVObject> defaultBusinessWithEditingContext(OVEditingContext& context);
    // Fetches the group and selects the last displayed business the setting names; nil when it
    // names none.
    static Ref<OVObject> forceDefaultBusinessOnDisplayGroup(OVDisplayGroup& businesses);
    // The current employee, when the employees' logic is in the program; logged once while not.
    static Ref<OVObject> currentEmployeeWithEditingContext(OVEditingContext& context);
};
