/*
 * Counts the working days of vacations and illnesses and ties them to approval and to the
 * employee's entitlement. A form reads the derived keys vacationDays and illnessDays, which go
 * through one memo per absence and count only when the values behind it have changed. A count for
 * a whole list first puts the general holidays in a shared holder, and the counts of its rows then
 * find them there instead of fetching. Approval locks what the count depends on, and a change of
 * it has the employee's remaining entitlement calculated anew.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_Absences.h"

#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVDeleteObjectRule.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/ContactsWorkingDays.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include <tuple>

DEFINE_CLASS(Contacts_Holiday, Contacts_Event,
    c.derivedKey("vacationDays", &Contacts_Holiday::vacationDays);
    c.derivedKey("publicSubject", &Contacts_Holiday::publicSubject););
DEFINE_CLASS(Contacts_Illness, Contacts_Event,
    c.derivedKey("illnessDays", &Contacts_Illness::illnessDays);
    c.derivedKey("publicSubject", &Contacts_Illness::publicSubject););

namespace {

std::tuple<int, int, int> calendarDay(const Date& date)
{
    auto local = date.dateWithTimeZone(nullptr);
    return {local->yearOfCommonEra(), local->monthOfYear(), local->dayOfMonth()};
}

// The general holidays fetched for the list whose days are being counted, and their context.
struct AbsenceListHolidays {
    // Set only while countDaysOfAbsences runs; it marks a count in progress and tells whose
    // holidays these are.
    OVEditingContext* context = nullptr;
    Ref<Array> holidays;
};

AbsenceListHolidays& absenceListHolidays()
{
    static AbsenceListHolidays counting;
    return counting;
}

Ref<Array> allGeneralHolidays(OVEditingContext& context)
{
    const AbsenceListHolidays& counting = absenceListHolidays();
    // The held list serves only the context it was fetched in; a count for an object of another
    // context fetches its own.
    if (counting.context == &context && counting.holidays)
        return counting.holidays;
    return context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_GeneralHoliday"_s, nullptr, nullptr));
}

// The employee's absences of the entity that overlap the year (first of January to first of
// January, in the current zone).
Ref<Array> absencesOfYear(const char* entityName, OVObject& employee, int year)
{
    OVEditingContext* context = employee.editingContext();
    auto key = employee.primaryKey();
    if (!context || !key)
        return Array::array();
    // Two periods overlap when each begins before the other has ended. For 2024, an absence from
    // 28 December 2023 to 3 January 2024 is found, as its last day is not before 1 January 2024
    // and its first is before 1 January 2025. The same absence is found for 2023 too, so a caller
    // that wants the days of one year must pass that year to the count.
    auto criteria = Array::withObjects({
        OVKeyValueQualifier::qualifierWithKey(*"employeeId"_s, Selector("isEqualTo:"), key),
        OVKeyValueQualifier::qualifierWithKey(*"toDate"_s, Selector("isGreaterThanOrEqualTo:"), Date::dateWithYear(year, 1, 1, 0, 0, 0, nullptr)),
        OVKeyValueQualifier::qualifierWithKey(*"date"_s, Selector("isLessThan:"), Date::dateWithYear(year + 1, 1, 1, 0, 0, 0, nullptr)),
    });
    return context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(
        String::withUTF8(entityName).get(), OVAndQualifier::qualifierWithQualifierArray(*criteria), nullptr));
}

// What an absence's days are counted from, as a text: the memo of a count holds while it is the same.
Ref<String> daysCountedFrom(OVObject& absence)
{
    // The employee's Saturday setting is part of the text, so changing it outdates the memo as a
    // new date does. The general holidays are not part of it, which is why countDaysOfAbsences can
    // be told to count again.
    return String::format("%@|%@|%@|%@|%@", absence.valueForKey(*"date"_s).get(), absence.valueForKey(*"toDate"_s).get(),
        absence.valueForKey(*"time"_s).get(), absence.valueForKey(*"toTime"_s).get(), absence.valueForKeyPath(*"employee.workingSaturdays"_s).get());
}

// The days of an absence as a list shows them: counted once and remembered with what they were
// counted from, so a list shows them again without counting (and fetching the general holidays)
// for each row it draws. Other days or times count anew; new general holidays on Recalculate.
Ref<Object> rememberedDaysOfAbsence(OVObject& absence)
{
    auto from = daysCountedFrom(absence);
    auto* memo = as<Array>(absence.iVarObjectForKey(*"countedDays"_s).get());
    // The memo is a pair: the text counted from, then the days, with a null object in place of a
    // nil result so that an uncountable absence is remembered as well.
    if (memo && memo->count() == 2 && memo->objectAtIndex(0)->isEqual(from.get()))
        return nilForNull(memo->objectAtIndex(1));
    auto days = Contacts_Holiday::vacationDaysInYear(-1, absence);
    absence.setIVarObject(Array::withObjects({from, days ? days : Ref<Object>(Null::null())}).get(), *"countedDays"_s);
    return days;
}

// A vacation or illness saved without last day ends on its first.
void endOnFirstDayWithoutLast(OVObject& absence)
{
    // Without a last day vacationDaysInYear answers nil, so the absence would have no day count.
    if (!absence.valueForKey(*"toDate"_s))
        absence.takeValueForKey(absence.valueForKey(*"date"_s).get(), *"toDate"_s);
}

// The translation of the kind with the absent employee's name.
Ref<Object> absenceSubject(const char* kind, OVObject& absence)
{
    return String::format("%@ %@", SRInfoCenter::infoCenter().translationForKey(String::withUTF8(kind).get()).get(),
        contactsModelValue(absence, "employee.person.name").get());
}

} // namespace

Ref<Object> Contacts_Holiday::vacationDaysInYear(int year, OVObject& absence)
{
    OVEditingContext* context = absence.editingContext();
    // Within a list count for this context the holidays come from the shared holder; otherwise
    // this call fetches them.
    return context ? vacationDaysInYear(year, absence, *allGeneralHolidays(*context)) : nullptr;
}

Ref<Object> Contacts_Holiday::vacationDaysInYear(int year, OVObject& absence, const Array& generalHolidays)
{
    Ref<Date> first = as<Date>(absence.valueForKey(*"date"_s));
    Ref<Date> last = as<Date>(absence.valueForKey(*"toDate"_s));
    if (!first || !last)
        return nullptr;
    const bool saturdaysWork = contactsValueIsSet(absence.valueForKeyPath(*"employee.workingSaturdays"_s).get());
    // A time stored as the number 0 counts as not set, so that day stays a whole one.
    const bool halfFirst = contactsValueIsSet(absence.valueForKey(*"time"_s).get());
    const bool halfLast = contactsValueIsSet(absence.valueForKey(*"toTime"_s).get());
    const auto firstDay = calendarDay(*first);
    const auto lastDay = calendarDay(*last);
    float days = 0;
    // Each step a calendar day: a clock change makes a day of 23 or 25 hours, counted once.
    auto day = Date::dateWithYear(std::get<0>(firstDay), std::get<1>(firstDay), std::get<2>(firstDay), 12, 0, 0, nullptr);
    // The days compare as year, month and day in that order, both ends included. A last day before
    // the first gives no step and so 0, not nil.
    for (auto current = firstDay; current <= lastDay; day = day->dateByAddingYears(0, 0, 1, 0, 0, 0), current = calendarDay(*day)) {
        // From Monday 30 December 2024 to Thursday 2 January 2025, with 1 January a yearly
        // holiday, the year 2024 gives 2, the year 2025 gives 1 and -1 gives 3.
        if ((year != -1 && std::get<0>(current) != year) || ContactsWorkingDays::isGeneralHoliday(*day, generalHolidays, saturdaysWork))
            continue;
        // From a Friday begun at a time to a Tuesday ended at one, with Saturdays free and no
        // holidays, the sum is 0.5 + 1 + 0.5 = 2. A single day with both times set counts 0.5, not
        // 0. A half day that falls on a free day was already skipped above and adds nothing.
        days += (current == firstDay && halfFirst) || (current == lastDay && halfLast) ? 0.5f : 1.0f;
    }
    return Number::numberWithFloat(days);
}

void Contacts_Holiday::countDaysOfAbsences(const Array& absences, bool again)
{
    auto* first = as<OVObject>(absences.firstObject());
    OVEditingContext* context = first ? first->editingContext() : nullptr;
    AbsenceListHolidays& counting = absenceListHolidays();
    // The context is taken from the first element, so an empty list ends here. A call made while
    // another count is running ends here too and leaves that count's holidays in place.
    if (!context || counting.context)
        return;
    counting = {context, allGeneralHolidays(*context)};
    // The destructor empties the holder however the function is left, by an exception too.
    // Otherwise the bare context pointer would outlast the count, later counts would use old
    // holidays, and the check above would turn every further call away.
    struct Forget {
        ~Forget() { absenceListHolidays() = {}; }
    } forget;
    for (const auto& element : absences.elements()) {
        auto* absence = as<OVObject>(element.get());
        if (!absence)
            continue;
        auto key = absence->isKindOfEntityNamed(*"Contacts_Illness"_s) ? "illnessDays"_s : "vacationDays"_s;
        // Both layers have to go: the memo would still match, since its text does not show new
        // general holidays, and the derived property could answer with the value it holds.
        if (again) {
            absence->removeIVarObjectForKey(*"countedDays"_s);
            absence->invalidateDerivedPropertyNamed(*key);
        }
        // Read for its effect alone: the derived key leads to rememberedDaysOfAbsence, which
        // counts with the held holidays and stores the memo.
        absence->valueForKey(*key);
    }
}

Ref<Array> Contacts_Holiday::holidayEventsForEmployee(OVObject& employee, int year)
{
    auto approved = MutableArray::array();
    auto vacations = absencesOfYear("Contacts_Holiday", employee, year);
    // Approval is tested here on the fetched objects and not in the fetch, so absencesOfYear can
    // serve illnesses as well.
    for (const auto& vacation : vacations->elements())
        if (contactsValueIsSet(vacation->valueForKey(*"approvedbyId"_s).get()))
            approved->addObject(vacation.get());
    return approved;
}

Ref<Object> Contacts_Holiday::vacationDays(OVObject& vacation) { return rememberedDaysOfAbsence(vacation); }

Ref<Object> Contacts_Holiday::publicSubject(OVObject& vacation)
{
    return absenceSubject(contactsModelValue(vacation, "approvedBy") ? "Vacation" : "ApplicationForLeave", vacation);
}

bool Contacts_Holiday::shouldChangePropertyToValue(const String& key, Object*, OVObject& vacation)
{
    // Changes of other keys pass. The new value is not looked at, so withdrawing an approval needs
    // both days just as giving one does.
    return !key.isEqualToString(&*"approvedBy"_s) || (vacation.valueForKey(*"date"_s) && vacation.valueForKey(*"toDate"_s));
}

Ref<Array> Contacts_Holiday::changePropertyRules()
{
    // These are the four values of the vacation itself that its day count reads; bound to
    // approvedBy, they keep an approved count from shifting.
    static const Ref<Array> rules = Array::withObjects({OVChangePropertyRule::ruleWithPropertyNames(
        Array::withObjects({"date"_s, "toDate"_s, "time"_s, "toTime"_s}).get(), nullptr, Array::withObjects({"approvedBy"_s}).get(), false)});
    return rules;
}

Ref<Array> Contacts_Holiday::deleteObjectRules()
{
    static const Ref<Array> rules = Array::withObjects({OVDeleteObjectRule::ruleWithIsNotSet(nullptr, Array::withObjects({"approvedBy"_s}).get(), false)});
    return rules;
}

std::shared_ptr<Exception> Contacts_Holiday::validateForSave(OVObject& vacation)
{
    // Comes before the family's check, so that the check sees the vacation with its last day
    // filled in.
    endOnFirstDayWithoutLast(vacation);
    return Contacts_Event::validateForSave(vacation);
}

void Contacts_Holiday::didChangeProperty(const String& key, OVObject& vacation)
{
    // The change can be named by the foreign key or by the relationship, and either leads to the
    // recalculation. A vacation without an employee has no entitlement to rewrite, but the
    // family's handling still follows.
    if (key.isEqualToString(&*"approvedbyId"_s) || key.isEqualToString(&*"approvedBy"_s))
        if (auto employee = as<OVObject>(vacation.valueForKey(*"employee"_s)))
            Contacts_Employee::calculateRemainingVacationEntitlementForEmployee(*employee);
    Contacts_Event::didChangeProperty(key, vacation);
}

// Unlike vacations, illnesses know no approval, so the whole fetched list is the answer.
Ref<Array> Contacts_Illness::illnessEventsForEmployee(OVObject& employee, int year) { return absencesOfYear("Contacts_Illness", employee, year); }

Ref<Object> Contacts_Illness::illnessDays(OVObject& illness) { return rememberedDaysOfAbsence(illness); }

Ref<Object> Contacts_Illness::publicSubject(OVObject& illness) { return absenceSubject("Illness", illness); }

std::shared_ptr<Exception> Contacts_Illness::validateForSave(OVObject& illness)
{
    endOnFirstDayWithoutLast(illness);
    return Contacts_Event::validateForSave(illness);
}
