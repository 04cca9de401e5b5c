#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class Array;
class Date;
class MutableArray;

// The calendar event family: every kind of calendar entry (appointment, meeting, memo, absence,
// vacation, illness, birthday, public holiday) answers these derived keys and keeps these rules.
// A new entry is readable but not changeable by group and others and private when the setting
// "PrivateEvents" says so; only ROOT and the owner change that; a private entry shows its subject
// only to the owner, its employee and the employees intimate with that one. First and last day
// stay in order, and a saved entry has a calendar identifier (UID).
class Contacts_Event : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Event)
public:
    // The entry's times on the day ("%H:%M"): start and end, "start - ..." on the first day of a
    // multi-day entry, "... - end" on its last; empty without a day or times.
    static Ref<String> stringForEvent(OVObject& event, const Date* day, const String& fromKey, const String& toKey);
    // The same from the entry's local day numbers and the clock texts of its start and end, for
    // the day of that number.
    static Ref<String> timeTextOfDay(long long day, long long firstDay, long long lastDay, String* from, String* to);
    // "Europe/Berlin:<day>T<time>" of the day with the entry's start time, or with its end time
    // (else its start) for the stop, which is never before the start; "000000" without a time.
    static Ref<String> iCalStampOfDay(OVObject& event, const Date& day, bool stop);
    // The DTEND property of the stamps ("DTEND;TZID=" and the stop); empty when they are equal.
    static Ref<String> iCalStopEntry(Object* start, Object* stop);
    // The subject as those who may not see a private entry's subject see it: "Contacts_41" for an
    // entry with a place or a contact, else "Contacts_11"; nil when the current user may see it.
    static Ref<Object> hiddenSubject(OVObject& event);

    // The kinds a period shows (ContactsEventPeriod.cpp).
    struct PeriodKinds {
        bool appointments = true;
        bool birthdays = false;
        bool memos = true;
        bool holidays = true;
        bool suppressGeneralHolidays = false;
    };
    // The entries of the employees from the first to the last day, both included, of the kinds:
    // single entries, the days of multi-day entries and the occurrences of repeated ones as
    // Contacts_EventShadow, in no particular order; birthdays (when shown) and public holidays
    // (unless suppressed) of everybody. nil without either day. Five fetches at most.
    static Ref<MutableArray> eventsFrom(const Date* from, const Date* to, const PeriodKinds& kinds, const Array& employees, OVEditingContext& context);
    // The days of the multi-day entries inside the period, at most 31 from the later of the
    // entry's and the period's first day; empty without a day or entries.
    static Ref<Array> shadowsForEvents(const Array& events, const Date* from, const Date* to);
    // The days the repeated entries fall on in the period (daily, weekly, monthly, yearly).
    static Ref<Array> shadowsForRepetitions(const Array& events, const Date* from, const Date* to);
    // The class identifier of the kind (its meta class's "txclassId"); nil when the model lacks it.
    static Ref<Object> classIdOfKind(OVEditingContext& context, const char* entityName);
    // Every entry or occurrence without a calendar identifier gets one.
    static void ensureExistenceOfiCalUniqueIDForEvents(const Array& events);

    // Derived values.
    Ref<Object> who(OVObject& event);
    Ref<Object> location(OVObject& event);
    // "24.12.2024 10:00 - 11:30 - Review"; the subject alone without a day.
    Ref<Object> shortDescription(OVObject& event);
    Ref<Object> publicSubject(OVObject& event);
    // "Europe/Berlin:20241224T100000", the stop never before the start; the stop entry is a whole
    // DTEND property, empty when the stop is the start.
    Ref<Object> iCalStartTimeString(OVObject& event);
    Ref<Object> iCalStopTimeString(OVObject& event);
    Ref<Object> iCalStopTimeEntry(OVObject& event);
    // The creation moment, and now, in UTC ending in "Z".
    Ref<Object> iCalCreatedTimeString(OVObject& event);
    Ref<Object> iCalModifiedTimeString(OVObject& event);
    Ref<Object> iCalCommonNameOfAttendee(OVObject& event);
    Ref<Object> iCalMailTo(OVObject& event);
    Ref<Object> timeString(OVObject& event);
    // The times widened by the lead time in hours.
    Ref<Object> absentFrom(OVObject& event);
    Ref<Object> absentTo(OVObject& event);
    Ref<Object> absenceString(OVObject& event);
    Ref<Object> abbreviatedWeekdayName(OVObject& event);
    // The activity records' hours; nil without records or when one has none.
    Ref<Object> hours(OVObject& event);
    // From start to end time in hours, negative when the end lies before the start.
    Ref<Object> duration(OVObject& event);

    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& event) override;
    bool shouldChangeProperty(const String& key, OVObject& event) override;
    std::shared_ptr<Exception> validateForSave(OVObject& event) override;
    void didChangeProperty(const String& key, OVObject& event) override;
};

// Memos: the family unchanged.
class Contacts_Memo : public Contacts_Event {
    OBJECT_CLASS(Contacts_Memo)
};

// A meeting an employee organises for its guests (`meeting_guests`, Contacts_Invitation.h). Once a
// guest has confirmed, its day and start stay ("Contacts_39"); deleting it leaves the guests'
// appointments for it in their calendars, no longer tied to it.
class Contacts_Meeting : public Contacts_Event {
    OBJECT_CLASS(Contacts_Meeting)
public:
    bool shouldChangeProperty(const String& key, OVObject& meeting) override;
    std::shared_ptr<Exception> validateForDelete(OVObject& meeting) override;
};

class Contacts_Absence : public Contacts_Event {
    OBJECT_CLASS(Contacts_Absence)
};

// An appointment made the guest's copy of a meeting takes the meeting's days, times, subject and
// remark, and the organiser's person as its contact.
class Contacts_Appointment : public Contacts_Event {
    OBJECT_CLASS(Contacts_Appointment)
public:
    void didChangeProperty(const String& key, OVObject& appointment) override;
};

// A person's yearly birthday: it repeats every year and has neither last day nor times; its person
// links back to it.
class Contacts_Birthday : public Contacts_Event {
    OBJECT_CLASS(Contacts_Birthday)
public:
    bool shouldChangePropertyToValue(const String& key, Object* value, OVObject& birthday) override;
    Ref<Array> changePropertyRules() override;
    void didChangeProperty(const String& key, OVObject& birthday) override;
};
