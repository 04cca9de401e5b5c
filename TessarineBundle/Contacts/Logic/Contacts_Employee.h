#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class Date;
class Number;
class OVEditingContext;
class SRWebSession;

// Employees: a person working for a business as a database user. The employee of the logged-on
// user is remembered per log-on and user name (a log-on as another user, to another database or
// anew finds its own; a log-off forgets it); in a web session it is the visitor's.
class Contacts_Employee : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Employee)
public:
    // The employee of the context's user, registered in that context; in a web session's context
    // the session's employee.
    static Ref<OVObject> currentEmployeeWithEditingContext(OVEditingContext& context);
    // The last employee whose user has the name (letter case ignored); among several, those of the
    // default business ("Default_Business") when there are any.
    static Ref<OVObject> employeeWithEditingContext(OVEditingContext& context, const String& userName);
    static Ref<OVObject> employeeForUser(OVObject& user);
    static Ref<OVObject> employeeForWebsiteUser(OVObject& websiteUser);
    // The employee of the session's database user, else of its website user, else nil.
    static Ref<OVObject> employeeForWebSession(SRWebSession& session);
    // NO on a day an approved vacation or an illness covers (both ends at their stored times).
    static bool employeeAvailableAtDate(OVObject& employee, const Date& date);
    // The entitlement valid at 31 December of the year (the number 0 without one), with the days
    // carried over when the year is the employee's current one and they count, less the working
    // days the approved vacations take in that year.
    static Ref<Number> remainingVacationEntitlementForEmployee(OVObject& employee, int year);
    // Stores the remaining entitlement of the employee's current year.
    static void calculateRemainingVacationEntitlementForEmployee(OVObject& employee);
    // The illness days of the year, cut to a whole number; nil for the year 0.
    static Ref<Number> illnessDaysForEmployee(OVObject& employee, int year);

    // The person's name.
    Ref<Object> name(OVObject& employee);
    // A new employee's entitlement refers to the year it is made in.
    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& employee) override;
    // A new entitlement, carry-over or Saturday rule rewrites the stored remaining entitlement.
    void didChangeProperty(const String& key, OVObject& employee) override;
};
