#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVObject;
class TextField;

// The Guests page of a meeting's viewer: employees chosen in the list are added as guests
// (Invite), and so are persons dropped on the guests from the persons form (Persons opens it);
// Send Invitation mails the selected guests and gives invited employees a resubmission;
// Cancel Meeting mails them the cancellation and, when the user agrees after the first mail,
// deletes the meeting (pending until Save).
class Contacts_MeetingGuestsController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_MeetingGuestsController)
public:
    void awakeFromSleep() override;
    void invite(Object* sender);
    void sendInvitation(Object* sender);
    void cancelMeeting(Object* sender);
    void showPersons(Object* sender);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;

    void setMeetingDisplayGroup(OVDisplayGroup* group) { meetingDisplayGroup_ = group; }
    void setInvitationDisplayGroup(OVDisplayGroup* group) { invitationDisplayGroup_ = group; }
    void setBusinessDisplayGroup(OVDisplayGroup* group) { businessDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }

private:
    OVObject* meeting() const;
    OVEditingContext* invitationContext() const;
    // A new guest of the shown meeting, selected; NO when none can be added.
    bool addGuest(Object* contact);

    WeakRef<OVDisplayGroup> meetingDisplayGroup_;
    WeakRef<OVDisplayGroup> invitationDisplayGroup_;
    WeakRef<OVDisplayGroup> businessDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
};

// What a meeting's guest answers, on the list of the current employee's invitations and on one
// invitation: look at the day in the calendar, confirm (the calendar makes the employee's own
// appointment for the meeting).
class Contacts_InvitationAnswering : public NativeSuperController {
    OBJECT_CLASS(Contacts_InvitationAnswering)
public:
    void checkCalendar(Object* sender);

    void setInvitationDisplayGroup(OVDisplayGroup* group) { invitationDisplayGroup_ = group; }

protected:
    OVObject* selectedInvitation() const;
    // Opens the calendar, has it make the appointment for the invitation's meeting and marks the
    // invitation confirmed now; NO without an invitation or a calendar.
    bool confirmSelectedInvitation();

    WeakRef<OVDisplayGroup> invitationDisplayGroup_;
};

// The list of the current employee's invitations: the unanswered ones, or with a day in the field
// those to meetings on or after it. A double click opens the meeting. Confirming saves nothing.
class Contacts_InvitationsController : public Contacts_InvitationAnswering {
    OBJECT_CLASS(Contacts_InvitationsController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void doubleClicked(Object* sender);
    void confirmInvitation(Object* sender);

    void setDateField(TextField* field) { dateField_ = field; }

private:
    WeakRef<TextField> dateField_;
};

// One invitation: confirming saves when the form had no other changes; declining asks for the
// reason in the input panel and keeps it with the moment (pending until Save).
class Contacts_InvitationController : public Contacts_InvitationAnswering {
    OBJECT_CLASS(Contacts_InvitationController)
public:
    void confirmInvitation(Object* sender);
    void declineInvitation(Object* sender);
};
