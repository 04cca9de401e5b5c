// Meetings and their guests on the module's SQLite file: invitations and cancellations mailed
// through the mail service program to the mail sink, resubmissions for guests who are employees,
// the guard on a confirmed meeting's day and start, and what deleting a meeting leaves.

#include "Baserik/Errors/SRAlertPanel.h"
#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/tests/MailSink.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Baserik/tests/ServiceProcess.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsMeetingGuests.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "Tessarine/tests/ContactsCalendarTestSupport.h"

#include <optional>

namespace {

// What the sink took of a mail: From, To, Subject and the text.
std::string mailText(const std::filesystem::path& mail)
{
    std::string parsed = mailAsParsed(mail);
    std::string kept;
    for (const char* name : {"From: ", "To: ", "Subject: ", "Body: "})
        if (size_t at = parsed.find(std::string("\n") + name); at != std::string::npos || parsed.starts_with(name)) {
            at = at == std::string::npos ? 0 : at + 1;
            kept += parsed.substr(at, parsed.find('\n', at) - at) + "\n";
        }
    return kept;
}

std::string messageText(const char* ident, std::initializer_list<std::string> values)
{
    std::vector<Ref<String>> texts;
    for (const std::string& value : values)
        texts.push_back(text(value.c_str()));
    switch (texts.size()) {
    case 0:
        return contactsMessage(ident)->utf8();
    case 1:
        return contactsMessage(ident, {texts[0].get()})->utf8();
    case 2:
        return contactsMessage(ident, {texts[0].get(), texts[1].get()})->utf8();
    default:
        return contactsMessage(ident, {texts[0].get(), texts[1].get(), texts[2].get()})->utf8();
    }
}

} // namespace

class ContactsMeetings : public ContactsCalendarTest {
protected:
    void SetUp() override
    {
        ContactsCalendarTest::SetUp();
        ASSERT_GT(sink.port(), 0);
        ASSERT_GT(service.port(), 0);
        clock.emplace(*calendarDay(2025, 3, 12, 10));
        insertRow(*context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
        // ROOT is Otto, who organises; Anna and Bert are colleagues, Dora an outside person.
        otto = insertEmployee("Otto", "Ober", "ROOT");
        dora = insertRow(*context, "Contacts_Person", {{"firstname", text("Dora")}, {"lastname", text("Dorn")}});
        giveAddress(*dora, "dora@example.org");
        meeting = insertEntry("Contacts_Meeting", "Planung, Q2", otto.get(), calendarDay(2025, 3, 20));
        meeting->takeValueForKey(calendarDay(2025, 3, 20, 10).get(), *text("time"));
        meeting->takeValueForKey(calendarDay(2025, 3, 20, 11, 30).get(), *text("toTime"));
        context->saveChanges();
        ASSERT_FALSE(context->hasChanges());
    }

    void TearDown() override
    {
        SRAlertPanel::setAskStep(nullptr);
        clock.reset();
        ContactsCalendarTest::TearDown();
    }

    static OVObject& personOf(OVObject& employee) { return *static_cast<OVObject*>(employee.valueForKey(*text("person")).get()); }

    void giveAddress(OVObject& person, const char* address) { Contacts_Contact::setAddressKindInContact(text(address).get(), 2, person); }

    Ref<OVObject> invite(OVObject& person)
    {
        auto invitation = insertRow(*context, "Contacts_Invitation", {{"contact", Ref<Object>(&person)}});
        meeting->addObjectToBothSidesOfRelationshipWithKey(invitation.get(), *text("meeting_guests"));
        return invitation;
    }

    // What the run reported, a message a line.
    std::string reportedBy(const std::function<void()>& run) { return textOfValue(SRErrorManager::messagesReportedDuring(run).get()); }

    std::string name(OVObject& person) { return valueText(&person, "documentName"); }

    // The mail of the meeting to the person, as the sink shows it.
    std::string meetingMail(const char* message, OVObject& person, const char* from, const char* to)
    {
        return std::string("From: ") + from + "\nTo: " + to + "\nSubject: " + messageText("Contacts_5", {"20.03.2025 10:00"}) + "\nBody: '"
            + messageText("Contacts_6", {name(person)}) + ",\\n\\n" + messageText(message, {valueText(otto.get(), "name"), "Planung, Q2", "20.03.2025 10:00 - 11:30"})
            + "\\n'\n";
    }

    // The resubmissions, "<target's txobjectId>|<owner's user name>|<remark>" each.
    std::vector<std::string> resubmissions()
    {
        std::vector<std::string> found;
        auto rows = context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("TXSubmission").get(), nullptr, nullptr));
        for (const auto& row : rows->elements()) {
            auto& submission = static_cast<OVObject&>(*row);
            found.push_back(valueText(&submission, "targetId") + "|" + valueText(&submission, "owner.username") + "|" + valueText(&submission, "remark"));
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    ContactsMailSending sending = ContactsMailCampaign::mailServiceSending();
    Ref<OVObject> otto;
    Ref<OVObject> dora;
    Ref<OVObject> meeting;
    std::optional<ContactsClock::Fixed> clock;
    MailSink sink;
    ServiceProcess service {MAIL_SERVICE_PROGRAM, {"--smtp", sink.address()}};
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service.port())};
};

// Anna, a colleague without an address, gets a resubmission of her invitation and counts as
// invited; Dora gets the invitation by mail; Otto gets a copy. Both are named in the report, Anna
// among those who could not be mailed, and the run is saved.
TEST_F(ContactsMeetings, InvitingAColleagueWithoutAddressAndAnOutsidePerson)
{
    giveAddress(personOf(*otto), "otto@example.org");
    auto forAnna = invite(personOf(*anna));
    auto forDora = invite(*dora);
    context->saveChanges();

    const std::string reported = reportedBy([&] { inviteContactsMeetingGuests(*meeting, *Array::withObjects({forAnna, forDora}), *context, sending); });
    EXPECT_EQ(reported, "Sent\nSent\n" + messageText("Contacts_8", {name(personOf(*anna)) + ", " + name(*dora), "Planung, Q2"}) + "\n"
                            + messageText("Contacts_10", {name(personOf(*anna)) + " has no e-mail address"}));
    EXPECT_FALSE(context->hasChanges());
    for (OVObject* invitation : {forAnna.get(), forDora.get()})
        EXPECT_EQ(valueText(invitation, "invited"), textOfValue(ContactsClock::now().get()));
    EXPECT_EQ(resubmissions(), std::vector<std::string> {valueText(forAnna.get(), "txobjectId") + "|ANNA|(nil)"});

    auto mails = sink.waitForMails(2);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mailText(mails[0]), meetingMail("Contacts_7", *dora, "otto@example.org", "dora@example.org"));
    EXPECT_EQ(mailText(mails[1]), meetingMail("Contacts_7", personOf(*otto), "otto@example.org", "otto@example.org"));
}

// Pending edits of the form stay pending: the run saves nothing, and another log-on sees no
// invitation.
TEST_F(ContactsMeetings, InvitingWithPendingEditsSavesNothing)
{
    giveAddress(personOf(*otto), "otto@example.org");
    context->saveChanges();
    auto forDora = invite(*dora);
    reportedBy([&] { inviteContactsMeetingGuests(*meeting, *Array::withObjects({forDora}), *context, sending); });
    EXPECT_TRUE(context->hasChanges());
    auto other = logOnWithApplication();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->editingContext()
                  ->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Invitation").get(), nullptr, nullptr))
                  ->count(),
        0u);
    EXPECT_EQ(sink.waitForMails(2).size(), 2u);
}

// Without the organiser's address no mail goes out, not even the copy; Anna still gets her
// resubmission, and the organiser is named as the problem.
TEST_F(ContactsMeetings, AnOrganiserWithoutAddressMailsNobody)
{
    auto forAnna = invite(personOf(*anna));
    auto forDora = invite(*dora);
    context->saveChanges();
    int handedOn = 0;
    ContactsMailSending counted = [&](const String& from, const String& to, const String& subject, const String& body, const Dictionary& attachments) {
        ++handedOn;
        return sending(from, to, subject, body, attachments);
    };
    const std::string reported = reportedBy([&] { inviteContactsMeetingGuests(*meeting, *Array::withObjects({forAnna, forDora}), *context, counted); });
    EXPECT_EQ(handedOn, 0);
    EXPECT_EQ(reported, messageText("Contacts_8", {name(personOf(*anna)), "Planung, Q2"}) + "\n"
                            + messageText("Contacts_10", {name(personOf(*otto)) + " has no e-mail address.  " + name(personOf(*anna)) + " has no e-mail address"}));
    EXPECT_EQ(resubmissions().size(), 1u);
    EXPECT_EQ(valueText(forDora.get(), "invited"), "(nil)");
    EXPECT_TRUE(sink.mails().empty());
}

// Cancelling: Anna had confirmed and holds an appointment for the meeting: she is unconfirmed and
// gets a resubmission "Canceled" of her appointment; Bert had not: his resubmission of the
// invitation goes, another of his stays. Anna and Dora get the cancellation; the question comes
// once, after the first mail, and "Yes" marks the meeting for deletion.
TEST_F(ContactsMeetings, CancellingUnconfirmsAndMailsTheGuestsAndAsksOnce)
{
    giveAddress(personOf(*otto), "otto@example.org");
    giveAddress(personOf(*anna), "anna@example.org");
    auto forAnna = invite(personOf(*anna));
    auto forBert = invite(personOf(*bert));
    auto forDora = invite(*dora);
    forAnna->takeValueForKey(ContactsClock::now().get(), *text("confirmed"));
    auto held = insertEntry("Contacts_Appointment", "Planung, Q2", anna.get(), calendarDay(2025, 3, 20));
    held->takeValueForKey(meeting.get(), *text("guestOfMeeting"));
    context->saveChanges();
    held->takeValueForKey(context->userForUserName(*text("ANNA")).get(), *text("owner"));
    context->saveChanges();
    reportedBy([&] { inviteContactsMeetingGuests(*meeting, *Array::withObjects({forBert}), *context, sending); });
    insertRow(*context, "TXSubmission", {{"targetId", held->valueForKey(*text("txobjectId"))}, {"owner", context->userForUserName(*text("BERT"))}});
    context->saveChanges();
    ASSERT_EQ(sink.waitForMails(1).size(), 1u) << "the copy of Bert's invitation";

    std::vector<std::string> questions;
    SRAlertPanel::setAskStep([&](const String&, const String& message, const String& defaultButton, const String& alternateButton) {
        questions.push_back(message.utf8() + "|" + defaultButton.utf8() + "|" + alternateButton.utf8());
        return SRAlertPanel::Answer::AlternateButton;
    });
    bool deleteMeeting = false;
    const std::string reported = reportedBy(
        [&] { deleteMeeting = cancelContactsMeetingGuests(*meeting, *Array::withObjects({forAnna, forBert, forDora}), *context, sending); });
    EXPECT_TRUE(deleteMeeting);
    EXPECT_EQ(questions, std::vector<std::string> {messageText("Contacts_36", {}) + "|No|Yes"});
    EXPECT_EQ(reported, "Sent\nSent\n" + messageText("Contacts_35", {name(personOf(*anna)) + ", " + name(*dora), "Planung, Q2"}) + "\n"
                            + messageText("Contacts_10", {name(personOf(*bert)) + " has no e-mail address"}));
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(valueText(forAnna.get(), "confirmed"), "(nil)");
    const std::string heldKey = valueText(held.get(), "txobjectId");
    EXPECT_EQ(resubmissions(), (std::vector<std::string> {heldKey + "|ANNA|Canceled", heldKey + "|BERT|(nil)"}));

    auto mails = sink.waitForMails(3);
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mailText(mails[1]), meetingMail("Contacts_34", personOf(*anna), "otto@example.org", "anna@example.org"));
    EXPECT_EQ(mailText(mails[2]), meetingMail("Contacts_34", *dora, "otto@example.org", "dora@example.org"));
}

// No mail, no question: cancelling for Bert alone (no address) keeps the meeting.
TEST_F(ContactsMeetings, CancellingWithoutMailAsksNothing)
{
    giveAddress(personOf(*otto), "otto@example.org");
    auto forBert = invite(personOf(*bert));
    context->saveChanges();
    int questions = 0;
    SRAlertPanel::setAskStep([&](const String&, const String&, const String&, const String&) {
        ++questions;
        return SRAlertPanel::Answer::AlternateButton;
    });
    bool deleteMeeting = true;
    reportedBy([&] { deleteMeeting = cancelContactsMeetingGuests(*meeting, *Array::withObjects({forBert}), *context, sending); });
    EXPECT_FALSE(deleteMeeting);
    EXPECT_EQ(questions, 0);
}

// Once a guest has confirmed, the day and the start stay ("Contacts_39"); the subject and the end
// may change, and so may the day of a meeting nobody confirmed. Anna organises here: ROOT, a super
// user, changes anything anyway.
TEST_F(ContactsMeetings, AConfirmedMeetingKeepsItsDayAndStart)
{
    auto annas = logOnWithApplication("ANNA", "a");
    ASSERT_TRUE(annas);
    OVEditingContext& own = *annas->editingContext();
    auto annaThere = own.objectForObjectID(*anna->objectID());
    auto planning = insertRow(own, "Contacts_Meeting", {{"subject", text("Planung")}, {"date", calendarDay(2025, 3, 20)}, {"employee", annaThere}});
    auto forBert = insertRow(own, "Contacts_Invitation", {{"contact", own.objectForObjectID(*personOf(*bert).objectID())}});
    planning->addObjectToBothSidesOfRelationshipWithKey(forBert.get(), *text("meeting_guests"));
    own.saveChanges();
    planning->takeValueForKey(calendarDay(2025, 3, 21).get(), *text("date"));
    EXPECT_EQ(valueText(planning.get(), "date"), textOfValue(calendarDay(2025, 3, 21).get()));

    forBert->takeValueForKey(ContactsClock::now().get(), *text("confirmed"));
    for (const char* key : {"date", "time"}) {
        SCOPED_TRACE(key);
        const std::string before = valueText(planning.get(), key);
        const std::string reported = reportedBy([&] { planning->takeValueForKey(calendarDay(2025, 3, 24, 14).get(), *text(key)); });
        EXPECT_EQ(reported, messageText("Contacts_39", {}));
        EXPECT_EQ(valueText(planning.get(), key), before);
    }
    planning->takeValueForKey(calendarDay(2025, 3, 21, 12).get(), *text("toTime"));
    planning->takeValueForKey(text("Planung, Q3").get(), *text("subject"));
    EXPECT_EQ(valueText(planning.get(), "subject"), "Planung, Q3");
    EXPECT_EQ(valueText(planning.get(), "toTime"), textOfValue(calendarDay(2025, 3, 21, 12).get()));
}

// Deleting a meeting takes its invitations along and leaves the guests' appointments, no longer
// tied to it; an invitation describes itself by the meeting's day and subject.
TEST_F(ContactsMeetings, DeletingAMeetingLeavesTheGuestsAppointments)
{
    auto forAnna = invite(personOf(*anna));
    auto held = insertEntry("Contacts_Appointment", "Planung, Q2", anna.get(), calendarDay(2025, 3, 20));
    held->takeValueForKey(meeting.get(), *text("guestOfMeeting"));
    context->saveChanges();
    EXPECT_EQ(valueText(forAnna.get(), "shortDescription"), "20.03.2025, Planung, Q2");
    EXPECT_EQ(valueText(forAnna.get(), "meeting.subject"), "Planung, Q2");

    context->deleteObject(*meeting);
    context->saveChanges();
    auto other = logOnWithApplication();
    ASSERT_TRUE(other);
    auto count = [&](const char* entity) {
        return other->editingContext()
            ->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(text(entity).get(), nullptr, nullptr))
            ->count();
    };
    EXPECT_EQ(count("Contacts_Meeting"), 0u);
    EXPECT_EQ(count("Contacts_Invitation"), 0u);
    auto appointments = other->editingContext()->objectsWithFetchSpecification(
        *OVFetchSpecification::fetchSpecificationWithEntityName(text("Contacts_Appointment").get(), nullptr, nullptr));
    ASSERT_EQ(appointments->count(), 1u);
    EXPECT_EQ(valueText(static_cast<OVObject*>(appointments->objectAtIndex(0)), "guestOfMeeting"), "(nil)");
    EXPECT_EQ(valueText(static_cast<OVObject*>(appointments->objectAtIndex(0)), "subject"), "Planung, Q2");
}
