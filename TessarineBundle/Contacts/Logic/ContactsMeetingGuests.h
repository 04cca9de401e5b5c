#pragma once

#include "Platform/Core/Runtime/Ref.h"
#include "TessarineBundle/Contacts/Logic/ContactsMailCampaign.h"

class Array;
class OVEditingContext;
class OVObject;
class String;

// What a meeting's organiser sends its guests: invitations and cancellations by mail, and
// resubmissions for the guests who are employees.

// The subject of a meeting's mails ("Contacts_5" with the day and start) and the body to the
// contact: "Contacts_6" with the contact's name, then the message (the invitation "Contacts_7",
// the cancellation "Contacts_34") with the organiser's name, the subject and the time span.
Ref<String> contactsMeetingMailSubject(OVObject& meeting);
Ref<String> contactsMeetingMailBody(OVObject& meeting, OVObject& contact, const char* message);

// Mails the invitation to the meeting from the sender to the recipient and reports the mail
// service's status; answers the status.
Ref<String> sendContactsMeetingInvitation(OVObject& meeting, OVObject& contact, const String& from, const String& to,
    const ContactsMailSending& sending);

// Invites the invitations' contacts, in their order: an employee among them gets a resubmission of
// the invitation; a contact with an address, when the current employee has one, gets the
// invitation by mail. An invited guest's `invited` is now. The organiser gets a copy at the
// current employee's address (none without). The context is saved when it had no changes before.
// Reports "Contacts_8" with the invited names, and "Contacts_10" with the missing addresses.
void inviteContactsMeetingGuests(OVObject& meeting, const Array& invitations, OVEditingContext& context, const ContactsMailSending& sending);

// Cancels the meeting for the invitations' contacts, in their order: a confirmed employee's
// invitation is unconfirmed and the employee gets a resubmission "Canceled" of the appointment
// held for the meeting; an unconfirmed employee loses the resubmissions of the invitation; a
// contact with an address (when the current employee has one) gets the cancellation by mail, after
// the first of which the user is asked once whether the meeting goes too. Saves and reports as the
// invitation does ("Contacts_35"); the service's status is reported when the mail went out.
// Answers whether the meeting is to be deleted (after the save, by the caller).
bool cancelContactsMeetingGuests(OVObject& meeting, const Array& invitations, OVEditingContext& context, const ContactsMailSending& sending);
