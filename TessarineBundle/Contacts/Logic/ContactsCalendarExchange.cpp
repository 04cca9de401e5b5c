/*
 * Carries calendar entries to and from other calendar programs as iCalendar text. For an export,
 * contactsCalendarPeriodItems collects and sorts the items, and contactsCalendarFileText wraps
 * them so that a subject the current user may not see is replaced before the text is made. For an
 * import, importContactsAppointments first picks the events to take, then fetches the entries that
 * hold their UIDs, then updates or makes appointments one by one. After a save,
 * mailContactsCalendarChanges groups the saved appointments by employee and hands the mails to the
 * given sending function.
 */
#include "TessarineBundle/Contacts/Logic/ContactsCalendarExchange.h"

#include "Baserik/Calendar/SRiCalManager.h"
#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Dates/SRSortOrdering.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsHolidayFile.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// An entry or occurrence as the calendar file shows it: its subject hidden where the current user
// may not see it, everything else its own.
class ContactsCalendarFileItem : public Object {
    OBJECT_CLASS(ContactsCalendarFileItem)
public:
    explicit ContactsCalendarFileItem(Ref<Object> item) : item_(std::move(item)) { }

protected:
    // hiddenSubject gives nil for a subject that needs no hiding, and the call then falls through
    // to the item's own value, as for any other key. For an occurrence the stored entry decides.
    Ref<Object> ownValueForKey(const String& key) override
    {
        if (key.isEqualToString(&*"subject"_s)) {
            auto* shadow = as<Contacts_EventShadow>(item_.get());
            auto* entry = shadow ? &shadow->event() : as<OVObject>(item_.get());
            if (auto hidden = entry ? Contacts_Event::hiddenSubject(*entry) : nullptr)
                return hidden;
        }
        return item_->valueForKey(key);
    }

private:
    Ref<Object> item_;
};

} // namespace

DEFINE_CLASS(ContactsCalendarFileItem, Object);

Ref<Array> contactsCalendarPeriodItems(const Date& from, const Date& to, Contacts_Event::PeriodKinds kinds, const Array& employees,
    OVEditingContext& context)
{
    // Set on the function's own copy: it overrides the caller's choice without changing the
    // caller's kinds.
    kinds.suppressGeneralHolidays = true;
    auto found = Contacts_Event::eventsFrom(&from, &to, kinds, employees, context);
    if (!found)
        return Array::array();
    auto sorted = sortedArrayUsingSortOrderings(*found,
        Array::withObjects({SRSortOrdering::sortOrderingWithKey(*"date"_s, true), SRSortOrdering::sortOrderingWithKey(*"time"_s, true)}).get());
    Contacts_Event::ensureExistenceOfiCalUniqueIDForEvents(*sorted);
    return sorted;
}

Ref<String> contactsCalendarFileText(const Array& items)
{
    Array::Elements shown;
    shown.reserve(items.count());
    for (const Ref<Object>& item : items)
        shown.push_back(make<ContactsCalendarFileItem>(item));
    return SRiCalManager::icsStringForEvents(Array::withElements(std::move(shown)));
}

namespace {

// The entries holding the UIDs, by UID, read in a few fetches rather than one per event.
class EntriesByUID {
public:
    // 1200 UIDs take three fetches of 500, 500 and 200; an empty list takes none. The UIDs should
    // be distinct, since one repeated in two batches would enter its entries twice.
    EntriesByUID(const std::vector<Ref<String>>& uids, OVEditingContext& context)
    {
        constexpr size_t uidsPerFetch = 500;
        for (size_t first = 0; first < uids.size(); first += uidsPerFetch) {
            auto some = MutableArray::array();
            for (size_t index = first; index < std::min(first + uidsPerFetch, uids.size()); ++index)
                some->addObject(uids[index].get());
            auto entries = context.objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(
                &*"Contacts_Event"_s, OVInQualifier::qualifierWithKey(*"iCalUniqueID"_s, some), nullptr));
            for (const auto& element : entries ? entries->elements() : Array::Elements {})
                if (auto* entry = as<OVObject>(element.get()))
                    add(*entry);
        }
    }

    // Entries without a UID are left out. The import also calls this for an appointment it has
    // just made, so that a later event with the same UID updates it.
    void add(OVObject& entry)
    {
        if (auto* uid = as<String>(entry.valueForKey("iCalUniqueID"_key).get()))
            byUID_[uid->utf8()].emplace_back(&entry);
    }

    // The employee's entry of the UID; nil when none of the employee's entries has it. Whether
    // another employee's entry has it tells `foreign`.
    Ref<OVObject> employeesEntry(const String& uid, OVObject& employee, bool& foreign) const
    {
        foreign = false;
        auto found = byUID_.find(uid.utf8());
        // `foreign` can be true even when an entry is returned, so it has a meaning only together
        // with nil.
        for (const Ref<OVObject>& entry : found == byUID_.end() ? std::vector<Ref<OVObject>> {} : found->second) {
            if (contactsSameRow(entry->valueForKey("employee"_key).get(), &employee))
                return entry;
            foreign = true;
        }
        return nullptr;
    }

private:
    std::unordered_map<std::string, std::vector<Ref<OVObject>>> byUID_;
};

bool isImported(const ContactsHolidayRecord& record, const Date& now)
{
    // An event without a time of day has no start and is judged by its day. One that begins
    // exactly now counts as past.
    Ref<Date> start = record.start ? record.start : record.day;
    if (start->timeIntervalSinceDate(now) <= 0) {
        SRLog("Ignoring past event %@ %@", record.subject.get(), start.get());
        return false;
    }
    return !record.uid || record.uid->utf8().find('#') == std::string::npos;
}

// The event's subject, first and last day and times on the entry.
void takeImportedTimes(const ContactsHolidayRecord& record, OVObject& entry)
{
    Ref<Date> start = record.start ? record.start : record.day;
    // An end not after the start is none: an earlier one would move the first day back.
    Ref<Date> end = record.end && record.end->timeIntervalSinceDate(*start) > 0 ? record.end : nullptr;
    // An event from the 10th at 14:00 to the 12th at 09:00 gets the 10th as date, 14:00 as time,
    // the 12th as toDate and 09:00 on the 12th as toTime. An end at midnight gives a last day but
    // no end time.
    Ref<Date> lastDay = end ? dateByNullifyingHoursAndMinutes(*end) : nullptr;
    // Values the event lacks are written as nil, so an update also clears a time or last day the
    // entry had before.
    entry.takeValueForKey(record.subject.get(), "subject"_key);
    entry.takeValueForKey(record.day.get(), "date"_key);
    // The reader gives a start only when it has a time of day.
    entry.takeValueForKey(record.start.get(), "time"_key);
    entry.takeValueForKey(lastDay.get(), "toDate"_key);
    entry.takeValueForKey(end && end->timeIntervalSinceDate(*lastDay) != 0 ? end.get() : nullptr, "toTime"_key);
}

} // namespace

void importContactsAppointments(const ContactsHolidayFile& file, OVObject& employee, OVEditingContext& context, const Date& now)
{
    // Points into file.holidays, which must not change during the import.
    std::vector<const ContactsHolidayRecord*> imported;
    std::vector<Ref<String>> uids;
    std::unordered_set<std::string> listed;
    for (const ContactsHolidayRecord& record : file.holidays)
        if (isImported(record, now)) {
            imported.push_back(&record);
            // A UID shared by several events is fetched once, but the events are all kept.
            if (record.uid && listed.insert(record.uid->utf8()).second)
                uids.push_back(record.uid);
        }
    EntriesByUID entries(uids, context);
    // Without this entity no appointments are made, but entries found by UID are still updated.
    auto entity = context.entityNamed(*"Contacts_Appointment"_s, false);
    for (const ContactsHolidayRecord* record : imported) {
        bool foreign = false;
        Ref<OVObject> entry = record->uid ? entries.employeesEntry(*record->uid, employee, foreign) : nullptr;
        if (entry) {
            takeImportedTimes(*record, *entry);
        } else {
            // A new appointment is filled before it joins the context: its values are nobody's
            // changes until then.
            entry = entity ? context.createObjectForEntity(entity.get()) : nullptr;
            if (!entry)
                continue;
            takeImportedTimes(*record, *entry);
            if (record->uid && !foreign)
                entry->takeValueForKey(record->uid.get(), "iCalUniqueID"_key);
            if (!context.insertObject(*entry))
                continue;
            if (record->uid && !foreign)
                entries.add(*entry);
        }
        // Applies to found and new entries alike. It must happen before the next event is looked
        // up: employeesEntry compares the employee and would otherwise take the new appointment
        // for somebody else's.
        entry->takeValueForKey(&employee, "employee"_key);
        entry->takeValueForKey(Number::numberWithInt(1).get(), "private"_key);
    }
}

int mailContactsCalendarChanges(const Array& savedObjects, const ContactsMailSending& sending)
{
    // A list rather than a map keeps the mails in the order in which the employees first appear
    // among the saved objects.
    std::vector<std::pair<Ref<OVObject>, Ref<MutableArray>>> byEmployee;
    for (const auto& element : savedObjects.elements()) {
        auto* appointment = as<OVObject>(element.get());
        if (!appointment || !appointment->isKindOfEntityNamed(*"Contacts_Appointment"_s))
            continue;
        Ref<OVObject> employee = as<OVObject>(appointment->valueForKey(*"employee"_s));
        // An appointment without an employee, or whose employee has calendarToWeb unset, is passed
        // over without a log line.
        if (!employee || !contactsValueIsSet(employee->valueForKey(*"calendarToWeb"_s).get()))
            continue;
        auto group = std::find_if(byEmployee.begin(), byEmployee.end(), [&](const auto& entry) { return contactsSameRow(entry.first.get(), employee.get()); });
        if (group == byEmployee.end())
            group = byEmployee.insert(byEmployee.end(), {employee, MutableArray::array()});
        group->second->addObject(appointment);
    }
    int mailed = 0;
    for (const auto& [employee, appointments] : byEmployee) {
        Ref<String> address = as<String>(employee->valueForKeyPath(*"person.email"_s));
        // The appointments go in without the wrapper that hides subjects; the mail goes to the
        // employee they belong to.
        auto text = SRiCalManager::icsStringForEvents(appointments);
        // Either lack skips this employee and goes on with the next. When both are missing the log
        // names the missing text.
        if (!contactsHasText(address.get()) || !text) {
            SRLog("No change mail to %@: %@", employee->valueForKeyPath(*"person.documentName"_s).get(), text ? &*"no address"_s : &*"no calendar text"_s);
            continue;
        }
        Ref<String> subject = "Terminerfassung"_s;
        if (appointments->count() == 1) {
            // The cast holds because the loop above puts nothing but OVObjects into a group.
            auto& only = static_cast<OVObject&>(*appointments->objectAtIndex(0));
            auto* day = as<Date>(only.valueForKey(*"date"_s).get());
            subject = String::format("Terminerfassung %@ %@", day ? day->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s).get() : &*""_s,
                only.valueForKey(*"subject"_s).get());
        }
        auto body = String::format("Es wurden %d Termin(e) erfasst oder modifiziert!", static_cast<int>(appointments->count()));
        auto attachments = Dictionary::withEntries({{"Data.ics"_s, text->dataUsingEncoding(StringEncoding::UTF8)}});
        auto answer = sending(*address, *address, *subject, *body, *attachments);
        SRLog("Change mail to %@: %@", address.get(), answer.get());
        // The answer is logged but not judged, so a mail that `sending` could not deliver counts
        // too.
        ++mailed;
    }
    return mailed;
}
