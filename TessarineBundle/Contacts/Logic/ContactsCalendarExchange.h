#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "TessarineBundle/Contacts/Logic/ContactsMailCampaign.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"

class Array;
class Date;
class OVEditingContext;
class OVObject;
class String;
struct ContactsHolidayFile;

// The calendar's exchange with other calendar programs through iCalendar files.

// The entries and occurrences of the employees in the period, of the kinds, without public
// holidays, sorted by day and time, each entry given a UID when it had none (unsaved): what the
// calendar form prints and exports.
Ref<Array> contactsCalendarPeriodItems(const Date& from, const Date& to, Contacts_Event::PeriodKinds kinds, const Array& employees,
    OVEditingContext& context);

// The iCalendar text of the calendar's entries and occurrences, from the template "iCal": a
// private entry the current user may not see carries its neutral text, never its subject. nil
// when the template is missing.
Ref<String> contactsCalendarFileText(const Array& items);

// Makes or updates the employee's appointments from the file's events that begin after now, in
// the file's order, without saving; occurrences the export wrote ("#" in their UID) are skipped.
// An event's UID finds only an entry of that employee; an event without UID, or whose UID belongs
// to an entry of somebody else, gives a new appointment (the latter with a UID of its own). Each
// one gets the subject, the days and times (an end not after the start is none), the employee and
// becomes private.
void importContactsAppointments(const ContactsHolidayFile& file, OVObject& employee, OVEditingContext& context, const Date& now);

// The change mails of a save: for every employee who keeps the calendar in another program
// (`calendarToWeb`), one mail from and to the employee's address with the saved appointments of
// the employee, in their order, as "Data.ics"; its subject names the day and subject of a single
// appointment. An employee without an address gets none. The mail service's answers are logged.
// The number of mails handed on.
int mailContactsCalendarChanges(const Array& savedObjects, const ContactsMailSending& sending);
