#pragma once

#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"

class Date;
class OVDisplayGroup;
class OVEditingContext;
struct ContactsHolidayFile;

// Public holidays: their time and end time are never changed by hand (the import sets the time
// past the rule), and they decide, with the weekends, which days are working days. Members of the
// calendar event family.
class Contacts_GeneralHoliday : public Contacts_Event {
    OBJECT_CLASS(Contacts_GeneralHoliday)
public:
    // The working-day rule over every general holiday of the context.
    static bool isGeneralHoliday(const Date& day, OVEditingContext& context, bool considerSaturdayAsWorkDay);
    // The file's holidays into the list: each updates the holiday of its UID (without one, the
    // holiday of its day and subject) or is made and inserted into the list; subject, day, a time
    // of day and the yearly repetition are taken. Nothing is saved. Answers how many were made.
    static size_t importHolidays(const ContactsHolidayFile& file, OVDisplayGroup& holidays);

    Ref<Array> changePropertyRules() override;
};
