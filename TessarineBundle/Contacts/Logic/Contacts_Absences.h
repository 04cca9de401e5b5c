#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class Array;

// Vacations: applied for, then approved (approvedBy set), which locks their days and times, keeps
// them from deletion and charges their working days against the employee's entitlement.
class Contacts_Holiday : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Holiday)
public:
    // The working days of a vacation or an illness in the year (-1: in any year): weekdays that are
    // no general holiday (Saturdays too for an employee working on them), a first day begun at a
    // time or a last day ended at one counting half. Days step as calendar days in the current zone.
    // nil without first or last day.
    static Ref<Object> vacationDaysInYear(int year, OVObject& absence);
    // The same with the general holidays fetched by the caller, once for many absences.
    static Ref<Object> vacationDaysInYear(int year, OVObject& absence, const Array& generalHolidays);
    // The employee's approved vacations that overlap the year.
    static Ref<Array> holidayEventsForEmployee(OVObject& employee, int year);

    Ref<Object> vacationDays(OVObject& vacation);

    // Only a vacation with first and last day is approved.
    bool shouldChangePropertyToValue(const String& key, Object* value, OVObject& vacation) override;
    Ref<Array> changePropertyRules() override;
    Ref<Array> deleteObjectRules() override;
    // A vacation without last day ends on its first.
    std::shared_ptr<Exception> validateForSave(OVObject& vacation) override;
    // A new approval, or its withdrawal, rewrites the employee's stored remaining entitlement.
    void didChangeProperty(const String& key, OVObject& vacation) override;
};

class Contacts_Illness : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Illness)
public:
    // The employee's illnesses that overlap the year.
    static Ref<Array> illnessEventsForEmployee(OVObject& employee, int year);

    Ref<Object> illnessDays(OVObject& illness);
    std::shared_ptr<Exception> validateForSave(OVObject& illness) override;
};
