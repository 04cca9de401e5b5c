// Mail campaigns on a temporary SQLite file, mailed through the mail service program to the mail
// sink (both on free ports); what arrived is read by python3's email parser, what was saved by
// python3's sqlite3.

#include "Baserik/tests/MailSink.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Date.h"
#include "TessarineBundle/Contacts/Logic/ContactsMailCampaign.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Contact.h"
#include "Tessarine/tests/ContactsFormTestSupport.h"
#include "Tessarine/tests/ContactsModuleTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The query's rows, its "{Class}" and "{Class.key}" read as the class's table and the key's
// column first, all in one python3 run (a run per name cost seconds in a test that looks often).
std::string storedText(const std::string& file, const std::string& query)
{
    // Each {…} is looked up in the file's own dictionary tables: {Contact} becomes C and its
    // TXCLASSID, {Contact.lastEmailSendDate} becomes A and the TXPROPERTYID of
    // Contacts.Contact.lastEmailSendDate. A name not found becomes nothing. Each row ends in a
    // newline, its columns parted by | and NULL printed as empty text, so a count reads "13\n" and
    // a lone NULL reads "\n".
    return runPython("import re, sqlite3, sys\n"
                     "db = sqlite3.connect(sys.argv[1])\n"
                     "def named(match):\n"
                     "    name = match.group(1)\n"
                     "    if '.' in name:\n"
                     "        row = db.execute(\"SELECT 'A' || TXPROPERTYID FROM TXPROPERTY WHERE IDENTIFICATION = ?\", ('Contacts.' + name,)).fetchone()\n"
                     "    else:\n"
                     "        row = db.execute(\"SELECT 'C' || TXCLASSID FROM TXCLASS WHERE NAME = ?\", (name,)).fetchone()\n"
                     "    return row[0] if row else ''\n"
                     "for row in db.execute(re.sub(r'\\{([^}]*)\\}', named, sys.argv[2])): print('|'.join('' if v is None else str(v) for v in row))\n",
        {file, query})
        .value_or("(python3 failed)");
}

// Keeps the order of the array, so a comparison with the result checks the order of the recipients
// as well as who they are.
std::vector<std::string> namesIn(const Array& contacts)
{
    std::vector<std::string> names;
    for (const auto& contact : contacts.elements())
        names.push_back(valueText(as<OVObject>(contact.get()), "name"));
    return names;
}

} // namespace

// The members depend on each other in the order of declaration: the service is started with the
// sink's address, and the port default takes the service's port. Moving one above the member it
// reads would use an object not yet constructed.
class ContactsMailCampaigns : public ContactsLoggedOnTest {
protected:
    void SetUp() override
    {
        // The base comes first because the row inserted below needs its context.
        ContactsLoggedOnTest::SetUp();
        // A port of 0 ends SetUp with a fatal failure, and gtest then skips the test body.
        ASSERT_GT(sink.port(), 0);
        ASSERT_GT(service.port(), 0);
        // The kind 2 of this row is the number person() passes when it sets an address.
        insertRow(*context, "Contacts_TelecommunicationKind", {{"name", text("E-Mail")}, {"kind", Number::numberWithInt(2)}});
    }

    // Inserts without saving. A test has to call saveChanges itself before stored() can find the
    // contact in the file.
    Ref<OVObject> person(const std::string& name, const std::string& address)
    {
        auto contact = insertRow(*context, "Contacts_Person", {{"name", String::withUTF8(name)}});
        Contacts_Contact::setAddressKindInContact(String::withUTF8(address).get(), 2, *contact);
        return contact;
    }

    // Joins the recipients in the order of the vector, which the tests later expect of
    // unsentRecipients and of the mails in the sink. Like person(), it leaves saving to the test.
    Ref<OVObject> campaign(const char* subject, const char* body, const std::vector<Ref<OVObject>>& recipients)
    {
        auto made = insertRow(*context, "Contacts_EmailCampaign", {{"subject", text(subject)}, {"body", text(body)}});
        for (const auto& recipient : recipients)
            made->addObjectToBothSidesOfRelationshipWithKey(recipient.get(), *text("contacts"));
        return made;
    }

    // The program's sending, with a look before each mail.
    ContactsMailSending sending(std::function<void(int mail)> before = nullptr)
    {
        // The look is captured by value, so it outlives this call, while the counter is reached
        // through the fixture. The returned function must therefore not be used after the test has
        // ended.
        return [this, before](const String& from, const String& to, const String& subject, const String& body, const Dictionary& files) {
            if (before)
                before(++mailsHanded);
            // The look has finished by now, so whatever it does, such as stopping the sink,
            // already holds for this mail.
            return ContactsMailCampaign::mailServiceSending()(from, to, subject, body, files);
        };
    }

    // Another process reads the file, so changes that are still only in the editing context do not
    // show. That is what lets the tests tell saved from unsaved.
    std::string stored(const std::string& query) { return storedText(file->utf8(), query); }

    // Mail to the address listed here is answered with a 550 reply, as the test of the refused
    // recipient expects.
    MailSink sink {{"gone@example.org"}};
    ServiceProcess service {MAIL_SERVICE_PROGRAM, {"--smtp", sink.address()}};
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service.port())};
    // Counts from 1 and only in sendings that were given a look. It is not set back between two
    // runs of one test.
    int mailsHanded = 0;
};

TEST(ContactsMailCampaignRules, SenderSubjectAndStatusesAreJudged)
{
    struct Fit {
        const char* sender;
        const char* subject;
        bool fits;
    };
    // The subjects mark the shortest length that fits: "Hi!" with three characters passes, "Hi"
    // with two does not. A sender without an @, an empty sender and a nil subject each fail on
    // their own, the other value being good in those rows.
    for (const Fit& fit : {Fit {"office@example.org", "Hi!", true}, Fit {"office@example.org", "Hi", false}, Fit {"office", "Offer", false},
             Fit {"", "Offer", false}, Fit {"office@example.org", nullptr, false}}) {
        EXPECT_EQ(ContactsMailCampaign::senderAndSubjectFit(text(fit.sender).get(), fit.subject ? text(fit.subject).get() : nullptr), fit.fits)
            << fit.sender << " " << (fit.subject ? fit.subject : "nil");
    }
    struct Outcome {
        const char* status;
        ContactsMailOutcome outcome;
    };
    // Only a reply code of three digits beginning with 5 counts as refused for good, whether a
    // space or a hyphen follows it. "5000 x" has four digits and "450 Mailbox busy" begins with 4,
    // so both are plain failures. "Sent later" shows that beginning with "Sent" is not enough,
    // though "Sent!" passes.
    for (const Outcome& outcome : {Outcome {"Sent", ContactsMailOutcome::Sent}, Outcome {"Sent!", ContactsMailOutcome::Sent},
             Outcome {"550 5.1.1 <a@b.c>: Recipient address rejected", ContactsMailOutcome::RefusedForGood},
             Outcome {"554-Mailbox gone", ContactsMailOutcome::RefusedForGood}, Outcome {"450 Mailbox busy", ContactsMailOutcome::Failed},
             Outcome {"No response after 10s!", ContactsMailOutcome::Failed},
             Outcome {"Connection to 127.0.0.1 could not be established!", ContactsMailOutcome::Unreachable},
             Outcome {"Connection to 127.0.0.1:2525 could not be established!", ContactsMailOutcome::Unreachable},
             Outcome {"Refused: the recipient (To) is no mail address.", ContactsMailOutcome::Failed}, Outcome {"5000 x", ContactsMailOutcome::Failed},
             Outcome {"Sent later", ContactsMailOutcome::Failed}})
        EXPECT_EQ(contactsMailOutcome(text(outcome.status).get()), outcome.outcome) << outcome.status;
    // No status at all counts as a failure, not as sent and not as an unreachable server.
    EXPECT_EQ(contactsMailOutcome(nullptr), ContactsMailOutcome::Failed);
}

// 13 recipients with an address and two without: saved after the 6th and the 12th and at the end
// with the send date; the names fill the text, a key naming an operation stays.
TEST_F(ContactsMailCampaigns, AFullSendSavesEverySixRecipientsAndMarksTheCampaignSent)
{
    std::vector<Ref<OVObject>> recipients;
    for (int number = 1; number <= 15; ++number) {
        std::string name = "Kunde " + std::to_string(number);
        // Numbers 4 and 9 get a text without an @, which leaves 13 of the 15 to be mailed.
        recipients.push_back(person(name, number == 4 || number == 9 ? "kunde" + std::to_string(number) + ".example.org"
                                                                      : "kunde" + std::to_string(number) + "@example.org"));
    }
    // <name> is to be replaced by the contact's name, <name.length> is to come through as written.
    // The umlauts also check that subject and body survive the way through the service.
    auto made = campaign("Angebot für Sie", "Guten Tag <name>,\nGrüße <name.length>", recipients);
    context->saveChanges();

    std::vector<std::string> savedBefore;
    auto run = ContactsMailCampaign::send(*made, *text("office@example.org"), *ContactsMailCampaign::unsentRecipients(*made), sending([&](int) {
        // Run before each mail, this records how many send dates the file holds at that moment.
        // Entry n of savedBefore thus belongs to mail n + 1.
        savedBefore.push_back(stored("SELECT COUNT(*) FROM {Contact} WHERE {Contact.lastEmailSendDate} IS NOT NULL"));
    }),
        true);
    EXPECT_EQ(run.sent, 13);
    // Two saves after full groups of six, at 6 and 12, and one more for the 13th recipient and the
    // campaign's own date.
    EXPECT_EQ(run.saves, 3);
    EXPECT_FALSE(run.interrupted);
    // Before the 7th mail six were saved, before the 13th twelve.
    ASSERT_EQ(savedBefore.size(), 13u);
    // Entry 6 was taken before the 7th mail, when the first six had just been saved.
    EXPECT_EQ(savedBefore[6], "6\n");
    // Before the 6th mail five had gone out, yet none was saved. A save after every mail would
    // show 5 here.
    EXPECT_EQ(savedBefore[5], "0\n");
    EXPECT_EQ(savedBefore[12], "12\n");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {Contact} WHERE {Contact.lastEmailSendDate} IS NOT NULL"), "13\n");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {EmailCampaign} WHERE {EmailCampaign.sendDate} IS NOT NULL"), "1\n");

    auto mails = sink.waitForMails(13);
    // Fatal, since front() below must not be called on an empty list.
    ASSERT_EQ(mails.size(), 13u);
    const std::string first = mailAsParsed(mails.front());
    EXPECT_NE(first.find("To: kunde1@example.org\nSubject: Angebot für Sie\n"), std::string::npos) << first;
    // The parser's output shows the body as a Python literal, so its line break appears as a
    // backslash and an n, hence the doubled backslash here.
    EXPECT_NE(first.find("Body: 'Guten Tag Kunde 1,\\nGrüße <name.length>'"), std::string::npos) << first;
}

// After resetSendDate a full send reaches only contacts without a mail since the campaign was made.
TEST_F(ContactsMailCampaigns, AResentCampaignReachesOnlyContactsWithoutItsMail)
{
    auto old = person("Alt", "alt@example.org");
    auto fresh = person("Neu", "neu@example.org");
    auto mailed = person("Schon", "schon@example.org");
    auto made = campaign("Neuigkeiten", "Hallo <name>", {old, fresh, mailed});
    // The creation date is set by hand so that the contacts' dates lie on known sides of it: Alt
    // was last mailed on 1 February, before 1 March, and Schon on 2 March, after it. Neu has no
    // date at all.
    made->takeValueForKey(Date::dateWithYear(2026, 3, 1, 0, 0, 0, nullptr).get(), *text("creation"));
    old->takeValueForKey(Date::dateWithYear(2026, 2, 1, 0, 0, 0, nullptr).get(), *text("lastEmailSendDate"));
    mailed->takeValueForKey(Date::dateWithYear(2026, 3, 2, 0, 0, 0, nullptr).get(), *text("lastEmailSendDate"));
    context->saveChanges();

    auto recipients = ContactsMailCampaign::unsentRecipients(*made);
    // An older mail does not keep Alt out, because what counts is whether the date lies after the
    // campaign's creation.
    EXPECT_EQ(namesIn(*recipients), (std::vector<std::string> {"Alt", "Neu"}));
    auto run = ContactsMailCampaign::send(*made, *text("office@example.org"), *recipients, sending(), true);
    EXPECT_EQ(run.sent, 2);
    auto mails = sink.waitForMails(2);
    ASSERT_EQ(mails.size(), 2u);
    // Neu is the second of the two recipients, so his mail is the second to arrive.
    EXPECT_NE(mailAsParsed(mails[1]).find("To: neu@example.org"), std::string::npos);
}

// A recipient refused for good keeps the reply and loses the newsletter of his debitor; a later
// success clears the error. Of two attachments with one name the later goes; the same mail takes
// both files otherwise.
TEST_F(ContactsMailCampaigns, ARefusedRecipientLosesTheNewsletterAndALaterSuccessClearsTheError)
{
    // This is the address the fixture's sink was told to refuse.
    auto gone = person("Weg", "gone@example.org");
    auto kept = person("Da", "da@example.org");
    auto debitorOfGone = insertRow(*context, "Contacts_Debitor", {{"newsletter", Number::numberWithInt(1)}});
    // Each contact gets his own debitor, so that the loss of the newsletter can be pinned to the
    // refused one.
    debitorOfGone->takeValueForKey(gone.get(), *text("contact"));
    auto debitorOfKept = insertRow(*context, "Contacts_Debitor", {{"newsletter", Number::numberWithInt(1)}});
    debitorOfKept->takeValueForKey(kept.get(), *text("contact"));
    auto made = campaign("Rundbrief", "Text", {gone, kept});
    for (auto [name, bytes] : {std::pair {"plan.pdf", "first"}, {"plan.pdf", "second"}, {"liste.txt", "eins"}}) {
        auto row = insertRow(*context, "Contacts_EmailCampaignAttachment", {{"name", text(name)}, {"data", Data::withString(bytes)}});
        made->addObjectToBothSidesOfRelationshipWithKey(row.get(), *text("attachments"));
    }
    context->saveChanges();

    auto run = ContactsMailCampaign::send(*made, *text("office@example.org"), *ContactsMailCampaign::unsentRecipients(*made), sending(), true);
    EXPECT_EQ(run.sent, 1);
    EXPECT_EQ(run.failed, 1);
    EXPECT_EQ(valueText(gone.get(), "lastEmailError"), "550 5.1.1 <gone@example.org>: Recipient address rejected");
    // A refused mail sets no send date, so the contact still counts as unsent for a later
    // campaign.
    EXPECT_EQ(valueText(gone.get(), "lastEmailSendDate"), "(nil)");
    // The cleared newsletter is NULL, not 0. SQLite sorts NULL first, so the first line is empty
    // and the second holds the 1 of the other debitor.
    EXPECT_EQ(stored("SELECT {Debitor.newsletter} FROM {Debitor} ORDER BY 1"), "\n1\n") << "only the refused recipient's debitor lost it";
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string parsed = mailAsParsed(mails[0]);
    // Contents are listed in hex: 7365636f6e64 is "second", the bytes of the later plan.pdf.
    EXPECT_NE(parsed.find("Attachment: plan.pdf " + std::string("7365636f6e64") + "\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("Attachment: liste.txt 65696e73\n"), std::string::npos) << parsed;
    // 6669727374 is "first", the bytes of the earlier file, and they may appear nowhere in the
    // mail.
    EXPECT_EQ(parsed.find("6669727374"), std::string::npos) << "the earlier plan.pdf stays out";

    // The address mended, a second campaign reaches him and clears the error.
    Contacts_Contact::setAddressKindInContact(text("weg@example.org").get(), 2, *gone);
    auto second = campaign("Rundbrief 2", "Text", {gone});
    context->saveChanges();
    ContactsMailCampaign::send(*second, *text("office@example.org"), *ContactsMailCampaign::unsentRecipients(*second), sending(), true);
    // Checked on the object in memory, then in the file below, since the cleared error has to be
    // saved too.
    EXPECT_EQ(valueText(gone.get(), "lastEmailError"), "(nil)");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {Contact} WHERE {Contact.lastEmailError} IS NOT NULL"), "0\n");
}

// The mail server gone at the 8th recipient ends the run with seven saved and every newsletter
// kept; the campaign stays unsent, and the next full send reaches the rest.
TEST_F(ContactsMailCampaigns, AnUnreachableServerEndsTheRunAndTheNextSendGoesOnWithTheRest)
{
    std::vector<Ref<OVObject>> recipients;
    for (int number = 1; number <= 10; ++number) {
        recipients.push_back(person("Kunde " + std::to_string(number), "kunde" + std::to_string(number) + "@example.org"));
        auto debitor = insertRow(*context, "Contacts_Debitor", {{"newsletter", Number::numberWithInt(1)}});
        debitor->takeValueForKey(recipients.back().get(), *text("contact"));
    }
    auto made = campaign("Angebot", "Text", recipients);
    context->saveChanges();

    auto run = ContactsMailCampaign::send(*made, *text("office@example.org"), *ContactsMailCampaign::unsentRecipients(*made), sending([&](int mail) {
        // The look runs before the mail is handed over, so seven mails are through and the 8th is
        // the first to meet the stopped sink.
        if (mail == 8)
            sink.stop();
    }),
        true);
    EXPECT_TRUE(run.interrupted);
    EXPECT_EQ(run.sent, 7);
    // Six of these come from the regular save after the sixth mail. The seventh is there only
    // because an interrupted run saves as well.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {Contact} WHERE {Contact.lastEmailSendDate} IS NOT NULL"), "7\n");
    // An unreachable server says nothing about the address, so unlike a 550 reply it costs nobody
    // the newsletter.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {Debitor} WHERE {Debitor.newsletter} = 1"), "10\n");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {EmailCampaign} WHERE {EmailCampaign.sendDate} IS NULL"), "1\n");
    // Index 7 is Kunde 8, the recipient at whom the run ended. The text is the status that is
    // judged as Unreachable.
    EXPECT_EQ(valueText(recipients[7].get(), "lastEmailError"), "Connection to " + sink.address() + " could not be established!");

    // The service was given the sink's address once, at its start, so the sink has to come back at
    // that same address.
    sink.restart();
    auto rest = ContactsMailCampaign::unsentRecipients(*made);
    EXPECT_EQ(namesIn(*rest), (std::vector<std::string> {"Kunde 8", "Kunde 9", "Kunde 10"}));
    // This sending has no look, so the sink is not stopped a second time.
    run = ContactsMailCampaign::send(*made, *text("office@example.org"), *rest, sending(), true);
    EXPECT_EQ(run.sent, 3);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {Contact} WHERE {Contact.lastEmailSendDate} IS NOT NULL"), "10\n");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {EmailCampaign} WHERE {EmailCampaign.sendDate} IS NOT NULL"), "1\n");
    // The seven mails from before the restart are counted too, which puts Kunde 8 at index 7 and
    // shows that nobody was mailed twice.
    auto mails = sink.waitForMails(10);
    ASSERT_EQ(mails.size(), 10u);
    EXPECT_NE(mailAsParsed(mails[7]).find("To: kunde8@example.org"), std::string::npos);
}
