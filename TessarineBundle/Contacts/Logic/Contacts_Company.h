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
    // The names of its categories and products, joined with ", ".
    Ref<Object> categoriesString(OVObject& company);
    Ref<Object> productsString(OVObject& company);
    // The people working for the company now: their relation has no end or ends after now.
    Ref<Object> companyContacts(OVObject& company);
    // The last company contact marked for surveys, for executive news.
    Ref<Object> surveyCompanyContact(OVObject& company);
    Ref<Object> execNewsCompanyContact(OVObject& company);

    Ref<Array> changePropertyRules() override;
    Ref<Array> saveObjectRules() override;
    // New categories or products are listed anew; a company made another's agency takes the role
    // "Agency"; then the contacts' cascade.
    void didChangeProperty(const String& key, OVObject& company) override;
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
    // The employee of the logged-on user (Contacts_Employee).
    static Ref<OVObject> currentEmployeeWithEditingContext(OVEditingContext& context);
    // The current employee's profit centre shows only its business in the businesses and selects
    // (selectOnly) or alone shows the centre in the profit centres; without one the settings
    // "Default_Business" and "Default_ProfitCenter" select the last displayed of each whose name
    // begins with them.
    static void forceBusinessOnDisplayGroup(OVDisplayGroup& businesses, OVDisplayGroup& profitCenters, bool selectOnly = false);
};
