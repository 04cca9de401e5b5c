/*
 * Stands in for a calendar entry on one particular day. Values that depend on the day are worked
 * out from the shadow's own date with the static methods of Contacts_Event, and everything else is
 * passed on to the entry, so later changes to the entry show through.
 */
#include "TessarineBundle/Contacts/Logic/Contacts_EventShadow.h"

#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"

DEFINE_CLASS(Contacts_EventShadow, Object,
    c.method("objectID", &Contacts_EventShadow::objectID);
    c.method("isKindOfEntity:", &Contacts_EventShadow::isKindOfEntity);
    c.method("integerForKey:", &Contacts_EventShadow::integerForKey););

Contacts_EventShadow::Contacts_EventShadow(OVObject& event, Date& date, bool keepDuration)
    : event_(&event)
    , date_(&date)
    , keepDuration_(keepDuration)
{
}

OVObjectID* Contacts_EventShadow::objectID() const { return event_->objectID(); }

bool Contacts_EventShadow::isKindOfEntity(const OVEntity* entity) const { return event_->isKindOfEntity(entity); }

int32_t Contacts_EventShadow::integerForKey(const String& key) const { return event_->integerForKey(key); }

// The day-dependent keys must be caught before the last line, which would answer them for the
// entry's own first day.
Ref<Object> Contacts_EventShadow::ownValueForKey(const String& key)
{
    if (key.isEqualToString(&*"date"_s))
        return date_;
    if (key.isEqualToString(&*"representedObject"_s))
        return event_;
    if (key.isEqualToString(&*"timeString"_s))
        return Contacts_Event::stringForEvent(*event_, date_.get(), *"time"_s, *"toTime"_s);
    if (key.isEqualToString(&*"absenceString"_s))
        return Contacts_Event::stringForEvent(*event_, date_.get(), *"absentFrom"_s, *"absentTo"_s);
    // Occurrences of one entry need different identifiers: "A1" on 25 December 2024 becomes
    // "A1#20241225". Null tells the caller that the entry has none yet.
    if (key.isEqualToString(&*"iCalUniqueID"_s)) {
        Ref<String> unique = as<String>(event_->valueForKey(key));
        return contactsHasText(unique.get())
            ? String::format("%@#%@", unique.get(), date_->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%Y%m%d"_s).get())
            : nullptr;
    }
    if (key.isEqualToString(&*"iCalStartTimeString"_s))
        return Contacts_Event::iCalStampOfDay(*event_, *date_, false);
    if (key.isEqualToString(&*"iCalStopTimeString"_s))
        return Contacts_Event::iCalStampOfDay(*event_, *date_, true);
    // Compares the stamps of this day, not the entry's.
    if (key.isEqualToString(&*"iCalStopTimeEntry"_s))
        return Contacts_Event::iCalStopEntry(Contacts_Event::iCalStampOfDay(*event_, *date_, false).get(),
            Contacts_Event::iCalStampOfDay(*event_, *date_, true).get());
    return event_->valueForKey(key);
}

void Contacts_EventShadow::ownTakeValueForKey(Object* value, const String& key)
{
    // Other keys are dropped silently. The value goes to the entry without a day suffix, so all
    // its occurrences share that base.
    if (key.isEqualToString(&*"iCalUniqueID"_s) && !contactsHasText(event_->valueForKey(key).get()))
        event_->takeValueForKey(value, key);
}
