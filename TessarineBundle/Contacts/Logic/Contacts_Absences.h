#pragma once

#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"

class Array;

// Vacations: applied for, then approved (approvedBy set), which locks their days and times, keeps
// them from deletion and charges their working days against the employee's entitlement. Members
// of the calendar event family.
class Contacts_Holiday : public Contacts_Event {
    OBJECT_CLASS(Contacts_Holiday)
public:
    // The working days of a vacation or an illness in the year (-1: in any year): weekdays that are
    // no general holiday (Saturdays too for an employee working on them), a first day begun at a
    // time or a last day ended at one counting half. Days step as calendar days in the current zone.
    // nil without first or last day.
    static Ref<Object> vacationDaysInYear(int year, OVObject& absence);
    // The same with the general holidays fetched by the caller, once for many absences.
    static Ref<Object> vacationDaysInYear(int year, OVObject& absence, const Array& generalHolidays);
    // Counts the days of each listed vacation or illness ("vacationDays", "illnessDays") that has
    // not counted them yet (all of them again when asked), with the general holidays fetched once
    // for the whole list: what a form lists shows its days without a fetch per row.
    static void countDaysOfAbsences(const Array& absences, bool again = false);
    // The employee's approved vacations that overlap the year.
    static Ref<Array> holidayEventsForEmployee(OVObject& employee, int year);

    Ref<Object> vacationDays(OVObject& vacation);
    // "Vacation" once approved, else "ApplicationForLeave" (translated), with the employee's name.
    Ref<Object> publicSubject(OVObject& vacation);

    // Only a vacation with first and last day is approved.
    bool shouldChangePropertyToValue(const String& key, Object* value, OVObject& vacation) override;
    Ref<Array> changePropertyRules() override;
    Ref<Array> deleteObjectRules() override;
    // A vacation without last day ends on its first; then the family's check.
    std::shared_ptr<Exception> validateForSave(OVObject& vacation) override;
    // A new approval, or its withdrawal, rewrites the employee's stored remaining entitlement;
    // then the family's changes.
    void didChangeProperty(const String& key, OVObject& vacation) override;
};

class Contacts_Illness : public Contacts_Event {
    OBJECT_CLASS(Contacts_Illness)
public:
    // The employee's illnesses that overlap the year.
    static Ref<Array> illnessEventsForEmployee(OVObject& employee, int year);

    Ref<Object> illnessDays(OVObject& illness);
    // "Illness" (translated) with the employee's name.
    Ref<Object> publicSubject(OVObject& illness);
    std::shared_ptr<Exception> validateForSave(OVObject& illness) override;
};
