#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Object.h"

class Date;
class OVEntity;
class OVObject;
class OVObjectID;

// One occurrence of a calendar entry: a day of a multi-day entry, or a day a repeated entry falls
// on. It belongs to no editing context and answers like its entry, but for its own day: lists,
// calendar cells and prints treat it as the entry on that day. Occurrences are made anew for every
// period asked; nothing of them is stored.
class Contacts_EventShadow : public Object {
    OBJECT_CLASS(Contacts_EventShadow)
public:
    // keepDuration: YES for an occurrence of a repeated entry, NO for a day of a multi-day one.
    Contacts_EventShadow(OVObject& event, Date& date, bool keepDuration = true);

    OVObject& event() const { return *event_; }
    Date& date() const { return *date_; }
    bool keepDuration() const { return keepDuration_; }

    OVObjectID* objectID() const;
    bool isKindOfEntity(const OVEntity* entity) const;
    int32_t integerForKey(const String& key) const;

protected:
    // "date" the occurrence's day, "representedObject" the entry, the time-span texts and the
    // iCalendar stamps of the day, "iCalUniqueID" the entry's with "#" and the day; every other key
    // the entry's value.
    Ref<Object> ownValueForKey(const String& key) override;
    // Only "iCalUniqueID" reaches the entry, and only when it has none.
    void ownTakeValueForKey(Object* value, const String& key) override;

private:
    Ref<OVObject> event_;
    Ref<Date> date_;
    bool keepDuration_;
};
