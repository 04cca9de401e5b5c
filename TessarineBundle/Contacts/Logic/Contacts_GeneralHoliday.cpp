/*
 * Imports public holidays into a list and tells whether a day is one. For each record
 * importHolidays asks holidayOfRecord for a holiday to update and makes a new one only when there
 * is none, so importing the same file again updates rather than doubles. The import and
 * changePropertyRules depend on each other: the rule locks the times, and the import has to force
 * the time past it.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_GeneralHoliday.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVChangePropertyRule.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Number.h"
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsWorkingDays.h"

DEFINE_CLASS(Contacts_GeneralHoliday, Contacts_Event);

namespace {

// A missing value matches nothing, not even another missing one, so records without a subject are
// not taken for each other.
bool sameText(Object* value, const String* text) { return value && text && ::isEqual(value, text); }

bool sameDay(Object* value, const Date& day)
{
    auto* date = as<Date>(value);
    // Compares the exact instants, so both dates have to carry the same time of day to count as
    // one day.
    return date && date->timeIntervalSinceDate(day) == 0;
}

// The listed holiday the record updates: the one of its UID, else (without UID) the one of its day
// and subject; then a stored one of the UID.
Ref<OVObject> holidayOfRecord(const ContactsHolidayRecord& record, const Array& listed, OVEditingContext& context)
{
    for (const auto& element : listed.elements()) {
        auto* holiday = as<OVObject>(element.get());
        if (!holiday)
            continue;
        // With a UID, day and subject are not compared, so a holiday that moved to another date is
        // still found and updated. Without one the record needs a day, which is dereferenced here.
        if (record.uid ? sameText(holiday->valueForKey(*"iCalUniqueID"_s).get(), record.uid.get())
                       : sameDay(holiday->valueForKey(*"date"_s).get(), *record.day) && sameText(holiday->valueForKey(*"subject"_s).get(), record.subject.get()))
            return holiday;
    }
    // The list may not show each stored holiday, so a UID is also looked up through the context
    // before a new holiday is made.
    return record.uid ? context.objectForEntityName(*"Contacts_GeneralHoliday"_s, *"iCalUniqueID"_s, record.uid.get()) : nullptr;
}

} // namespace

bool Contacts_GeneralHoliday::isGeneralHoliday(const Date& day, OVEditingContext& context, bool considerSaturdayAsWorkDay)
{
    // Fetches the holidays without a qualifier on every call and leaves the decision to
    // ContactsWorkingDays.
    auto holidays = context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_GeneralHoliday"_s, nullptr, nullptr));
    return ContactsWorkingDays::isGeneralHoliday(day, *holidays, considerSaturdayAsWorkDay);
}

size_t Contacts_GeneralHoliday::importHolidays(const ContactsHolidayFile& file, OVDisplayGroup& holidays)
{
    OVEditingContext* context = holidays.dataSource()->editingContext();
    if (!context)
        return 0;
    size_t made = 0;
    for (const ContactsHolidayRecord& record : file.holidays) {
        // Read anew for each record, so that a holiday inserted for an earlier record can be found
        // by a later one with the same UID.
        Ref<Array> listed(const_cast<Array*>(&holidays.displayedObjects()));
        auto holiday = holidayOfRecord(record, *listed, *context);
        if (!holiday) {
            holiday = context->createObjectForEntity(context->entityNamed(*"Contacts_GeneralHoliday"_s, false).get());
            // A record whose holiday cannot be made or inserted is skipped and not counted; the
            // import goes on with the next.
            if (!holiday || !holidays.insertObject(holiday.get()))
                continue;
            holiday->takeValueForKey(record.uid.get(), *"iCalUniqueID"_s);
            ++made;
        }
        holiday->takeValueForKey(record.subject.get(), *"subject"_s);
        holiday->takeValueForKey(record.day.get(), *"date"_s);
        if (record.start)
            holiday->forceValue(record.start.get(), "time"_s.get());
        // Only ever switched on: a record that is not yearly leaves an existing repetition alone,
        // just as one without a start keeps the time.
        if (record.yearly)
            holiday->takeValueForKey(Number::numberWithInt(ContactsWorkingDays::yearlyIteration).get(), *"iteration"_s);
    }
    return made;
}

Ref<Array> Contacts_GeneralHoliday::changePropertyRules()
{
    static const Ref<Array> rules = Array::withObjects(
        {OVChangePropertyRule::ruleWithPropertyNames(Array::withObjects({"time"_s, "toTime"_s}).get(), nullptr, nullptr, false)});
    return rules;
}
