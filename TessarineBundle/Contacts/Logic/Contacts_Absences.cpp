#include "TessarineBundle/Contacts/Logic/Contacts_Absences.h"

#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVDeleteObjectRule.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/ContactsWorkingDays.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include <tuple>

DEFINE_CLASS(Contacts_Holiday, OVCustomClassProtocol,
    c.derivedKey("vacationDays", &Contacts_Holiday::vacationDays););
DEFINE_CLASS(Contacts_Illness, OVCustomClassProtocol,
    c.derivedKey("illnessDays", &Contacts_Illness::illnessDays););

namespace {

std::tuple<int, int, int> calendarDay(const Date& date)
{
    auto local = date.dateWithTimeZone(nullptr);
    return {local->yearOfCommonEra(), local->monthOfYear(), local->dayOfMonth()};
}

Ref<Array> allGeneralHolidays(OVEditingContext& context)
{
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
    auto criteria = Array::withObjects({
        OVKeyValueQualifier::qualifierWithKey(*"employeeId"_s, Selector("isEqualTo:"), key),
        OVKeyValueQualifier::qualifierWithKey(*"toDate"_s, Selector("isGreaterThanOrEqualTo:"), Date::dateWithYear(year, 1, 1, 0, 0, 0, nullptr)),
        OVKeyValueQualifier::qualifierWithKey(*"date"_s, Selector("isLessThan:"), Date::dateWithYear(year + 1, 1, 1, 0, 0, 0, nullptr)),
    });
    return context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(
        String::withUTF8(entityName).get(), OVAndQualifier::qualifierWithQualifierArray(*criteria), nullptr));
}

// A vacation or illness saved without last day ends on its first.
void endOnFirstDayWithoutLast(OVObject& absence)
{
    if (!absence.valueForKey(*"toDate"_s))
        absence.takeValueForKey(absence.valueForKey(*"date"_s).get(), *"toDate"_s);
}

} // namespace

Ref<Object> Contacts_Holiday::vacationDaysInYear(int year, OVObject& absence)
{
    OVEditingContext* context = absence.editingContext();
    return context ? vacationDaysInYear(year, absence, *allGeneralHolidays(*context)) : nullptr;
}

Ref<Object> Contacts_Holiday::vacationDaysInYear(int year, OVObject& absence, const Array& generalHolidays)
{
    Ref<Date> first = as<Date>(absence.valueForKey(*"date"_s));
    Ref<Date> last = as<Date>(absence.valueForKey(*"toDate"_s));
    if (!first || !last)
        return nullptr;
    const bool saturdaysWork = contactsValueIsSet(absence.valueForKeyPath(*"employee.workingSaturdays"_s).get());
    const bool halfFirst = contactsValueIsSet(absence.valueForKey(*"time"_s).get());
    const bool halfLast = contactsValueIsSet(absence.valueForKey(*"toTime"_s).get());
    const auto firstDay = calendarDay(*first);
    const auto lastDay = calendarDay(*last);
    float days = 0;
    // Each step a calendar day: a clock change makes a day of 23 or 25 hours, counted once.
    auto day = Date::dateWithYear(std::get<0>(firstDay), std::get<1>(firstDay), std::get<2>(firstDay), 12, 0, 0, nullptr);
    for (auto current = firstDay; current <= lastDay; day = day->dateByAddingYears(0, 0, 1, 0, 0, 0), current = calendarDay(*day)) {
        if ((year != -1 && std::get<0>(current) != year) || ContactsWorkingDays::isGeneralHoliday(*day, generalHolidays, saturdaysWork))
            continue;
        days += (current == firstDay && halfFirst) || (current == lastDay && halfLast) ? 0.5f : 1.0f;
    }
    return Number::numberWithFloat(days);
}

Ref<Array> Contacts_Holiday::holidayEventsForEmployee(OVObject& employee, int year)
{
    auto approved = MutableArray::array();
    auto vacations = absencesOfYear("Contacts_Holiday", employee, year);
    for (const auto& vacation : vacations->elements())
        if (contactsValueIsSet(vacation->valueForKey(*"approvedbyId"_s).get()))
            approved->addObject(vacation.get());
    return approved;
}

Ref<Object> Contacts_Holiday::vacationDays(OVObject& vacation) { return vacationDaysInYear(-1, vacation); }

bool Contacts_Holiday::shouldChangePropertyToValue(const String& key, Object*, OVObject& vacation)
{
    return !key.isEqualToString(&*"approvedBy"_s) || (vacation.valueForKey(*"date"_s) && vacation.valueForKey(*"toDate"_s));
}

Ref<Array> Contacts_Holiday::changePropertyRules()
{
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
    endOnFirstDayWithoutLast(vacation);
    return nullptr;
}

void Contacts_Holiday::didChangeProperty(const String& key, OVObject& vacation)
{
    if (!key.isEqualToString(&*"approvedbyId"_s) && !key.isEqualToString(&*"approvedBy"_s))
        return;
    if (auto employee = as<OVObject>(vacation.valueForKey(*"employee"_s)))
        Contacts_Employee::calculateRemainingVacationEntitlementForEmployee(*employee);
}

Ref<Array> Contacts_Illness::illnessEventsForEmployee(OVObject& employee, int year) { return absencesOfYear("Contacts_Illness", employee, year); }

Ref<Object> Contacts_Illness::illnessDays(OVObject& illness) { return Contacts_Holiday::vacationDaysInYear(-1, illness); }

std::shared_ptr<Exception> Contacts_Illness::validateForSave(OVObject& illness)
{
    endOnFirstDayWithoutLast(illness);
    return nullptr;
}
