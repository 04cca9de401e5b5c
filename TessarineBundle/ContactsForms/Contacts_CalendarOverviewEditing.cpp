// What the calendar form does with the view's double clicks and drops: opening, deleting and
// resubmitting entries, new entries on a day, moved and duplicated entries, to-do items turned
// into appointments.

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/ContactsForms/ContactsLinks.h"
#include "TessarineBundle/ContactsForms/ContactsResubmission.h"
#include "TessarineBundle/ContactsForms/Contacts_CalendarOverviewController.h"

#include <cmath>

namespace {

// The pop-up's kinds of a new entry by index, with their subject and whether a clicked time counts.
struct NewEntryKind {
    // Looked up by name in the editing context when the entry is made; if the lookup finds
    // nothing, no entry is created.
    const char* entityName;
    // Key of the translated default subject. Null marks the kind that gets a name placeholder and
    // an iteration in place of a subject and an employee.
    const char* subjectKey;
    // False keeps "time" unset even if the click carried an hour, so the entry belongs to the day
    // as a whole.
    bool timed;
};
// The row number is the pop-up's item index, so rows and menu items have to be kept in the same
// order. The first row doubles as the fallback for an index outside the table.
constexpr NewEntryKind newEntryKinds[] = {
    {"Contacts_Appointment", "Untitled", true},
    {"Contacts_Meeting", "Untitled", true},
    {"Contacts_Memo", "Untitled", false},
    {"Contacts_Birthday", nullptr, false},
    {"Contacts_Absence", "absent", true},
    {"Contacts_Holiday", "Vacation", false},
};

Ref<String> translation(const char* key) { return SRInfoCenter::infoCenter().translationForKey(String::withUTF8(key).get()); }

// Returns a borrowed pointer that the notification's dictionary owns, or null if there is no user
// info; callers test it or cast it with as<>, so a missing key counts as "nothing to do".
Object* infoValue(Notification& notification, const char* key)
{
    return notification.userInfo() ? notification.userInfo()->objectForKey(key) : nullptr;
}

// The view sends modifier keys as strings, not as numbers: only the exact text "YES" counts as
// pressed, and a missing key or a value of another type counts as not pressed.
bool pressed(Notification& notification, const char* key)
{
    auto* flag = as<String>(infoValue(notification, key));
    return flag && flag->isEqualToString(&*"YES"_s);
}

// Null for an empty attribute as well as for a value that is not a date, so callers must test the
// result before dereferencing it.
Ref<Date> dateValue(OVObject& object, const char* key) { return Ref<Date>(as<Date>(object.valueForKey(*String::withUTF8(key)))); }

} // namespace

// Narrower than mayTouchPrivateEntry: a private entry passes only if the current user owns it, and
// being the entry's employee does not help. An identity that leads to no object is refused.
// Duplicating asks this method too, so a change here affects both dragging and copying.
bool Contacts_CalendarOverviewController::allowDragOfEventWithObjectID(Object* objectID)
{
    OVEditingContext* context = editingContext();
    auto* identity = as<OVObjectID>(objectID);
    auto entry = context && identity ? context->objectForObjectID(*identity) : nullptr;
    if (!entry)
        return false;
    return !contactsValueIsSet(entry->valueForKey(*"private"_s).get())
        || contactsSameRow(context->currentUser().get(), entry->valueForKey(*"owner"_s).get());
}

// Opens up to two people for a private entry: the owner, compared with the context's current user,
// and the entry's employee, compared with the employee the calendar is currently showing. Entries
// without the private mark pass at once.
bool Contacts_CalendarOverviewController::mayTouchPrivateEntry(OVObject& entry) const
{
    OVEditingContext* context = editingContext();
    if (!contactsValueIsSet(entry.valueForKey(*"private"_s).get()) || !context)
        return true;
    auto employee = currentEmployee();
    return contactsSameRow(context->currentUser().get(), entry.valueForKey(*"owner"_s).get())
        || (employee && contactsSameRow(employee.get(), entry.valueForKey(*"employee"_s).get()));
}

Ref<OVObject> Contacts_CalendarOverviewController::entryForObjectID(Object* objectID) const
{
    OVEditingContext* context = editingContext();
    auto* identity = as<OVObjectID>(objectID);
    return context && identity ? context->objectForObjectID(*identity) : nullptr;
}

// The privacy test comes first so that it covers all three outcomes: resubmitting, deleting and
// opening. Control with Command is tested before Shift, so holding all three keys resubmits the
// entry and does not delete it.
void Contacts_CalendarOverviewController::calendarViewEventClicked(Notification& notification)
{
    OVEditingContext* context = editingContext();
    Object* objectID = infoValue(notification, "representedObject");
    auto entry = entryForObjectID(objectID);
    if (!entry || !context)
        return;
    if (!mayTouchPrivateEntry(*entry)) {
        Application::beep();
        return;
    }
    if (pressed(notification, "controlPressed") && pressed(notification, "commandPressed")) {
        // Pending edits stop the resubmission before it begins, and the user gets a message; the
        // entry stays as it is.
        if (context->hasChanges()) {
            reportContactsMessage("Contacts_12");
            return;
        }
        requestEntryResubmission(*this, *objectID, *entry);
        return;
    }
    if (pressed(notification, "shiftPressed")) {
        // "No" is the default button and "Yes" the alternate one. Comparing with AlternateButton
        // means that every other answer keeps the entry.
        const auto answer = SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *contactsMessage("Contacts_4"),
            *translation("No"), *translation("Yes"));
        if (answer != SRAlertPanel::Answer::AlternateButton)
            return;
        // The deletion happens in the editing context and is not saved here. The cells are rebuilt
        // right after it, since they would otherwise still show the entry.
        context->deleteObject(*entry);
        validateCellDics();
        return;
    }
    if (FBMarkupController* form = formController())
        form->openViewerForObject(entry.get());
}

void Contacts_CalendarOverviewController::calendarViewDayClicked(Notification& notification)
{
    if (auto* date = as<Date>(infoValue(notification, "date")))
        createEntryAtDate(*date);
}

// Creates the entry, inserts it in the context, fills it and opens it in the viewer. It is not
// saved here. Without a current employee the method stops with a message before anything has been
// created.
void Contacts_CalendarOverviewController::createEntryAtDate(Date& date)
{
    OVEditingContext* context = editingContext();
    auto employee = currentEmployee();
    if (!context)
        return;
    if (!employee) {
        reportContactsMessage("Contacts_3");
        return;
    }
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get())
        employees->selectObject(employee.get());
    // Without a pop-up the first kind is used. A negative index would turn into a huge size_t, so
    // the single range check below catches that case too.
    size_t index = selPopUp_ ? selPopUp_->indexOfSelectedItem() : 0;
    if (index >= std::size(newEntryKinds))
        index = 0;
    const NewEntryKind& kind = newEntryKinds[index];
    auto entity = context->entityNamed(*String::withUTF8(kind.entityName), false);
    auto entry = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!entry || !context->insertObject(*entry))
        return;
    // This kind gets a subject such as "<Firstname> <Lastname>", in the user's language, as a
    // pattern to overwrite. It is not tied to the current employee, while the other kinds are.
    if (!kind.subjectKey) {
        entry->takeValueForKey(String::format("<%@> <%@>", translation("Firstname").get(), translation("Lastname").get()).get(), *"subject"_s);
        entry->takeValueForKey(Number::numberWithInt(4).get(), *"iteration"_s);
    } else {
        entry->takeValueForKey(translation(kind.subjectKey).get(), *"subject"_s);
        entry->takeValueForKey(employee.get(), *"employee"_s);
    }
    entry->takeValueForKey(&date, *"date"_s);
    // Only the hour decides whether the click carried a time: a click at 9:15 sets "time", one at
    // 0:00 or 0:30 leaves it empty. "date" receives the clicked value in either case.
    if (kind.timed && date.dateWithTimeZone(nullptr)->hourOfDay() != 0)
        entry->takeValueForKey(&date, *"time"_s);
    validateCellDics();
    if (FBMarkupController* form = formController())
        form->openViewerForObject(entry.get());
}

// Moves the start to the drop date and shifts the end by the same span, so the entry keeps its
// length. An entry from the 10th to the 12th dropped on the 15th gives a shift of 5 days, or
// 432000 seconds, and ends on the 17th. Clock times are handled separately at the end.
void Contacts_CalendarOverviewController::moveEntry(OVObject& entry, Date& date)
{
    auto first = dateValue(entry, "date");
    auto last = dateValue(entry, "toDate");
    // Worked out before either date is written, because it needs the old start. With a start or an
    // end missing it is 0, and an end without a start keeps its value.
    const double shift = last && first ? std::trunc(date.timeIntervalSinceDate(*first)) : 0;
    auto moveEnd = [&] {
        if (last)
            entry.takeValueForKey(last->dateByAddingYears(0, 0, 0, 0, 0, static_cast<int>(shift)).get(), *"toDate"_s);
    };
    // The start never passes the end in between.
    if (first && compare(*first, &date) == ComparisonResult::Ascending) {
        // Moving later: with the 10th to 12th going to the 15th, writing the start first would
        // briefly leave an entry from the 15th to the 12th.
        moveEnd();
        entry.takeValueForKey(&date, *"date"_s);
    } else {
        // Moving earlier, or no start yet: here the start goes first, since an end moved from the
        // 12th to the 7th would briefly lie before a start on the 10th.
        entry.takeValueForKey(&date, *"date"_s);
        moveEnd();
    }
    // A drop whose hour is 0 names a day only, so the entry's clock times stay as they were.
    if (date.dateWithTimeZone(nullptr)->hourOfDay() == 0)
        return;
    auto time = dateValue(entry, "time");
    // The end time moves by the difference between the drop time and the old start time, measured
    // on the drop day so that the days moved do not enter into it. An entry from 9:00 to 10:30
    // dropped at 14:00 gives 18000 seconds and a new end of 15:30. Without an old start time the
    // difference is taken from the day with its hours and minutes cleared.
    if (auto end = dateValue(entry, "toTime")) {
        auto startOnDay = time ? dateBySettingTimeFromDate(date, *time) : dateByNullifyingHoursAndMinutes(date);
        const int seconds = static_cast<int>(std::trunc(date.timeIntervalSinceDate(*startOnDay)));
        entry.takeValueForKey(&date, *"time"_s);
        entry.takeValueForKey(end->dateByAddingYears(0, 0, 0, 0, 0, seconds).get(), *"toTime"_s);
    } else {
        entry.takeValueForKey(&date, *"time"_s);
    }
}

// Events are moved in place, while a dropped to-do item produces a new appointment. The entity is
// tested with isKindOfEntityNamed, so entities derived from Contacts_Event are moved as well.
void Contacts_CalendarOverviewController::calendarViewEventDragged(Notification& notification)
{
    OVEditingContext* context = editingContext();
    auto item = entryForObjectID(infoValue(notification, "representedObject"));
    auto* date = as<Date>(infoValue(notification, "date"));
    if (!context || !item || !date)
        return;
    if (item->isKindOfEntityNamed(*"Contacts_Event"_s)) {
        moveEntry(*item, *date);
    } else if (item->isKindOfEntityNamed(*"Contacts_ToDoItem"_s)) {
        // The item stays; an appointment of the current employee takes its subject, remark and
        // links of its own to what the item links.
        auto entity = context->entityNamed(*"Contacts_Appointment"_s, false);
        auto appointment = entity ? context->createObjectForEntity(entity.get()) : nullptr;
        if (!appointment || !context->insertObject(*appointment))
            return;
        appointment->takeValueForKey(currentEmployee().get(), *"employee"_s);
        for (const char* key : {"subject", "remark"})
            appointment->takeValueForKey(item->valueForKey(*String::withUTF8(key)).get(), *String::withUTF8(key));
        appointment->takeValueForKey(date, *"date"_s);
        auto links = contactsArrayForKey(*item, "sources");
        // The appointment is linked to the destination, not to the to-do item's own link object,
        // so the two entries share no link rows. Links without a destination are skipped.
        for (const auto& element : links->elements())
            if (auto* link = as<OVObject>(element.get()))
                if (auto destination = contactsLinkDestination(*link))
                    appointment->linkObject(*destination);
    } else {
        // Nothing has changed for other entities, so the cells need no rebuilding.
        return;
    }
    validateCellDics();
}

// Copies events only; a to-do item dropped this way is ignored without a beep.
void Contacts_CalendarOverviewController::calendarViewEventDuplicated(Notification& notification)
{
    OVEditingContext* context = editingContext();
    Object* objectID = infoValue(notification, "representedObject");
    auto entry = entryForObjectID(objectID);
    auto* date = as<Date>(infoValue(notification, "date"));
    if (!context || !entry || !date || !entry->isKindOfEntityNamed(*"Contacts_Event"_s))
        return;
    // A private entry the user may not move is not copied either: its copy would show its subject
    // to everybody.
    if (!allowDragOfEventWithObjectID(objectID)) {
        Application::beep();
        return;
    }
    // The copy takes the original's entity, so a meeting stays a meeting.
    auto copy = context->createObjectForEntity(entry->entity());
    if (!copy || !context->insertObject(*copy))
        return;
    // Only these attributes carry over. The private mark, the owner, the iteration and the links
    // are not among them. The clock times are taken unchanged, even if the drop date has an hour,
    // which differs from moveEntry.
    for (const char* key : {"subject", "time", "toTime", "remark", "contact", "employee"})
        copy->takeValueForKey(entry->valueForKey(*String::withUTF8(key)).get(), *String::withUTF8(key));
    copy->takeValueForKey(date, *"date"_s);
    auto first = dateValue(*entry, "date");
    // Keeps the length: a copy of the 3rd to 5th dropped on the 20th ends on the 22nd. With either
    // date missing, the copy gets no end date.
    if (auto last = dateValue(*entry, "toDate"); last && first)
        copy->takeValueForKey(last->dateByAddingYears(0, 0, 0, 0, 0, static_cast<int>(std::trunc(date->timeIntervalSinceDate(*first)))).get(), *"toDate"_s);
    validateCellDics();
}

// Turns the calendar to the meeting's date and adds an appointment for the current employee that
// refers to the meeting through "guestOfMeeting". The page is turned before the employee is looked
// up, so it stays turned even if no appointment can be created.
void Contacts_CalendarOverviewController::createAppointmentForMeetingWithObjectID(Object* objectID)
{
    OVEditingContext* context = editingContext();
    auto meeting = entryForObjectID(objectID);
    if (!context || !meeting)
        return;
    selectPageForDate(dateValue(*meeting, "date").get());
    auto employee = currentEmployee();
    auto entity = context->entityNamed(*"Contacts_Appointment"_s, false);
    // A missing employee leaves the appointment null, so one test below covers the employee, the
    // entity and the creation.
    auto appointment = employee && entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!appointment || !context->insertObject(*appointment))
        return;
    appointment->takeValueForKey(employee.get(), *"employee"_s);
    // Only the reference is set; subject, date and times are not copied from the meeting here.
    appointment->takeValueForKey(meeting.get(), *"guestOfMeeting"_s);
    validateCellDics();
    if (FBMarkupController* form = formController())
        form->openViewerForObject(appointment.get());
}

void Contacts_CalendarOverviewController::createToDoItem(Object*)
{
    OVDisplayGroup* items = toDoItemDisplayGroup_.get();
    // The displayed count as index puts the new item at the end of the list. A missing group and a
    // refused insertion both end in a beep.
    if (!items || !items->insertObjectAtIndex(items->displayedObjects().count())) {
        Application::beep();
        return;
    }
    // This call and the viewer below work on the group's selection, not on a returned object, so
    // both rely on the insertion leaving the new item selected.
    items->setSelectedObjectValue(currentEmployee().get(), *"employee"_s);
    if (FBMarkupController* form = formController())
        form->openViewerForObject(items->selectedObject());
}
