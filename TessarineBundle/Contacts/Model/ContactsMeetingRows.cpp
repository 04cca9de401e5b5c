// Meetings with their guests: the invitations of a meeting, the meeting's viewer with its Guests
// page, on which the organiser invites and cancels, and the forms on which the guests answer.

#include "Entavo/MetaObjects/TXClass.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/Contacts/Model/ContactsMetaRows.h"

#include <tuple>

namespace {

// The meeting's guests with when they were invited and answered; employees chosen above are added
// by Invite, persons by a drop from the persons form; the selected guests are invited by mail or
// cancelled. The page's controller and lists belong to the viewer, as the links do.
CalendarEntryViewerParts meetingViewerParts()
{
    // Each fragment starts with a comma because it continues a list that already has entries:
    // controllers, display groups, pages and connections, in that order after the entity name.
    // Numbers inside the page are its own, and the prefix event_ leads out to the viewer. Invite,
    // element 6 of the page, targets event_35, which is the MeetingGuestsController declared as 35
    // in the first fragment. The connections in the last fragment belong to the viewer itself and
    // use bare numbers, with 1 as the meeting. The numbers 33 to 36 must stay free in the viewer's
    // common part.
    return {"Contacts_Meeting", R"(, { identifier = 35; className = MeetingGuestsController; })",
        R"(, { identifier = 33; entityName = Contacts_Invitation; autoSelect = 0; },
        { identifier = 34; entityName = Contacts_Employee; fetchOnLoad = 1; autoSelect = 0; },
        { identifier = 36; entityName = Contacts_Business; fetchOnLoad = 1; })",
        R"(,
            { label = Guests; uiform = { identifier = contactsMeetingViewer-Guests; formPrefix = guests;
                elements = (
                    { identifier = 5; kind = TableView; rect = "0,0,520,100"; allowsEmptySelection = 1; columns = ({ key = name; label = Employees; width = 480; }); },
                    { identifier = 6; kind = Button; rect = "0,0,120,24"; title = Invite; },
                    { identifier = 7; kind = Button; rect = "0,0,120,24"; title = Persons; },
                    { identifier = 8; kind = TableView; rect = "0,0,520,150"; allowsEmptySelection = 1; allowsMultipleSelection = 1;
                        columns = ({ key = contact.name; label = Guest; width = 150; },
                        { key = invited; label = Invited; width = 130; type = 2; format = "%d.%m.%Y %H:%M"; },
                        { key = confirmed; label = Confirmed; width = 80; type = 2; format = "%d.%m.%Y"; },
                        { key = declined; label = Declined; width = 80; type = 2; format = "%d.%m.%Y"; }, { key = reason; label = Reason; width = 60; }); },
                    { identifier = 9; kind = Button; rect = "0,0,140,24"; title = "Send Invitation"; },
                    { identifier = 10; kind = Button; rect = "0,0,140,24"; title = "Cancel Meeting"; },
                    { identifier = 11; kind = Box; boxType = 1; elements = (6, 7); },
                    { identifier = 12; kind = Box; boxType = 1; elements = (9, 10); },
                    { identifier = 13; kind = Box; boxType = 2; elements = (5, 11, 8, 12); }
                );
                connections = (
                    { kind = TableView; owner = 5; target = event_34; aspect = displayGroup; },
                    { kind = TableView; owner = 8; target = event_33; aspect = displayGroup; },
                    { kind = DragHandler; owner = 8; target = event_35; aspect = handler; },
                    { kind = Action; owner = 6; target = event_35; aspect = action; outlet = "invite:"; },
                    { kind = Action; owner = 7; target = event_35; aspect = action; outlet = "showPersons:"; },
                    { kind = Action; owner = 9; target = event_35; aspect = action; outlet = "sendInvitation:"; },
                    { kind = Action; owner = 10; target = event_35; aspect = action; outlet = "cancelMeeting:"; }
                ); }; })",
        R"(,
        { kind = MasterDetail; owner = 33; target = 1; aspect = parent; outlet = meeting_guests; },
        { kind = Outlet; owner = 35; target = 1; aspect = meetingDisplayGroup; },
        { kind = Outlet; owner = 35; target = 33; aspect = invitationDisplayGroup; },
        { kind = Outlet; owner = 35; target = 34; aspect = employeeDisplayGroup; },
        { kind = Outlet; owner = 35; target = 36; aspect = businessDisplayGroup; })"};
}

// The current employee's unanswered invitations, or with a day typed (Return) those to meetings
// from that day on; a double click opens the meeting.
constexpr const char* invitationsForm = R"({
    identifier = CONTACTS-INVITATIONS; name = Invitations; title = Invitations; size = "700,420";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 40; className = InvitationsController; });
    displayGroups = ({ identifier = 1; entityName = Contacts_Invitation; });
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,200,22"; label = "From:"; type = 2; format = "%d.%m.%Y"; },
        { identifier = 3; kind = TableView; rect = "0,0,680,300";
            columns = ({ key = shortDescription; label = Meeting; width = 250; }, { key = meeting.employee.name; label = Organiser; width = 140; },
            { key = meeting.time; label = Time; width = 60; type = 2; format = "%H:%M"; },
            { key = invited; label = Invited; width = 130; type = 2; format = "%d.%m.%Y %H:%M"; },
            { key = confirmed; label = Confirmed; width = 80; type = 2; format = "%d.%m.%Y"; }); },
        { identifier = 4; kind = Button; rect = "0,0,130,24"; title = "Check calendar"; },
        { identifier = 5; kind = Button; rect = "0,0,130,24"; title = Confirm; },
        { identifier = 6; kind = Button; rect = "0,0,130,24"; title = Save; },
        { identifier = 7; kind = Box; boxType = 1; elements = (4, 5, 6); },
        { identifier = 8; kind = Box; boxType = 2; elements = (2, 3, 7); }
    );
    connections = (
        { kind = TableView; owner = 3; target = 1; aspect = displayGroup; },
        { kind = Action; owner = 3; target = 40; aspect = action; outlet = "doubleClicked:"; },
        { kind = Action; owner = 4; target = 40; aspect = action; outlet = "checkCalendar:"; },
        { kind = Action; owner = 5; target = 40; aspect = action; outlet = "confirmInvitation:"; },
        { kind = Action; owner = 6; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 40; target = 1; aspect = invitationDisplayGroup; },
        { kind = Outlet; owner = 40; target = 2; aspect = dateField; }
    );
})";

// One invitation, as its resubmission opens it: the meeting, who organises it and when, and the
// guest's answer.
constexpr const char* invitationViewer = R"({
    identifier = contactsInvitationViewer; name = ContactsInvitationViewer; title = Invitation; size = "560,340";
    filesOwner = { identifier = -2; className = FBMarkupController; };
    controllers = ({ identifier = 30; className = InvitationController; });
    anchorDisplayGroup = { identifier = 1; entityName = Contacts_Invitation; };
    elements = (
        { identifier = 2; kind = Value; rect = "0,0,520,22"; label = "Meeting:"; editable = 0; },
        { identifier = 3; kind = Value; rect = "0,0,520,22"; label = "Organiser:"; editable = 0; },
        { identifier = 4; kind = Value; rect = "0,0,100,22"; label = "From:"; type = 2; format = "%H:%M"; editable = 0; },
        { identifier = 5; kind = Value; rect = "0,0,100,22"; label = "Until:"; type = 2; format = "%H:%M"; editable = 0; },
        { identifier = 6; kind = Value; rect = "0,0,160,22"; label = "Invited:"; type = 2; format = "%d.%m.%Y %H:%M"; editable = 0; },
        { identifier = 7; kind = Value; rect = "0,0,160,22"; label = "Confirmed:"; type = 2; format = "%d.%m.%Y %H:%M"; editable = 0; },
        { identifier = 8; kind = Value; rect = "0,0,160,22"; label = "Declined:"; type = 2; format = "%d.%m.%Y %H:%M"; editable = 0; },
        { identifier = 9; kind = Value; rect = "0,0,520,22"; label = "Reason:"; editable = 0; },
        { identifier = 10; kind = Button; rect = "0,0,120,24"; title = "Check calendar"; },
        { identifier = 11; kind = Button; rect = "0,0,120,24"; title = Confirm; },
        { identifier = 12; kind = Button; rect = "0,0,150,24"; title = "Decline Invitation"; },
        { identifier = 13; kind = Button; rect = "0,0,120,24"; title = Save; },
        { identifier = 14; kind = Box; boxType = 1; elements = (4, 5); },
        { identifier = 15; kind = Box; boxType = 1; elements = (10, 11, 12, 13); },
        { identifier = 16; kind = Box; boxType = 2; elements = (2, 3, 14, 6, 7, 8, 9, 15); }
    );
    connections = (
        { kind = Value; owner = 2; target = 1; aspect = value; outlet = shortDescription; },
        { kind = Value; owner = 3; target = 1; aspect = value; outlet = meeting.employee.name; },
        { kind = Value; owner = 4; target = 1; aspect = value; outlet = meeting.time; },
        { kind = Value; owner = 5; target = 1; aspect = value; outlet = meeting.toTime; },
        { kind = Value; owner = 6; target = 1; aspect = value; outlet = invited; },
        { kind = Value; owner = 7; target = 1; aspect = value; outlet = confirmed; },
        { kind = Value; owner = 8; target = 1; aspect = value; outlet = declined; },
        { kind = Value; owner = 9; target = 1; aspect = value; outlet = reason; },
        { kind = Action; owner = 10; target = 30; aspect = action; outlet = "checkCalendar:"; },
        { kind = Action; owner = 11; target = 30; aspect = action; outlet = "confirmInvitation:"; },
        { kind = Action; owner = 12; target = 30; aspect = action; outlet = "declineInvitation:"; },
        { kind = Action; owner = 13; target = -2; aspect = action; outlet = "save:"; },
        { kind = Outlet; owner = 30; target = 1; aspect = invitationDisplayGroup; }
    );
})";

} // namespace

// Adds the invitation as the link between a meeting and one guest, then the viewers and the form
// that work on it, and last their texts. Meeting is looked up by name, so it has to be registered
// before this runs. The relationships come before the layouts that use them as keys, such as
// meeting_guests or meeting.employee.name.
void addMeetingRows(ContactsMetaRows& rows)
{
    // There is no status attribute: the state of an invitation shows in which of its dates are
    // set, and one with neither confirmed nor declined has no answer yet. All three keep the time
    // of day, though not every view shows it. A confirmation given at 14:30 appears with its day
    // alone in both lists, and with 14:30 in the invitation viewer.
    auto invitation = rows.addClass("Invitation", nullptr, {{"invited", "DateTime"}, {"confirmed", "DateTime"}, {"declined", "DateTime"}, {"reason", "String"}});
    // Each invitation refers to a single contact, so a meeting with five guests has five
    // invitations, each with its own dates and reason. The target is Contact and not Employee,
    // since persons can be invited as well. The Guest column reads its text through this
    // reference, as contact.name.
    rows.addRelationship(*invitation, "contact", TXCategory::Reference, "Contacts_Contact");
    // The viewer's MasterDetail connection from group 33 to group 1 names this relationship, so
    // the guest list follows the meeting shown. The name must be the same in both places.
    rows.addRelationship(rows.classNamed("Meeting"), "meeting_guests", TXCategory::AttributesWithBack, "Contacts_Invitation");
    // The way back from an invitation to its meeting, declared as derived because the link itself
    // is set up by meeting_guests above. Both invitation layouts depend on it: meeting.time,
    // meeting.toTime and meeting.employee.name all start at this property and need its target
    // class to go on.
    rows.addRelationship(*invitation, "meeting", TXCategory::DerivedProperty, "Contacts_Meeting");
    // Declared apart from the attributes in addClass because its value is worked out and not
    // entered. The layouts use it to name the meeting, and the field bound to it in the viewer is
    // not editable.
    rows.addDerived(*invitation, {{"shortDescription", "String"}});
    // The stored attributes are three dates and a reason, none of which tells one invitation from
    // another for a reader, so the derived text is used. It has to be declared first, in the line
    // above.
    rows.showAs(*invitation, "shortDescription");

    // The layout is put together at run time from the common calendar entry viewer and the parts
    // for the Guests page. Identifier and name are passed twice, once for the text and once for
    // the registration, and must agree. Keep the calls nested: a pointer taken with c_str() from a
    // temporary string does not outlive the statement.
    rows.addViewer(rows.classNamed("Meeting"), "ContactsMeetingViewer", ContactsFormIdentifiers::meetingViewer,
        calendarEntryViewer(ContactsFormIdentifiers::meetingViewer, "ContactsMeetingViewer", meetingViewerParts()).c_str());
    // The invitation group is not fetched on load, so InvitationsController has to fill it, using
    // the day field it holds as an outlet. A guest can confirm from this list, but the button to
    // decline is found only in the invitation viewer.
    rows.addForm("Invitations", ContactsFormIdentifiers::invitations, invitationsForm, "Calendar");
    // The qualified invitationViewer is the identifier, the plain one the layout text above. All
    // value fields are read-only, so an answer is given through the buttons and
    // InvitationController. The list form uses InvitationsController, a different class that is
    // sent the same checkCalendar: and confirmInvitation: messages.
    rows.addViewer(*invitation, "ContactsInvitationViewer", ContactsFormIdentifiers::invitationViewer, invitationViewer);
    // The leading std::tuple fixes the element type for all the braced entries after it. Column
    // labels and field labels differ by a colon and need an entry each, as with Reason and
    // "Reason:". Canceled is the one key here that is not a label or title in the layouts above,
    // so a search through them does not show where it belongs.
    for (auto [key, english, german] : {std::tuple {"Invitation", "Invitation", "Einladung"}, {"Invitations", "Invitations", "Einladungen"},
             {"Guests", "Guests", "Gäste"}, {"Guest", "Guest", "Gast"}, {"Invite", "Invite", "Einladen"},
             {"Send Invitation", "Send Invitation", "Einladung senden"}, {"Cancel Meeting", "Cancel Meeting", "Besprechung absagen"},
             {"Canceled", "Canceled", "Abgesagt"}, {"Reason", "Reason", "Grund"}, {"Decline Invitation", "Decline Invitation", "Einladung ablehnen"},
             {"Confirm", "Confirm", "Zusagen"}, {"Check calendar", "Check calendar", "Kalender prüfen"}, {"Invited", "Invited", "Eingeladen"},
             {"Confirmed", "Confirmed", "Zugesagt"}, {"Declined", "Declined", "Abgelehnt"}, {"Organiser", "Organiser", "Veranstalter"},
             {"Meeting:", "Meeting:", "Besprechung:"}, {"Organiser:", "Organiser:", "Veranstalter:"}, {"Until:", "Until:", "Bis:"},
             {"Invited:", "Invited:", "Eingeladen:"}, {"Confirmed:", "Confirmed:", "Zugesagt:"}, {"Declined:", "Declined:", "Abgelehnt:"},
             {"Reason:", "Reason:", "Grund:"}})
        rows.addTranslation(key, english, german);
}
