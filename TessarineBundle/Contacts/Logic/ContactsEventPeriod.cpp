// The entries of a period: single entries, the days of multi-day entries and the occurrences of
// repeated entries, which the calendar, its prints and the calendar exchange show.

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/MetaModel/TXClassDescription.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsLocalTime.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"

#include <unordered_set>

namespace {

// Counts from the first day shown, not from the entry's own beginning. An entry from 1 January to
// 31 March, asked for over the same three months, yields shadows for 1 to 31 January.
constexpr int maximumDaysOfAnEntry = 31;

// The numbers are compared with the iteration value held in the entries, so renumbering them would
// change the meaning of stored rows. A value outside them yields no occurrence.
enum Iteration { daily = 1, weekly = 2, monthly = 3, yearly = 4 };

// Drops the time of day by rebuilding the date from its year, month and day: 14:30 on 5 March
// becomes 0:00 on 5 March. The comparisons of days below rely on it.
Ref<Date> midnightOf(const Date& date)
{
    auto local = date.dateWithTimeZone(nullptr);
    return Date::dateWithYear(local->yearOfCommonEra(), local->monthOfYear(), local->dayOfMonth(), 0, 0, 0, nullptr);
}

Ref<Date> daysLater(const Date& day, int days) { return day.dateByAddingYears(0, 0, days, 0, 0, 0); }

// Compares whole moments, not calendar days, so the day tested should be a midnight. 10 March 0:00
// is not after a period end of 10 March, whatever time that end carries, and so the last day
// counts as inside.
bool dayIsAfter(const Date& day, const Date& other) { return compareDate(day, &other) == ComparisonResult::Descending; }

// Nil when the entry has no date under the key. The callers read a missing first day as nothing to
// show; for a repeated entry a missing last day means that it goes on without end.
Ref<Date> dayOf(Object& entry, const char* key)
{
    Ref<Date> date = as<Date>(entry.valueForKey(*String::withUTF8(key)));
    return date ? midnightOf(*date) : nullptr;
}

// The day of the month in the year and month, the last day of a shorter month.
Ref<Date> dayInMonth(int year, int month, int day)
{
    auto first = Date::dateWithYear(year, month, 1, 0, 0, 0, nullptr);
    // The first of the month plus one month less one day: 1 April becomes 1 May, then 30 April, so
    // day 31 is cut to 30.
    auto last = first->dateByAddingYears(0, 1, -1, 0, 0, 0)->dayOfMonth();
    return Date::dateWithYear(year, month, day < last ? day : last, 0, 0, 0, nullptr);
}

// The occurrences from the first day on, a step apart, within the period, none before the entry's
// first day nor after its last.
void addSteps(MutableArray& shadows, OVObject& entry, Ref<Date> day, const Date& to, const Date& first, const Date* last, int days, int months)
{
    // The loop ends only because day moves on, so one of days and months has to be positive.
    while (!dayIsAfter(*day, to)) {
        if (last && dayIsAfter(*day, *last))
            return;
        // A step before the entry's first day is passed over without ending the loop: a daily
        // entry beginning on 20 March, in a period from 1 March, passes 19 days and gets its first
        // shadow on the 20th.
        if (!dayIsAfter(first, *day))
            shadows.addObject(make<Contacts_EventShadow>(entry, *day).get());
        day = day->dateByAddingYears(0, months, days, 0, 0, 0);
    }
}

// Expects from at midnight, as shadowsForRepetitions passes it: the weekly case adds days to it
// directly and would otherwise carry its time of day into the occurrences.
void addOccurrences(MutableArray& shadows, OVObject& entry, const Date& from, const Date& to)
{
    auto first = dayOf(entry, "date");
    if (!first)
        return;
    auto last = dayOf(entry, "toDate");
    switch (entry.integerForKey(*"iteration"_s)) {
    case daily:
        addSteps(shadows, entry, midnightOf(from), to, *first, last.get(), 1, 0);
        break;
    case weekly:
        // The first day on or after the period's start that has the entry's weekday. For a
        // Wednesday entry and a period starting on a Friday the difference is -2, and (-2 + 7) % 7
        // = 5 days later is Wednesday. Adding 7 keeps the remainder from being negative.
        addSteps(shadows, entry, daysLater(from, (first->dayOfWeek() - from.dayOfWeek() + 7) % 7), to, *first, last.get(), 7, 0);
        break;
    case monthly: {
        // The entry's day of the month in the period's first month, else in the next; a day
        // beyond a month's end falls on its last day.
        auto day = dayInMonth(from.yearOfCommonEra(), from.monthOfYear(), first->dayOfMonth());
        // The comparison is strict: for an entry of the 5th, a period starting on 5 March keeps 5
        // March, while one starting on 20 March moves on to April.
        if (dayIsAfter(from, *day)) {
            auto next = from.dateByAddingYears(0, 1, 1 - from.dayOfMonth(), 0, 0, 0);
            day = dayInMonth(next->yearOfCommonEra(), next->monthOfYear(), first->dayOfMonth());
        }
        addSteps(shadows, entry, day, to, *first, last.get(), 0, 1);
        break;
    }
    case yearly:
        // Every year of the period, whatever the first and last day; 29 February falls on the
        // 28th in common years.
        for (int year = from.yearOfCommonEra(); year <= to.yearOfCommonEra(); ++year)
            if (auto day = dayInMonth(year, first->monthOfYear(), first->dayOfMonth()); !dayIsAfter(from, *day))
                shadows.addObject(make<Contacts_EventShadow>(entry, *day).get());
        break;
    default:
        break;
    }
}

Ref<OVQualifier> keyIs(const char* key, const char* selector, Ref<Object> value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector(selector), std::move(value));
}

Ref<OVQualifier> allOf(std::initializer_list<Ref<OVQualifier>> conditions, const Array& more)
{
    // The conditions go into a new list, so the kind filter handed in as more stays unchanged and
    // can serve several qualifiers.
    auto list = MutableArray::withArray(more);
    for (const auto& condition : conditions)
        list->addObject(condition.get());
    return OVAndQualifier::qualifierWithQualifierArray(*list);
}

// One condition per kind left out.
Ref<Array> kindFilter(OVEditingContext& context, const Contacts_Event::PeriodKinds& kinds)
{
    // The birthdays switch is not read here; it decides only on the separate fetch of everybody's
    // birthdays in eventsFrom.
    auto filter = MutableArray::array();
    // A kind the model does not know has no class id and gets no condition, since no entry could
    // be of it.
    auto leaveOut = [&](const char* entityName) {
        if (auto classId = Contacts_Event::classIdOfKind(context, entityName))
            filter->addObject(keyIs("txclassId", "isNotEqualTo:", classId).get());
    };
    if (!kinds.memos)
        leaveOut("Contacts_Memo");
    if (!kinds.appointments) {
        leaveOut("Contacts_Appointment");
        leaveOut("Contacts_Meeting");
    }
    if (!kinds.holidays) {
        leaveOut("Contacts_Holiday");
        leaveOut("Contacts_Illness");
    }
    if (kinds.suppressGeneralHolidays)
        leaveOut("Contacts_GeneralHoliday");
    return filter;
}

Ref<Array> fetch(OVEditingContext& context, const char* entityName, Ref<OVQualifier> qualifier)
{
    return context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entityName).get(), std::move(qualifier), nullptr));
}

// Looks the entity up first, so that a model without this kind gives an empty array instead of a
// fetch for an unknown entity.
Ref<Array> repeatedOfKind(OVEditingContext& context, const char* entityName)
{
    if (!context.entityNamed(*String::withUTF8(entityName), false))
        return Array::array();
    return fetch(context, entityName, OVKeyIsNotNullQualifier::qualifierWithKey(*"iteration"_s));
}

// The repeated entries not among those expanded already.
Ref<Array> notYetExpanded(const Array& entries, std::unordered_set<const Object*>& expanded)
{
    // The set is both read and extended, so consecutive calls share it and an entry passes only
    // the first time. Entries are told apart by address, which works as long as the context
    // answers the same object for the same row.
    auto fresh = MutableArray::array();
    for (const auto& entry : entries.elements())
        if (expanded.insert(entry.get()).second)
            fresh->addObject(entry.get());
    return fresh;
}

} // namespace

// Goes from the entity name to its class description and reads the id from that description's row.
// Nil when the entity or its class description is missing; kindFilter depends on that to skip the
// kind.
Ref<Object> Contacts_Event::classIdOfKind(OVEditingContext& context, const char* entityName)
{
    auto entity = context.entityNamed(*String::withUTF8(entityName), false);
    TXClassDescription* txclass = entity ? entity->txclass() : nullptr;
    return txclass ? txclass->row().valueForKey(*"txclassId"_s) : nullptr;
}

// Makes one shadow for each day of an entry that lies in the period. An entry from 3 to 6 March in
// a period from 5 to 31 March gets two, for the 5th and the 6th. Entries lacking either date are
// skipped.
Ref<Array> Contacts_Event::shadowsForEvents(const Array& events, const Date* from, const Date* to)
{
    auto shadows = MutableArray::array();
    if (!from || !to)
        return shadows;
    auto periodStart = midnightOf(*from);
    for (const auto& element : events.elements()) {
        auto* entry = as<OVObject>(element.get());
        auto first = entry ? dayOf(*entry, "date") : nullptr;
        auto last = entry ? dayOf(*entry, "toDate") : nullptr;
        if (!first || !last)
            continue;
        // Its days inside the period, at most 31: an entry begun long before the period still
        // shows in it.
        auto day = dayIsAfter(*periodStart, *first) ? periodStart : first;
        // An entry that ended before the period gets no shadow: day is then the period's start,
        // which is already after last.
        for (int count = 0; count < maximumDaysOfAnEntry && !dayIsAfter(*day, *last) && !dayIsAfter(*day, *to); ++count) {
            shadows->addObject(make<Contacts_EventShadow>(*entry, *day, false).get());
            day = daysLater(*day, 1);
        }
    }
    return shadows;
}

// A missing bound or a period that ends before it starts gives an empty array. Whether an element
// repeats is decided by its iteration value in addOccurrences, so an entry that does not repeat
// adds nothing.
Ref<Array> Contacts_Event::shadowsForRepetitions(const Array& events, const Date* from, const Date* to)
{
    auto shadows = MutableArray::array();
    if (!from || !to || dayIsAfter(*from, *to))
        return shadows;
    auto first = midnightOf(*from);
    for (const auto& element : events.elements())
        if (auto* entry = as<OVObject>(element.get()))
            addOccurrences(*shadows, *entry, *first, *to);
    return shadows;
}

// Gathers the period in steps that share the set of expanded entries: the employees' single
// entries, their repeated ones, then birthdays and general holidays. A missing bound answers nil,
// unlike the two shadow methods, which answer an empty array.
Ref<MutableArray> Contacts_Event::eventsFrom(const Date* from, const Date* to, const PeriodKinds& kinds, const Array& employees, OVEditingContext& context)
{
    if (!from || !to)
        return nullptr;
    // The queries compare employeeId with primary keys, so an employee without one cannot take
    // part.
    auto keys = MutableArray::array();
    for (const auto& employee : employees.elements())
        if (auto* row = as<OVObject>(employee.get()); row && row->primaryKey())
            keys->addObject(row->primaryKey().get());
    auto filter = kindFilter(context, kinds);
    auto single = [&](Ref<OVQualifier> period) {
        return allOf({period, OVKeyIsNullQualifier::qualifierWithKey(*"iteration"_s), OVInQualifier::qualifierWithKey(*"employeeId"_s, keys)}, *filter);
    };
    // Entries beginning in the period, ending in it, and spanning it: one SELECT of the three
    // alternatives (an OR inside an AND would be split into one SELECT each).
    auto none = Array::array();
    // For a period of 1 to 31 March the first alternative finds an entry of 5 to 7 March, the
    // second one of 27 February to 2 March, the third one of 1 January to 30 June. The strict
    // bounds of the third suffice, as an entry touching either bound already meets one of the
    // others.
    auto singles = fetch(context, "Contacts_Event", OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({
        single(allOf({keyIs("date", "isGreaterThanOrEqualTo:", const_cast<Date*>(from)), keyIs("date", "isLessThanOrEqualTo:", const_cast<Date*>(to))}, *none)),
        single(allOf({keyIs("toDate", "isGreaterThanOrEqualTo:", const_cast<Date*>(from)), keyIs("toDate", "isLessThanOrEqualTo:", const_cast<Date*>(to))}, *none)),
        single(allOf({keyIs("date", "isLessThan:", const_cast<Date*>(from)), keyIs("toDate", "isGreaterThan:", const_cast<Date*>(to))}, *none)),
    })));
    auto result = MutableArray::array();
    auto severalDays = MutableArray::array();
    std::unordered_set<const Object*> expanded;
    for (const auto& element : singles->elements()) {
        expanded.insert(element.get());
        auto first = as<Date>(element->valueForKey("date"_key));
        auto last = as<Date>(element->valueForKey("toDate"_key));
        // Day numbers decide, not the length: 22:00 to 2:00 counts as several days and is split
        // into shadows, 9:00 to 17:00 stays one entry. An entry without an end also enters the
        // result as itself.
        const bool severalDaysLong = first && last && contactsLocalDayNumber(*last) > contactsLocalDayNumber(*first);
        (severalDaysLong ? severalDays : result)->addObject(element.get());
    }
    result->addObjectsFromArray(*shadowsForEvents(*severalDays, from, to));

    // No condition on the period here: a repeated entry may have begun years before it, and its
    // occurrences are worked out only in addOccurrences.
    auto repeated = fetch(context, "Contacts_Event",
        allOf({OVKeyIsNotNullQualifier::qualifierWithKey(*"iteration"_s), OVInQualifier::qualifierWithKey(*"employeeId"_s, keys)}, *filter));
    result->addObjectsFromArray(*shadowsForRepetitions(*notYetExpanded(*repeated, expanded), from, to));
    // Birthdays and public holidays of everybody; one of the employees' own comes once.
    if (kinds.birthdays)
        result->addObjectsFromArray(*shadowsForRepetitions(*notYetExpanded(*repeatedOfKind(context, "Contacts_Birthday"), expanded), from, to));
    if (!kinds.suppressGeneralHolidays && context.entityNamed(*"Contacts_GeneralHoliday"_s, false)) {
        // The repeated ones and the single ones of the period, in one SELECT.
        auto holidays = fetch(context, "Contacts_GeneralHoliday", OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({
            OVKeyIsNotNullQualifier::qualifierWithKey(*"iteration"_s),
            allOf({keyIs("date", "isGreaterThanOrEqualTo:", const_cast<Date*>(from)), keyIs("date", "isLessThanOrEqualTo:", const_cast<Date*>(to)),
                      OVKeyIsNullQualifier::qualifierWithKey(*"iteration"_s)},
                *none),
        })));
        auto repeatedHolidays = MutableArray::array();
        for (const auto& holiday : holidays->elements()) {
            // Recorded before the split below, so a holiday that already came with the employees'
            // entries is skipped whether it repeats or not.
            if (!expanded.insert(holiday.get()).second)
                continue;
            if (static_cast<OVObject&>(*holiday).valueForKey(*"iteration"_s))
                repeatedHolidays->addObject(holiday.get());
            else
                result->addObject(holiday.get());
        }
        result->addObjectsFromArray(*shadowsForRepetitions(*repeatedHolidays, from, to));
    }
    // Ordered by the steps above, not by date, and mixing entries with shadows; a caller that
    // needs the order of time has to sort.
    return result;
}

// An identifier already there is kept, so that an entry exchanged earlier stays recognisable. New
// ones are only set on the objects; saving them is left to the caller.
void Contacts_Event::ensureExistenceOfiCalUniqueIDForEvents(const Array& events)
{
    for (const auto& item : events.elements())
        if (!contactsHasText(item->valueForKey(*"iCalUniqueID"_s).get()))
            item->takeValueForKey(ProcessInfo::processInfo().globallyUniqueString().get(), *"iCalUniqueID"_s);
}
