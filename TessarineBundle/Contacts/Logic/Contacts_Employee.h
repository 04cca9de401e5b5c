#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class Date;
class Number;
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
