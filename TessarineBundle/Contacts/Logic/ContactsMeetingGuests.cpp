/*
 * Invites the contacts of a meeting or cancels it for them, by mail and, for employees, through
 * resubmissions. Both runs go the same way: an Organiser settles the sender's address and the
 * run's date, guestsOf turns the invitations into guests with address and user, and a loop then
 * handles each guest while the Organiser collects names and problems. After the loop the context
 * is saved if it had no changes at the start, and the report follows. Mail texts are built from
 * the meeting's values and the message tables, and the sending itself is left to the function
 * passed in.
 */
#include "TessarineBundle/Contacts/Logic/ContactsMeetingGuests.h"

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsLocalTime.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsSubmissions.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"

#include <vector>

namespace {

Ref<Date> meetingDate(OVObject& meeting, const char* key) { return as<Date>(contactsModelValue(meeting, key)); }

Ref<String> dayText(const Date* day) { return day ? day->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s) : ""_s; }

Ref<String> clockText(const Date* time) { return time ? contactsClockText(*time) : ""_s; }

// Answers an empty text instead of nil, so that the result can be put straight into a message.
Ref<String> textValue(OVObject& object, const char* keyPath)
{
    Ref<String> value = as<String>(contactsModelValue(object, keyPath));
    return value ? value : ""_s;
}

// How the mails and messages name a contact: its name for documents, else (a person known only by
// the name typed for it) its name.
Ref<String> nameOf(OVObject& contact)
{
    Ref<String> name = as<String>(contactsModelValue(contact, "documentName"));
    return contactsHasText(name.get()) ? name : textValue(contact, "name");
}

// The address at the key path, nil unless it has text.
Ref<String> addressOf(OVObject* object, const char* keyPath)
{
    Ref<String> address = object ? as<String>(contactsModelValue(*object, keyPath)) : nullptr;
    return contactsHasText(address.get()) ? address : nullptr;
}

// The name comes from the employee's person; an employee without one gets an empty text.
Ref<String> nameOfEmployee(OVObject& employee)
{
    auto* person = as<OVObject>(contactsModelValue(employee, "person").get());
    return person ? nameOf(*person) : ""_s;
}

// The current employee's address, from which the guests are mailed; without one, the employee's
// name is the run's first problem.
struct Organiser {
    // Nil when there is no current employee or the employee has no address. Both runs test it
    // before each mail, so without it no mail goes out.
    Ref<String> address;
    // Holds finished message texts. problemText casts each element to String unchecked, so nothing
    // else may be added.
    Ref<MutableArray> problems = MutableArray::array();
    // The guests named in the report: when inviting, those resubmitted or mailed; when cancelling,
    // only those mailed.
    Ref<MutableArray> names = MutableArray::array();
    // Fixed when the run begins, so that all `invited` dates and resubmissions of one run agree.
    Ref<Date> now = ContactsClock::now();

    explicit Organiser(OVEditingContext& context)
    {
        auto employee = Contacts_Employee::currentEmployeeWithEditingContext(context);
        address = addressOf(employee.get(), "person.email");
        // The employee itself may be missing, in which case the message is filled with an empty
        // name.
        if (!address)
            problems->addObject(contactsMessage("Contacts_9", {employee ? nameOfEmployee(*employee).get() : &*""_s}).get());
    }

    void missesAddress(OVObject& contact) { problems->addObject(contactsMessage("Contacts_9", {nameOf(contact).get()}).get()); }

    // The problems joined with a full stop and two blanks, each without its own final full stop.
    Ref<String> problemText() const
    {
        // The separator puts back the full stops taken off here: "A is missing." and "B is
        // missing." become "A is missing.  B is missing", with none at the very end.
        auto sentences = MutableArray::array();
        for (const auto& problem : problems->elements()) {
            auto* sentence = static_cast<String*>(problem.get());
            sentences->addObject(sentence->hasSuffix(*"."_s) ? sentence->substringToIndex(sentence->length() - 1).get() : sentence);
        }
        return sentences->componentsJoinedByString(*".  "_s);
    }

    // The report of the run's names and the meeting's subject, then its problems.
    void report(const char* message, OVObject& meeting) const
    {
        reportContactsMessage(message, {names->componentsJoinedByString(*", "_s).get(), textValue(meeting, "subject").get()});
        // A run without problems gives a single message.
        if (problems->count())
            reportContactsMessage("Contacts_10", {problemText().get()});
    }
};

// The employee who is the contact, if any.
Ref<OVObject> employeeOfContact(OVEditingContext& context, OVObject& contact)
{
    // Without a primary key there is nothing to match against personId, so the look-up is skipped.
    auto key = contact.primaryKey();
    return key ? context.objectForEntityName(*"Contacts_Employee"_s, *"personId"_s, key.get()) : nullptr;
}

Ref<OVObject> userOf(OVObject& employee) { return Ref<OVObject>(as<OVObject>(nilForNull(employee.valueForKey(*"user"_s)).get())); }

// An invitation with its contact, the contact's address and, when the contact is an employee, the
// employee's user.
struct Guest {
    Ref<OVObject> invitation;
    Ref<OVObject> contact;
    // Nil when the contact has no address; such a guest can still get a resubmission if `user` is
    // set.
    Ref<String> to;
    // Nil for a contact who is no employee and for an employee without a user. Either way the
    // guest is dealt with by mail alone.
    Ref<OVObject> user;
};

// The guests of the invitations that name a contact, in their order.
std::vector<Guest> guestsOf(const Array& invitations, OVEditingContext& context)
{
    std::vector<Guest> guests;
    for (const auto& element : invitations.elements()) {
        // The cast is unchecked, so the caller must pass an array that holds nothing but
        // OVObjects.
        Ref<OVObject> invitation(static_cast<OVObject*>(element.get()));
        Ref<OVObject> contact(as<OVObject>(nilForNull(invitation->valueForKey(*"contact"_s)).get()));
        // An invitation that names no contact is passed over without a problem being noted.
        if (!contact)
            continue;
        auto employee = employeeOfContact(context, *contact);
        guests.push_back({invitation, contact, addressOf(contact.get(), "email"), employee ? userOf(*employee) : nullptr});
    }
    return guests;
}

Ref<OVQualifier> equalTo(const char* key, Object* value)
{
    return OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(key), Selector("isEqualTo:"), Ref<Object>(value));
}

// The conditions are joined by "and", so an object must meet all of them.
Ref<Array> fetched(OVEditingContext& context, const char* entity, std::initializer_list<Ref<OVQualifier>> conditions)
{
    auto all = MutableArray::array();
    for (const auto& condition : conditions)
        all->addObject(condition.get());
    return context.objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(String::withUTF8(entity).get(), OVAndQualifier::qualifierWithQualifierArray(*all), nullptr));
}

// Invitation and cancellation share subject and layout and differ only in the message identifier.
// The empty dictionary means that no files are attached.
Ref<String> sendMeetingMail(OVObject& meeting, OVObject& contact, const String& from, const String& to, const char* message,
    const ContactsMailSending& sending)
{
    return sending(from, to, *contactsMeetingMailSubject(meeting), *contactsMeetingMailBody(meeting, contact, message), *Dictionary::dictionary());
}

} // namespace

Ref<String> contactsMeetingMailSubject(OVObject& meeting)
{
    // A missing date or time leaves an empty text in its place, while the blank between the two
    // stays.
    auto start = String::format("%@ %@", dayText(meetingDate(meeting, "date").get()).get(), clockText(meetingDate(meeting, "time").get()).get());
    return contactsMessage("Contacts_5", {start.get()});
}

Ref<String> contactsMeetingMailBody(OVObject& meeting, OVObject& contact, const char* message)
{
    auto until = meetingDate(meeting, "toTime");
    // With a time of 09:00 and a toTime of 10:30 the span ends in "09:00 - 10:30", without a
    // toTime just in "09:00". The pointers taken with get() are valid because their temporaries
    // live until the end of the whole statement.
    auto span = String::format("%@ %@%@", dayText(meetingDate(meeting, "date").get()).get(), clockText(meetingDate(meeting, "time").get()).get(),
        until ? String::format(" - %@", contactsClockText(*until).get()).get() : &*""_s);
    return String::format("%@,\n\n%@\n", contactsMessage("Contacts_6", {nameOf(contact).get()}).get(),
        contactsMessage(message, {textValue(meeting, "employee.name").get(), textValue(meeting, "subject").get(), span.get()}).get());
}

Ref<String> sendContactsMeetingInvitation(OVObject& meeting, OVObject& contact, const String& from, const String& to,
    const ContactsMailSending& sending)
{
    auto status = sendMeetingMail(meeting, contact, from, to, "Contacts_7", sending);
    // The status is reported whether or not the mail went out. A nil status is reported as an
    // empty text but still answered as nil.
    SRErrorManager::inputMessage(status ? *status : *""_s);
    return status;
}

void inviteContactsMeetingGuests(OVObject& meeting, const Array& invitations, OVEditingContext& context, const ContactsMailSending& sending)
{
    // Must be read before the run changes anything. Changes found here belong to work the caller
    // has not saved yet, and a save at the end would store them too.
    const bool hadChanges = context.hasChanges();
    Organiser organiser(context);
    for (const auto& [guest, contact, to, user] : guestsOf(invitations, context)) {
        OVObject& invitation = *guest;
        // The resubmission needs a user, so other guests depend on the mail alone. Its result lets
        // an employee count as invited even when no mail can be sent.
        bool invited = user && contactsResubmit(context, invitation, *user, *organiser.now, nullptr);
        if (organiser.address && to) {
            sendContactsMeetingInvitation(meeting, *contact, *organiser.address, *to, sending);
            invited = true;
        } else if (!to) {
            // Noted even for an employee who got a resubmission. When the guest has an address but
            // the organiser has none, nothing is added, since the Organiser noted that lack at the
            // start.
            organiser.missesAddress(*contact);
        }
        if (invited) {
            organiser.names->addObject(nameOf(*contact).get());
            invitation.takeValueForKey(organiser.now.get(), *"invited"_s);
        }
    }
    // The organiser's copy goes from and to the sender; without a sender there is none (a mail
    // without addresses reaches nobody).
    if (auto* person = as<OVObject>(contactsModelValue(meeting, "employee.person").get()); person && organiser.address)
        sendContactsMeetingInvitation(meeting, *person, *organiser.address, *organiser.address, sending);
    // If the context had changes beforehand, the new `invited` dates stay in it for the caller to
    // save.
    if (!hadChanges && context.hasChanges())
        context.saveChanges();
    organiser.report("Contacts_8", meeting);
}

bool cancelContactsMeetingGuests(OVObject& meeting, const Array& invitations, OVEditingContext& context, const ContactsMailSending& sending)
{
    const bool hadChanges = context.hasChanges();
    Organiser organiser(context);
    bool asked = false;
    bool deleteMeeting = false;
    // The appointments that employees hold for this meeting refer to it by this key in
    // guestofmeetingId.
    auto meetingKey = meeting.primaryKey();
    for (const auto& [guest, contact, to, user] : guestsOf(invitations, context)) {
        OVObject& invitation = *guest;
        // `confirmed` decides what has to be undone: a guest who accepted may hold an appointment,
        // while for one who did not only the submissions pointing at the invitation are removed.
        if (user && contactsValueIsSet(invitation.valueForKey(*"confirmed"_s).get())) {
            auto held = fetched(context, "Contacts_Appointment", {equalTo("guestofmeetingId", meetingKey.get()), equalTo("ownerId", user->primaryKey().get())});
            // When several appointments are found, only the last is resubmitted; when there is
            // none, the confirmation is still cleared below.
            if (auto* appointment = held->count() ? as<OVObject>(held->lastObject()) : nullptr)
                contactsResubmit(context, *appointment, *user, *organiser.now, SRInfoCenter::infoCenter().translationForKey(&*"Canceled"_s).get());
            invitation.takeValueForKey(nullptr, *"confirmed"_s);
        } else if (user) {
            context.deleteObjects(*fetched(context, "TXSubmission",
                {equalTo("targetId", invitation.valueForKey(*"txobjectId"_s).get()), equalTo("ownerId", user->primaryKey().get())}));
        }
        // Independent of the branches above, so an employee with an address gets the mail as well
        // as the change to the resubmissions.
        if (organiser.address && to) {
            auto status = sendMeetingMail(meeting, *contact, *organiser.address, *to, "Contacts_34", sending);
            // Other statuses are not shown to the user here, unlike for an invitation. A null
            // status never counts as sent, so it is not dereferenced.
            if (contactsMailOutcome(status.get()) == ContactsMailOutcome::Sent)
                SRErrorManager::inputMessage(*status);
            // The question waits for the first mail handed over, whatever its status. If no guest
            // can be mailed it is not asked, and the answer stays false.
            if (!asked) {
                asked = true;
                // Any answer but the default button counts as a yes to deleting the meeting.
                deleteMeeting = SRAlertPanel::runAlertPanel(*ProcessInfo::processInfo().processName(), *contactsMessage("Contacts_36"),
                                    *SRInfoCenter::infoCenter().translationForKey(&*"No"_s), *SRInfoCenter::infoCenter().translationForKey(&*"Yes"_s))
                    != SRAlertPanel::Answer::DefaultButton;
            }
            organiser.names->addObject(nameOf(*contact).get());
            // Replaces the date of the invitation with that of the cancellation.
            invitation.takeValueForKey(organiser.now.get(), *"invited"_s);
        } else if (!to) {
            organiser.missesAddress(*contact);
        }
    }
    // Follows the rule of the invitation run: with earlier changes in the context, the cleared
    // confirmations and deleted submissions wait for the caller's save.
    if (!hadChanges && context.hasChanges())
        context.saveChanges();
    organiser.report("Contacts_35", meeting);
    return deleteMeeting;
}
