#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class OVEditingContext;

// Employees: a person working for a business as a database user. The employee of the logged-on
// user is remembered per database and user name (a log-on as another user or to another database
// finds its own), and found again when the remembered one is gone.
class Contacts_Employee : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Employee)
public:
    static Ref<OVObject> currentEmployeeWithEditingContext(OVEditingContext& context);
    // The last employee whose user has the name (letter case ignored); among several, those of the
    // default business ("Default_Business") when there are any.
    static Ref<OVObject> employeeWithEditingContext(OVEditingContext& context, const String& userName);
    static Ref<OVObject> employeeForUser(OVObject& user);

    // The person's name.
    Ref<Object> name(OVObject& employee);
    // A new employee's entitlement refers to the year it is made in.
    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& employee) override;
};
