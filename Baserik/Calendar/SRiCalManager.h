#pragma once

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"

// Writes calendar events as iCalendar text by filling a template resource of type "ics" (by
// default "iCal") with the placeholder templates. One manager is made per export; the template
// reaches the events under the key "events". The template's line ends become CR LF first, and
// its blank lines disappear. The events' texts are written for iCalendar, so that no value can
// break its line: TEXT values escaped, the attendee's name encoded for its quoted parameter, the
// mail address as a URI; only the time texts, which are made for the template, stand as they
// are. Lines longer than 75 octets are folded.
//
// The default template reads these keys of each event: iCalUniqueID, iCalStartTimeString and
// iCalStopTimeString ("Europe/Berlin:" followed by "%Y%m%dT%H%M%S"), iCalStopTimeEntry (empty
// or a whole DTEND line), iCalCreatedTimeString and iCalModifiedTimeString (UTC, ending in "Z"),
// iCalCommonNameOfAttendee, iCalMailTo and subject.
class SRiCalManager : public Object {
    OBJECT_CLASS(SRiCalManager)
public:
    SRiCalManager() = default;
    // initWithEvents:
    explicit SRiCalManager(Ref<Array> events) : events_(std::move(events)) {}

    // The iCalendar text of the events from the template "iCal".
    static Ref<String> icsStringForEvents(const Ref<Array>& events);
    // The same from the named template (nil: "iCal"); nil (logged) when the template cannot be
    // found or read.
    static Ref<String> icsStringForEvents(const Ref<Array>& events, const String* icsTemplate);

    const Ref<Array>& events() const noexcept { return events_; }
    // The events as the template reads them (the key "events"): their texts written for iCalendar.
    Ref<Array> templateEvents() const;

private:
    Ref<Array> events_;
};
