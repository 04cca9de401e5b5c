/*
 * Answers the buttons, drops and lists around a meeting's guests and invitations, working on
 * display groups and a date field that the form sets by key and that are held weakly. A guest is a
 * row of the invitation group: it is inserted there from an employee or a dropped person, and the
 * selected rows then go to the functions that mail an invitation or a cancellation. On the
 * answering side a shared base follows the selected invitation to its meeting, hands the meeting's
 * object ID to the calendar form and then stamps the invitation as confirmed. The list of
 * invitations and the form for one invitation both build on that step and differ in whether they
 * save afterwards.
 */
#include "TessarineBundle/ContactsForms/Contacts_MeetingControllers.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "Quarivo/Panels/GetObjectNameController.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMeetingGuests.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "Quarivo/FormViews/SRCalendarView.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Entavo/Model/OVEntity.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "TessarineBundle/ContactsForms/Contacts_CalendarOverviewController.h"

DEFINE_CLASS(Contacts_MeetingGuestsController, NativeSuperController,
    c.method("invite:", &Contacts_MeetingGuestsController::invite);
    c.method("sendInvitation:", &Contacts_MeetingGuestsController::sendInvitation);
    c.method("cancelMeeting:", &Contacts_MeetingGuestsController::cancelMeeting);
    c.method("showPersons:", &Contacts_MeetingGuestsController::showPersons);
    c.keySetter("setMeetingDisplayGroup:", &Contacts_MeetingGuestsController::setMeetingDisplayGroup);
    c.keySetter("setInvitationDisplayGroup:", &Contacts_MeetingGuestsController::setInvitationDisplayGroup);
    c.keySetter("setBusinessDisplayGroup:", &Contacts_MeetingGuestsController::setBusinessDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_MeetingGuestsController::setEmployeeDisplayGroup);
    FormTableViewDragAndDropHandler::registerSelectors(c);
    c.adopts<FormTableViewDragAndDropHandler>(););
DEFINE_CLASS(Contacts_InvitationAnswering, NativeSuperController,
    c.method("checkCalendar:", &Contacts_InvitationAnswering::checkCalendar);
    c.keySetter("setInvitationDisplayGroup:", &Contacts_InvitationAnswering::setInvitationDisplayGroup););
// The string "fetch:" is used again in awakeFromSleep, where Return in the date field is tied to
// it, so the two spellings have to change together.
DEFINE_CLASS(Contacts_InvitationsController, Contacts_InvitationAnswering,
    c.method("fetch:", &Contacts_InvitationsController::fetch);
    c.method("doubleClicked:", &Contacts_InvitationsController::doubleClicked);
    c.method("confirmInvitation:", &Contacts_InvitationsController::confirmInvitation);
    c.keySetter("setDateField:", &Contacts_InvitationsController::setDateField););
DEFINE_CLASS(Contacts_InvitationController, Contacts_InvitationAnswering,
    c.method("confirmInvitation:", &Contacts_InvitationController::confirmInvitation);
    c.method("declineInvitation:", &Contacts_InvitationController::declineInvitation););

namespace {


Ref<String> translatedText(const char* key) { return SRInfoCenter::infoCenter().translationForKey(String::withUTF8(key).get()); }

// Answers nil for no invitation as well as for one without a meeting, so callers need to test just
// the result.
OVObject* meetingOf(OVObject* invitation) { return invitation ? as<OVObject>(nilForNull(invitation->valueForKey(*"meeting"_s)).get()) : nullptr; }

} // namespace

// The guests of a meeting.

void Contacts_MeetingGuestsController::awakeFromSleep()
{
    if (OVDisplayGroup* businesses = businessDisplayGroup_.get())
        Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses);
}

OVObject* Contacts_MeetingGuestsController::meeting() const
{
    return meetingDisplayGroup_ ? as<OVObject>(meetingDisplayGroup_->selectedObject()) : nullptr;
}

OVEditingContext* Contacts_MeetingGuestsController::invitationContext() const { return contactsContextOf(invitationDisplayGroup_.get()); }

// The new row goes after the last one displayed: with 3 guests shown it is inserted at index 3.
// The shown meeting is a condition here and is not set on the row by this method.
bool Contacts_MeetingGuestsController::addGuest(Object* contact)
{
    OVDisplayGroup* invitations = invitationDisplayGroup_.get();
    if (!contact || !invitations || !meeting() || !invitations->insertObjectAtIndex(invitations->displayedObjects().count()))
        return false;
    // The contact is written to the group's selected object, which relies on the insert having
    // selected the new row.
    invitations->setSelectedObjectValue(contact, *"contact"_s);
    return true;
}

void Contacts_MeetingGuestsController::invite(Object*)
{
    // The list holds employees while a guest is a person, so the employee's "person" is what gets
    // added. No selection, an employee without a person and a refused insert all end in the same
    // beep.
    auto* employee = employeeDisplayGroup_ ? as<OVObject>(employeeDisplayGroup_->selectedObject()) : nullptr;
    if (!employee || !addGuest(nilForNull(employee->valueForKey(*"person"_s)).get()))
        Application::beep();
}

Ref<Array> Contacts_MeetingGuestsController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_MeetingGuestsController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    OVEditingContext* context = invitationContext();
    if (!pasteboard || !type || !context)
        return;

    // Objects of another entity, or with none, are passed over without a beep: a drop of two
    // persons and one other object adds two guests. The objects are read into the invitations'
    // context, the one the new rows live in.
    for (const Ref<OVObject>& object : droppedObjects(*pasteboard, *type, *context))
        if (object->entity() && object->entity()->isKindOfEntityNamed(*"Contacts_Person"_s))
            addGuest(object.get());
}

void Contacts_MeetingGuestsController::sendInvitation(Object*)
{
    OVEditingContext* context = invitationContext();
    OVObject* shown = meeting();
    if (!context || !shown) {
        Application::beep();
        return;
    }
    // Just the selected guests are passed on: with five shown and two selected, the mailing gets
    // two.
    inviteContactsMeetingGuests(*shown, *invitationDisplayGroup_->selectedObjects(), *context, ContactsMailCampaign::mailServiceSending());
}

void Contacts_MeetingGuestsController::cancelMeeting(Object*)
{
    OVEditingContext* context = invitationContext();
    // Held by a Ref because the mailing runs before the deletion and the meeting has to stay alive
    // until both are done.
    Ref<OVObject> shown(meeting());
    if (!context || !shown) {
        Application::beep();
        return;
    }
    // A true answer is the go-ahead for deleting. The deletion comes after the mailing, which
    // still reads the meeting, and acts on the selection of the same group that meeting() took the
    // shown one from.
    if (cancelContactsMeetingGuests(*shown, *invitationDisplayGroup_->selectedObjects(), *context, ContactsMailCampaign::mailServiceSending()))
        meetingDisplayGroup_->deleteSelection();
}

void Contacts_MeetingGuestsController::showPersons(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::persons)); }

// Answering an invitation.

OVObject* Contacts_InvitationAnswering::selectedInvitation() const
{
    return invitationDisplayGroup_ ? as<OVObject>(invitationDisplayGroup_->selectedObject()) : nullptr;
}

void Contacts_InvitationAnswering::checkCalendar(Object*)
{
    OVObject* meeting = meetingOf(selectedInvitation());
    // The calendar form is asked for only when there is a meeting to show, so without one the user
    // hears the beep and no window opens. An owner of another class counts as no calendar.
    auto* calendar = meeting ? as<Contacts_CalendarOverviewController>(filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::calendar))) : nullptr;
    if (!calendar) {
        Application::beep();
        return;
    }
    calendar->selectPageForDate(as<Date>(nilForNull(meeting->valueForKey(*"date"_s)).get()));
}

bool Contacts_InvitationAnswering::confirmSelectedInvitation()
{
    OVObject* invitation = selectedInvitation();
    OVObject* meeting = meetingOf(invitation);
    auto* calendar = meeting ? as<Contacts_CalendarOverviewController>(filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::calendar))) : nullptr;
    // The calendar is nil whenever the meeting is, so testing it first also guards the call on the
    // meeting. The appointment is made from the object ID, and a meeting without one cannot be
    // confirmed.
    if (!calendar || !meeting->objectID()) {
        Application::beep();
        return false;
    }
    calendar->createAppointmentForMeetingWithObjectID(meeting->objectID());
    // The mark is a moment, not a flag. The list fetched without a day asks for rows where
    // "confirmed" is nil, so a confirmed invitation leaves that list once the change is stored and
    // fetched again.
    invitation->takeValueForKey(ContactsClock::now().get(), *"confirmed"_s);
    return true;
}

void Contacts_InvitationsController::awakeFromSleep()
{
    if (TextField* field = dateField_.get())
        sendActionOnReturn(*this, "fetch:", {field});
    // Fills the list on opening, before the user has typed anything. The sender is not used, so
    // nil will do.
    fetch(nullptr);
}

// Builds the condition anew on every call and sets it on the data source before fetching. With an
// empty field it reads: contact is the employee's person and "confirmed" is nil. With a day typed
// it reads: contact is that person and the meeting's date is that day or later, whether confirmed
// or not.
void Contacts_InvitationsController::fetch(Object*)
{
    OVDisplayGroup* invitations = invitationDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(invitations);
    if (!context)
        return;
    auto employee = Contacts_Employee::currentEmployeeWithEditingContext(*context);
    auto person = employee ? nilForNull(employee->valueForKey(*"person"_s)) : nullptr;
    auto* personRow = as<OVObject>(person.get());
    if (!personRow || !personRow->primaryKey()) {
        // Without a person, or with one that has no primary key yet, there is nothing to compare
        // "contactId" with. The list is emptied so that no rows of an earlier fetch stay in view.
        invitations->setObjectArray(Array::array().get());
        return;
    }
    auto conditions = MutableArray::array();
    conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"contactId"_s, Selector("isEqualTo:"), personRow->primaryKey()).get());
    // The day replaces the test on "confirmed" and is not added to it, which is how the user gets
    // to see answered invitations again. The key path leads from the invitation to its meeting's
    // date.
    if (Ref<Date> from = dayTypedInField(dateField_.get()))
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"backTo_Meeting_meeting_guests.date"_s, Selector("isGreaterThanOrEqualTo:"), from).get());
    else
        conditions->addObject(OVKeyValueQualifier::qualifierWithKey(*"confirmed"_s, Selector("isEqualTo:"), nullptr).get());
    invitations->dataSource()->setAuxiliaryQualifier(OVAndQualifier::qualifierWithQualifierArray(*conditions).get());
    invitations->fetch();
}

void Contacts_InvitationsController::doubleClicked(Object*)
{
    OVObject* meeting = meetingOf(selectedInvitation());
    if (FBMarkupController* form = formController(); form && meeting)
        form->openViewerForObject(meeting);
}

void Contacts_InvitationsController::confirmInvitation(Object*) { confirmSelectedInvitation(); }

void Contacts_InvitationController::confirmInvitation(Object*)
{
    OVEditingContext* context = contactsContextOf(invitationDisplayGroup_.get());
    if (!context)
        return;
    // Read before confirming, because the confirmation is itself a change: read afterwards it
    // would be true and nothing would be saved. When the form already had edits, the confirmation
    // stays pending with them, so that saving does not also store work the user has not finished.
    const bool hadChanges = context->hasChanges();
    if (confirmSelectedInvitation() && !hadChanges)
        context->saveChanges();
}

void Contacts_InvitationController::declineInvitation(Object*)
{
    OVObject* invitation = selectedInvitation();
    if (!invitation) {
        Application::beep();
        return;
    }
    // The shared panel starts empty, not with whatever an earlier question left in it.
    Ref<String> reason = as<String>(GetObjectNameController::controller().runWithTitle(translatedText("Decline Invitation").get(),
        String::string().get(), translatedText("Reason").get()));
    // A reason is required: without text the invitation stays as it was, neither stamped nor
    // changed.
    if (!contactsHasText(reason.get()))
        return;
    // The moment and the reason are set together and left pending; unlike confirming, declining
    // does not save.
    invitation->takeValueForKey(ContactsClock::now().get(), *"declined"_s);
    invitation->takeValueForKey(reason.get(), *"reason"_s);
    SRErrorManager::errorIdent(*"Contacts_37"_s, *"TessarineBundle"_s);
}
