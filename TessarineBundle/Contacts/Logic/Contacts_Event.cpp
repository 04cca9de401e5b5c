/*
 * Turns the stored days and clock times of calendar entries into display texts, iCalendar stamps
 * and hour figures, and corrects an entry's values when it is created, changed or saved. The
 * methods get the entry as an argument and read it by key. Days and clock times are separate
 * values, so a text takes its day from one and its time from the other, and a missing one leads to
 * a shorter text, a placeholder or null. The change hooks run after an assignment; a kind that
 * overrides one does its own step first and then calls that of Contacts_Event.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/TimeZone.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsLocalTime.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include <cmath>

// Each key here is answered by a method instead of a stored value. Code that reads by key depends
// on the entry being listed: absenceString passes the names "absentFrom" and "absentTo" to
// stringForEvent, which fetches them with valueForKey.
DEFINE_CLASS(Contacts_Event, OVCustomClassProtocol,
    c.derivedKey("who", &Contacts_Event::who);
    c.derivedKey("location", &Contacts_Event::location);
    c.derivedKey("shortDescription", &Contacts_Event::shortDescription);
    c.derivedKey("publicSubject", &Contacts_Event::publicSubject);
    c.derivedKey("iCalStartTimeString", &Contacts_Event::iCalStartTimeString);
    c.derivedKey("iCalStopTimeString", &Contacts_Event::iCalStopTimeString);
    c.derivedKey("iCalStopTimeEntry", &Contacts_Event::iCalStopTimeEntry);
    c.derivedKey("iCalCreatedTimeString", &Contacts_Event::iCalCreatedTimeString);
    c.derivedKey("iCalModifiedTimeString", &Contacts_Event::iCalModifiedTimeString);
    c.derivedKey("iCalCommonNameOfAttendee", &Contacts_Event::iCalCommonNameOfAttendee);
    c.derivedKey("iCalMailTo", &Contacts_Event::iCalMailTo);
    c.derivedKey("timeString", &Contacts_Event::timeString);
    c.derivedKey("absentFrom", &Contacts_Event::absentFrom);
    c.derivedKey("absentTo", &Contacts_Event::absentTo);
    c.derivedKey("absenceString", &Contacts_Event::absenceString);
    c.derivedKey("abbreviatedWeekdayName", &Contacts_Event::abbreviatedWeekdayName);
    c.derivedKey("hours", &Contacts_Event::hours);
    c.derivedKey("duration", &Contacts_Event::duration););
// The kinds below add no keys of their own; naming Contacts_Event as the superclass gives them its
// derived keys and hooks.
DEFINE_CLASS(Contacts_Memo, Contacts_Event);
DEFINE_CLASS(Contacts_Meeting, Contacts_Event);
DEFINE_CLASS(Contacts_Absence, Contacts_Event);
DEFINE_CLASS(Contacts_Appointment, Contacts_Event);
DEFINE_CLASS(Contacts_Birthday, Contacts_Event);

namespace {

// Bit masks: 54 is 32+16+4+2 and 9 is 8+1, so withdrawing the one and granting the other touch
// different bits. 16 is one of the bits in 54, which lets a later grant give back just that part.
constexpr int32_t changeAndDeleteByGroupAndOthers = 54;
constexpr int32_t readByGroupAndOthers = 9;
constexpr int32_t changeByGroup = 16;
// The one repetition value a birthday accepts, see Contacts_Birthday::shouldChangePropertyToValue.
constexpr int yearlyIteration = 4;

Ref<Date> eventDate(OVObject& event, const char* key) { return as<Date>(contactsModelValue(event, key)); }

// The date in the current zone, formatted.
Ref<String> localText(const Date& date, const char* format) { return date.dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*String::withUTF8(format)); }

// Null stays null, so that callers can tell a missing time from midnight.
Ref<String> timeText(const Date* time) { return time ? contactsClockText(*time) : nullptr; }

// "<zone>:<day>T<time>" in the current zone ("Europe/Berlin:20241224T100000"), the time "000000"
// without one. The zone is the one the local day and time are in, so another program reads the
// moment the entry has.
Ref<String> iCalStamp(const Date& day, const Date* time)
{
    // Only the clock part of the time is used; the calendar day stored in it is ignored in favour
    // of the day argument.
    return String::format("%@:%@T%@", TimeZone::defaultTimeZone()->name().get(), localText(day, "%Y%m%d").get(),
        time ? localText(*time, "%H%M%S").get() : &*"000000"_s);
}

Ref<String> utcStamp(const Date* moment)
{
    // The moment is converted before formatting, because the "Z" at the end declares the digits to
    // be UTC. Without a moment the result is "00000000T000000Z".
    auto utc = moment ? moment->dateWithTimeZone(TimeZone::timeZoneWithName(*"UTC"_s).get()) : nullptr;
    return String::format("%@T%@Z", utc ? utc->descriptionWithCalendarFormat(*"%Y%m%d"_s).get() : &*"00000000"_s,
        utc ? utc->descriptionWithCalendarFormat(*"%H%M%S"_s).get() : &*"000000"_s);
}

// The time moved by the lead time in hours (single precision, whole seconds toward zero).
Ref<Object> timeWidenedByLeadTime(OVObject& event, const char* key, int direction)
{
    auto time = eventDate(event, key);
    if (!time)
        return nullptr;
    // Without a lead time the entry's own time is the answer, so an absence text then equals the
    // plain time text.
    Ref<Number> leadTime = as<Number>(contactsModelValue(event, "leadtime"));
    if (!leadTime)
        return time;
    // A lead time of 1.5 gives 5400 seconds: a start at 10:00 with direction -1 becomes 08:30, an
    // end at 11:30 with direction 1 becomes 13:00.
    const auto seconds = static_cast<long>(std::trunc(leadTime->floatValue() * 3600.0f));
    return Date::dateWithTimeIntervalSince1970(time->timeIntervalSince1970() + direction * static_cast<double>(seconds));
}

} // namespace

// Reads the two times through the keys it is given, so the same rules serve the plain times and
// the widened ones. The day decides which part of a multi-day entry's span is shown.
Ref<String> Contacts_Event::stringForEvent(OVObject& event, const Date* day, const String& fromKey, const String& toKey)
{
    if (!day)
        return String::string();
    auto first = as<Date>(event.valueForKey("date"_key));
    auto last = as<Date>(event.valueForKey("toDate"_key));
    // Without a first day both numbers are 0, and without a last day the last equals the first;
    // either way timeTextOfDay treats the entry as a single day.
    const long long firstDay = first ? contactsLocalDayNumber(*first) : 0;
    const long long lastDay = first && last ? contactsLocalDayNumber(*last) : firstDay;
    auto text = [&](const String& key) { return timeText(as<Date>(event.valueForKey(key)).get()); };
    return timeTextOfDay(contactsLocalDayNumber(*day), firstDay, lastDay, text(fromKey).get(), text(toKey).get());
}

Ref<String> Contacts_Event::timeTextOfDay(long long day, long long firstDay, long long lastDay, String* from, String* to)
{
    // A single-day entry shows its times whatever day is asked for; the day number matters only
    // for longer spans. A last day before the first counts as a single day too.
    if (lastDay <= firstDay) {
        if (from && to)
            return String::format("%@ - %@", from, to);
        // One time alone: a start is shown bare ("10:00"), an end as "... - 11:30", so that it is
        // not mistaken for a start.
        if (from || to)
            return from ? Ref<String>(from) : String::format("... - %@", to);
        return String::string();
    }
    // A middle day of several shows no time.
    if (day == firstDay)
        return from ? String::format("%@ - ...", from) : String::string();
    // For 24 to 26 December, 10:00 to 11:30, the 24th gives "10:00 - ...", the 25th nothing and
    // the 26th "... - 11:30". Days outside the span end in the empty text as well.
    if (day == lastDay && to)
        return String::format("... - %@", to);
    return String::string();
}

Ref<String> Contacts_Event::iCalStampOfDay(OVObject& event, const Date& day, bool stop)
{
    auto start = iCalStamp(day, eventDate(event, "time").get());
    if (!stop)
        return start;
    auto time = eventDate(event, "toTime");
    // Without an end time the stop takes the start time, which makes both stamps equal and leaves
    // iCalStopEntry empty.
    auto end = iCalStamp(day, time ? time.get() : eventDate(event, "time").get());
    // Both stamps begin with the same zone and day and have digits of fixed width, so comparing
    // the text compares the clock times. With 22:00 to 02:00, "T020000" sorts before "T220000" and
    // the start is returned.
    return end->compare(*start) == ComparisonResult::Ascending ? start : end;
}

Ref<Object> Contacts_Event::who(OVObject& event) { return contactsModelValue(event, "contact.documentName"); }

Ref<Object> Contacts_Event::location(OVObject& event)
{
    // A place given on the entry itself wins over the one of its contact.
    auto alternate = contactsModelValue(event, "alternateLocation");
    return alternate ? alternate : contactsModelValue(event, "contact.location");
}

Ref<Object> Contacts_Event::shortDescription(OVObject& event)
{
    auto subject = contactsModelValue(event, "subject");
    auto day = eventDate(event, "date");
    if (!day)
        return subject;
    auto when = localText(*day, "%d.%m.%Y");
    // The end is looked at only when there is a start; an entry with just an end time shows its
    // day and subject.
    if (auto start = timeText(eventDate(event, "time").get())) {
        auto end = timeText(eventDate(event, "toTime").get());
        when = String::format("%@ %@", when.get(), end ? String::format("%@ - %@", start.get(), end.get()).get() : start.get());
    }
    return String::format("%@ - %@", when.get(), subject.get());
}

// Goes through those who may see the subject and returns null at the first match; what is left
// gets the neutral message. Null therefore means "show the real subject", which is how
// publicSubject uses it.
Ref<Object> Contacts_Event::hiddenSubject(OVObject& event)
{
    OVEditingContext* context = event.editingContext();
    // An entry that is not private needs no further check. Without an editing context there is no
    // current user to compare, so a private entry stays hidden.
    if (!contactsValueIsSet(contactsModelValue(event, "private").get())
        || (context && contactsSameRow(context->currentUser().get(), contactsModelValue(event, "owner").get())))
        return nullptr;
    auto current = context ? Contacts_Employee::currentEmployeeWithEditingContext(*context) : nullptr;
    auto employee = contactsModelValue(event, "employee");
    if (current && contactsSameRow(employee.get(), current.get()))
        return nullptr;
    auto intimates = employee ? contactsArrayForKey(*employee, "intimateEmployees") : Array::array();
    // The list belongs to the entry's employee, not to the current one: it names the colleagues
    // who may see that employee's private entries.
    for (const auto& intimate : intimates->elements())
        if (current && contactsSameRow(intimate.get(), current.get()))
            return nullptr;
    const bool withPlaceOrContact = contactsModelValue(event, "alternateLocation") || contactsModelValue(event, "contact");
    return contactsMessage(withPlaceOrContact ? "Contacts_41" : "Contacts_11");
}

Ref<Object> Contacts_Event::publicSubject(OVObject& event)
{
    // An entry with an acquisition report is titled after the report's contact, and its own
    // subject is not used.
    if (auto report = contactsModelValue(event, "acquisitionreport"))
        return String::format("Akquise %@", report->valueForKeyPath(*"contact.name"_s).get());
    auto hidden = hiddenSubject(event);
    return hidden ? hidden : contactsModelValue(event, "subject");
}

Ref<Object> Contacts_Event::iCalStartTimeString(OVObject& event)
{
    auto day = eventDate(event, "date");
    return day ? iCalStamp(*day, eventDate(event, "time").get()) : nullptr;
}

// Last day and end time fall back separately to first day and start time. An entry from the 24th
// to the 26th with only a start at 10:00 therefore stops on the 26th at 10:00.
Ref<Object> Contacts_Event::iCalStopTimeString(OVObject& event)
{
    auto start = as<String>(iCalStartTimeString(event));
    auto day = eventDate(event, "toDate");
    if (!day)
        day = eventDate(event, "date");
    auto time = eventDate(event, "toTime");
    if (!time)
        time = eventDate(event, "time");
    auto stop = day ? iCalStamp(*day, time.get()) : nullptr;
    // The day stands before the time in the stamp, so 24 December 22:00 to 25 December 02:00 keeps
    // its stop. Without a last day the same times would put the stop before the start, and the
    // start is returned.
    return start && (!stop || stop->compare(*start) == ComparisonResult::Ascending) ? start : stop;
}

Ref<Object> Contacts_Event::iCalStopTimeEntry(OVObject& event) { return iCalStopEntry(iCalStartTimeString(event).get(), iCalStopTimeString(event).get()); }

Ref<String> Contacts_Event::iCalStopEntry(Object* start, Object* stop)
{
    // The stamp already carries zone, colon and value, so the prefix completes it to
    // "DTEND;TZID=Europe/Berlin:20241224T113000". Two null stamps count as equal and give the
    // empty text.
    return ::isEqual(start, stop) ? String::string() : String::format("DTEND;TZID=%@", stop);
}

Ref<Object> Contacts_Event::iCalCreatedTimeString(OVObject& event) { return utcStamp(eventDate(event, "creation").get()); }

// The moment of the call, whatever the entry holds, so two exports of an unchanged entry carry
// different stamps.
Ref<Object> Contacts_Event::iCalModifiedTimeString(OVObject&) { return utcStamp(ContactsClock::now().get()); }

Ref<Object> Contacts_Event::iCalCommonNameOfAttendee(OVObject& event) { return contactsModelValue(event, "employee.person.fullname"); }

Ref<Object> Contacts_Event::iCalMailTo(OVObject& event) { return contactsModelValue(event, "employee.person.email"); }

// Asks for the entry's first day, so a multi-day entry answers "10:00 - ..." here; its other days
// are answered by Contacts_EventShadow.
Ref<Object> Contacts_Event::timeString(OVObject& event) { return stringForEvent(event, eventDate(event, "date").get(), *"time"_s, *"toTime"_s); }

Ref<Object> Contacts_Event::absentFrom(OVObject& event) { return timeWidenedByLeadTime(event, "time", -1); }

Ref<Object> Contacts_Event::absentTo(OVObject& event) { return timeWidenedByLeadTime(event, "toTime", 1); }

Ref<Object> Contacts_Event::absenceString(OVObject& event)
{
    // The day is the entry's stored one, even when the lead time moves the widened start past
    // midnight.
    return stringForEvent(event, eventDate(event, "date").get(), *"absentFrom"_s, *"absentTo"_s);
}

Ref<Object> Contacts_Event::abbreviatedWeekdayName(OVObject& event)
{
    auto day = eventDate(event, "date");
    return day ? localText(*day, "%a") : nullptr;
}

Ref<Object> Contacts_Event::hours(OVObject& event)
{
    auto records = contactsModelValue(event, "activityRecords");
    auto* list = as<Array>(records.get());
    if (!list || list->count() == 0)
        return nullptr;
    float sum = 0;
    for (const auto& record : list->elements()) {
        Ref<Number> hours = as<Number>(record->valueForKey(*"hours"_s));
        // One record without hours makes the whole sum null, so that an incomplete total is not
        // taken for the real one. Records of 1.5 and 2 hours give 3.5.
        if (!hours)
            return nullptr;
        sum += hours->floatValue();
    }
    return Number::numberWithFloat(sum);
}

Ref<Object> Contacts_Event::duration(OVObject& event)
{
    auto from = eventDate(event, "time");
    auto to = eventDate(event, "toTime");
    // Only the two times are subtracted, first and last day are not read: 10:00 to 11:30 gives
    // 1.5.
    return from && to ? Number::numberWithFloat(static_cast<float>(to->timeIntervalSinceDate(*from) / 3600.0)) : nullptr;
}

void Contacts_Event::awakeFromInsertionInEditingContext(OVEditingContext&, OVObject& event)
{
    // Entries of these entities, and of those derived from them, keep the privileges they were
    // created with and do not follow the "PrivateEvents" setting.
    for (const char* ownRules : {"Contacts_Birthday", "Contacts_Holiday", "Contacts_Illness"})
        if (event.isKindOfEntityNamed(*String::withUTF8(ownRules)))
            return;
    event.withDrawPrivileges(changeAndDeleteByGroupAndOthers);
    event.grantPrivileges(readByGroupAndOthers);
    if (UserDefaults::standardUserDefaults().integerForKey(*"PrivateEvents"_s) != 0)
        event.takeValueForKey(Number::numberWithInt(1).get(), *"private"_s);
}

bool Contacts_Event::shouldChangeProperty(const String& key, OVObject& event)
{
    return !key.isEqualToASCII("private") || contactsCurrentUserIsRootOrOwner(event);
}

std::shared_ptr<Exception> Contacts_Event::validateForSave(OVObject& event)
{
    // An identifier already there is kept, since calendar programs recognise an entry by its UID
    // and would take a new one for another entry.
    if (!contactsHasText(event.valueForKey(*"iCalUniqueID"_s).get()))
        event.takeValueForKey(ProcessInfo::processInfo().globallyUniqueString().get(), *"iCalUniqueID"_s);
    return nullptr;
}

// Brings dependent values in line after a change. Its own assignments leave a state that asks for
// no further correction, so being notified of them again does not loop.
void Contacts_Event::didChangeProperty(const String& key, OVObject& event)
{
    const bool firstDay = key.isEqualToASCII("date");
    if (firstDay || key.isEqualToASCII("toDate")) {
        auto first = eventDate(event, "date");
        auto last = eventDate(event, "toDate");
        // The day just changed wins and the other follows. With 24 to 26 December, moving the
        // first day to the 28th sets the last to the 28th; moving the last to the 20th sets the
        // first to the 20th.
        if (first && last && first->compare(*last) == ComparisonResult::Descending)
            event.takeValueForKey(firstDay ? first.get() : last.get(), firstDay ? *"toDate"_s : *"date"_s);
        // Only a change of the first day is passed on to the report's contact; clearing the day
        // clears the contact's date too.
        if (auto report = firstDay ? contactsModelValue(event, "acquisitionreport") : nullptr)
            if (auto contact = as<OVObject>(report->valueForKey(*"contact"_s)))
                contact->takeValueForKey(first.get(), *"lastAcquisitionDate"_s);
    } else if (key.isEqualToASCII("private")) {
        // Reading is granted again once the entry is no longer private.
        if (!contactsValueIsSet(event.valueForKey(key).get()))
            event.grantPrivileges(readByGroupAndOthers);
    } else if (key.isEqualToASCII("iteration")) {
        Ref<Number> iteration = as<Number>(event.valueForKey(key));
        // No repetition is stored as null instead of 0, so there is one form of it to test for.
        if (iteration && iteration->intValue() == 0)
            event.takeValueForKey(nullptr, key);
    } else if (key.isEqualToASCII("acquisitionreport") && contactsModelValue(event, "acquisitionreport")) {
        // Gives the group back the right to change that was withdrawn when the entry was created;
        // others stay without it.
        event.grantPrivileges(changeByGroup);
    }
}

void Contacts_Appointment::didChangeProperty(const String& key, OVObject& appointment)
{
    if (key.isEqualToASCII("guestOfMeeting"))
        if (auto meeting = as<OVObject>(appointment.valueForKey(key))) {
            // Values the meeting lacks are copied as null and replace what the appointment had.
            // The copy is made when the link is set; clearing the link leaves the copied values in
            // place.
            for (const char* copied : {"date", "time", "toDate", "toTime", "subject", "remark"}) {
                auto name = String::withUTF8(copied);
                appointment.takeValueForKey(meeting->valueForKey(*name).get(), *name);
            }
            appointment.takeValueForKey(meeting->valueForKeyPath(*"employee.person"_s).get(), *"contact"_s);
        }
    // Needed for the remaining keys: without it an appointment would lose the day order and the
    // other rules of the family.
    Contacts_Event::didChangeProperty(key, appointment);
}

bool Contacts_Birthday::shouldChangePropertyToValue(const String& key, Object* value, OVObject&)
{
    auto* iteration = as<Number>(value);
    // Null and any number but 4 are turned down for "iteration", so a birthday cannot stop
    // repeating or change its rhythm. Other keys are not restricted here.
    return !key.isEqualToASCII("iteration") || (iteration && iteration->intValue() == yearlyIteration);
}

Ref<Array> Contacts_Birthday::changePropertyRules()
{
    // Built on the first call and shared by all birthdays after that.
    static const Ref<Array> rules = Array::withObjects(
        {OVChangePropertyRule::ruleWithPropertyNames(Array::withObjects({"toDate"_s, "time"_s, "toTime"_s}).get(), nullptr, nullptr, false)});
    return rules;
}

void Contacts_Birthday::didChangeProperty(const String& key, OVObject& birthday)
{
    // Sets the opposite side of the link, so that the person leads to its birthday entry as well.
    if (key.isEqualToASCII("person"))
        if (auto person = as<OVObject>(birthday.valueForKey(key)))
            person->takeValueForKey(&birthday, *"birthdayEvent"_s);
    Contacts_Event::didChangeProperty(key, birthday);
}
