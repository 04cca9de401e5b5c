// The mail service program beside the mail sink, both on free ports, reached through the
// mail-service client as the program reaches it; what arrives is read by python3's email parser.

#include "Baserik/tests/MailSink.h"
#include "Baserik/tests/ScopedUserDefault.h"
#include "Mailvane/MailService/SRSimpleSMTPController.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/Number.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

// The length is passed along, so zero bytes within the text are kept. The attachment with all byte
// values needs that.
Ref<Data> bytesOf(const std::string& bytes) { return Data::withBytes(bytes.data(), bytes.size()); }

// Each byte gives two digits, high half first: 0xfc becomes "fc", from 15 and 12. The bytes are
// read as unsigned, because a negative char would index before the digits.
std::string hexOf(const std::string& bytes)
{
    std::string hex;
    for (unsigned char byte : bytes) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// A file that cannot be opened gives an empty text, not an error.
std::string contentsOf(const std::filesystem::path& path)
{
    std::ostringstream contents;
    contents << std::ifstream(path, std::ios::binary).rdbuf();
    return contents.str();
}

// Connects three parts for each test: the client in this process, the service program it reaches
// through two user defaults, and the sink that takes the mails in place of a mail server. The
// members are built in the order they are declared, and they depend on it: the service is given
// the sink's address, and the port default needs the service's port.
class MailServiceProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both programs must have reported a port. Otherwise the test ends here instead of failing
        // later on statuses that say little.
        ASSERT_GT(sink.port(), 0);
        ASSERT_GT(service.port(), 0);
    }

    // Returns the status text of the mail. The sender is fixed, so a test of the sender calls the
    // client itself.
    Ref<String> send(const std::string& to, const std::string& subject, const std::string& body, const Dictionary* attachments = nullptr)
    {
        return client.sendMailFrom(*"office@example.org"_s, *String::withUTF8(to), *String::withUTF8(subject), *String::withUTF8(body), attachments);
    }

    std::filesystem::path settingsFile() const { return service.folder() / "service" / "MailService.sqlite"; }

    // The address listed here is the one recipient the sink rejects. The first refusal case below
    // uses it.
    MailSink sink {{"gone@example.org"}};
    ServiceProcess service {MAIL_SERVICE_PROGRAM, {"--smtp", sink.address()}};
    ScopedUserDefault host {"MailService_Host", "127.0.0.1"_s};
    ScopedUserDefault port {"MailService_Port", Number::numberWithInt(service.port())};
    SRSimpleSMTPController& client = SRSimpleSMTPController::controller();
};

TEST_F(MailServiceProgram, AMailWithUmlautsAndAttachmentsArrivesByteForByte)
{
    // All 256 byte values followed by a dot alone on its line. An attachment changed as text, or
    // cut at the dot, would differ in the hex comparison.
    std::string pdf;
    for (int byte = 0; byte < 256; ++byte)
        pdf += static_cast<char>(byte);
    pdf += "%PDF-1.4\r\n.\r\n";
    // Holds umlauts and is longer than one header line may be, so it must be both encoded and
    // folded on its way, and still be read back unchanged.
    const std::string subject = "Grüße aus Köln – Übersicht für März, ein recht langer Betreff mit Umlauten äöü ÄÖÜ ß";
    // A line of a single dot would end the mail unless it is stuffed.
    const std::string body = "Sehr geehrte Frau Müller,\n\nanbei die Übersicht.\n.\n..\r\nMit freundlichen Grüßen\n";
    auto attachments = Dictionary::withEntries({{"Übersicht 1.pdf"_s, Ref<Object>(bytesOf(pdf))}, {"notes.txt"_s, Ref<Object>(bytesOf("Zeile 1\nZeile 2"))}});

    Ref<String> status = send("anna@example.org", subject, body, attachments.get());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->utf8(), "Sent");
    // Waits for the mail to arrive. The sink gives the path of a file, with the recipients in a
    // second file of the same name ending in .rcpt.
    auto mails = sink.waitForMails(1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string parsed = mailAsParsed(mails[0]);
    EXPECT_NE(parsed.find("From: office@example.org\nTo: anna@example.org\nSubject: " + subject + "\n"), std::string::npos) << parsed;
    // The parser prints the body with escapes, hence the doubled backslashes. The one \r\n among
    // the plain \n has to survive as it was.
    EXPECT_NE(parsed.find("Body: 'Sehr geehrte Frau Müller,\\n\\nanbei die Übersicht.\\n.\\n..\\r\\nMit freundlichen Grüßen\\n'\n"), std::string::npos)
        << parsed;
    EXPECT_NE(parsed.find("Attachment: Übersicht 1.pdf " + hexOf(pdf) + "\nAttachment: notes.txt " + hexOf("Zeile 1\nZeile 2") + "\n"),
        std::string::npos)
        << parsed;
    EXPECT_NE(parsed.find("Message-ID: <"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("@example.org>\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("Date: 20"), std::string::npos) << parsed;
    EXPECT_EQ(contentsOf(std::filesystem::path(mails[0]).replace_extension(".rcpt")), "anna@example.org\n");

    // Every header and every line of the mail as it travelled is ASCII and at most 78 characters.
    std::istringstream lines(contentsOf(mails[0]));
    for (std::string line; std::getline(lines, line);) {
        // The limit is 79 because getline takes off the \n but leaves the \r: 78 characters and
        // that one.
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](unsigned char character) { return character < 0x80; })) << line;
    }
    // Nothing of the mail stays with the service once the server took it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(service.folder() / "service"))
        EXPECT_EQ(contentsOf(entry.path()).find("freundlichen"), std::string::npos) << entry.path();
}

// The status of a mail that did not go out says why: the server's reply, the connection, or the
// field the service refused; a refused mail reaches nobody.
TEST_F(MailServiceProgram, AMailThatDoesNotGoOutHasTheReasonAsItsStatus)
{
    struct Case {
        const char* to;
        const char* subject;
        const char* status;
    };
    // The first case passes the service and is turned down by the sink, whose reply becomes the
    // status word for word. The others are stopped by the service: a line break would start a new
    // header or SMTP command, and a recipient must be a bare address, without a display name.
    for (const Case& refused : {Case {"gone@example.org", "Offer", "550 5.1.1 <gone@example.org>: Recipient address rejected"},
             Case {"anna@example.org", "Offer\r\nBcc: all@example.org", "Refused: the subject holds a line break."},
             Case {"anna@example.org", "Offer\n", "Refused: the subject holds a line break."},
             Case {"anna.example.org", "Offer", "Refused: the recipient (To) is no mail address."},
             Case {"Anna <anna@example.org>", "Offer", "Refused: the recipient (To) is no mail address."},
             Case {"anna@example.org\r\nRCPT TO:<x@example.org>", "Offer", "Refused: the recipient (To) is no mail address."}}) {
        SCOPED_TRACE(refused.to);
        Ref<String> status = send(refused.to, refused.subject, "Text");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->utf8(), refused.status);
    }
    Ref<String> badSender = client.sendMailFrom(*"office"_s, *"anna@example.org"_s, *"Offer"_s, *"Text"_s);
    EXPECT_EQ(badSender->utf8(), "Refused: the sender (From) is no mail address.");
    // The name of an attachment ends up in a header as well, so a line break in it is refused as
    // in the subject.
    auto badName = Dictionary::withEntries({{"a\r\nb.pdf"_s, Ref<Object>(bytesOf("x"))}});
    EXPECT_EQ(send("anna@example.org", "Offer", "Text", badName.get())->utf8(), "Refused: an attachment's file name is empty or holds a line break.");
    // The sink is still running here, so its empty list shows that none of the refused mails got
    // through.
    EXPECT_TRUE(sink.mails().empty());

    sink.stop();
    EXPECT_EQ(send("anna@example.org", "Offer", "Text")->utf8(), "Connection to " + sink.address() + " could not be established!");
    // The service was given the sink's address at its start and is not restarted, so the sink has
    // to return on the same address for the last mail to go out.
    sink.restart();
    EXPECT_EQ(send("anna@example.org", "Offer", "Text")->utf8(), "Sent");
}

// Writes the settings under three spellings of one name and reads them back through the client,
// then looks at the file itself for its permissions and the row that is left.
TEST_F(MailServiceProgram, SettingsAreKeptByTheUserNameInLowerCaseInAPrivateFile)
{
    // The two switches are, in order, keeping a copy and answering automatically, as the keys read
    // back below show.
    EXPECT_TRUE(client.setForward("anna.berger@example.org"_s.get(), true, false, *"Anna"_s));
    EXPECT_TRUE(client.setAutoresponseText("Bis 3. Januar im Urlaub – Grüße"_s.get(), *"ANNA"_s));
    Ref<Dictionary> settings = client.forwardDicForUser(*"anna"_s);
    ASSERT_TRUE(settings);
    // Three keys, not four: a switch that is off has no key at all, so autorespond is absent.
    EXPECT_EQ(settings->count(), 3u);
    EXPECT_TRUE(::isEqual(settings->objectForKey("forwardAddress"), "anna.berger@example.org"_s.get()));
    EXPECT_TRUE(settings->objectForKey("preserveCopy"));
    EXPECT_FALSE(settings->objectForKey("autorespond"));
    EXPECT_TRUE(::isEqual(settings->objectForKey("autoresponseMessage"), "Bis 3. Januar im Urlaub – Grüße"_s.get()));

    // Switched off and emptied, the keys are gone; another user has none; an address that is no
    // address and a user without a name are refused.
    EXPECT_TRUE(client.setForward(nullptr, false, true, *"anna"_s));
    EXPECT_TRUE(client.setAutoresponseText(nullptr, *"anna"_s));
    settings = client.forwardDicForUser(*"Anna"_s);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->count(), 1u);
    EXPECT_TRUE(settings->objectForKey("autorespond"));
    // A user without settings gets an empty dictionary, while a user without a name gets null.
    EXPECT_EQ(client.forwardDicForUser(*"ben"_s)->count(), 0u);
    EXPECT_FALSE(client.setForward("anna@example.org\r\nBcc: x@example.org"_s.get(), false, false, *"anna"_s));
    EXPECT_FALSE(client.setForward("office@example.org"_s.get(), false, false, *""_s));
    EXPECT_EQ(client.forwardDicForUser(*""_s), nullptr);

    struct stat file {};
    ASSERT_EQ(stat(settingsFile().c_str(), &file), 0);
    // The mask leaves the permission bits: the owner may read and write, nobody else may do
    // either.
    EXPECT_EQ(file.st_mode & 0777, 0600);
    Ref<Data> output;
    // Python opens the file independently of the service, so the check covers what was really
    // stored. The path follows the script and reaches it as sys.argv[1].
    auto arguments = Array::withObjects({"-c"_s, String::withUTF8("import sqlite3, sys\n"
                                                                  "for row in sqlite3.connect(sys.argv[1]).execute('SELECT * FROM MailSettings'): print(row)\n"),
        String::withUTF8(settingsFile().string())});
    ASSERT_EQ(Task::run(*"/usr/bin/python3"_s, arguments.get(), nullptr, &output, nullptr), 0);
    // One row for Anna, ANNA and anna together, and none for ben, who was just asked about. The
    // fourth value is still 1, so the refused call with both switches off changed nothing.
    EXPECT_EQ(std::string(output->view()), "('anna', '', 0, 1, '')\n");
}

} // namespace
