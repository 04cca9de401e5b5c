/*
 * Sends mails through SRMailDelivery to a shell script that takes the place of the mail transfer
 * program, then compares what the script stored with the expected message text. The fixture makes
 * a private folder, writes the script there and names it in the user defaults, where the delivery
 * code finds it. The tests cover plain and multipart mails, refused header values, failing
 * programs and the pairing of flat attachment lists. The last test calls the header encoding
 * functions directly, without any script.
 */
#include "Baserik/Mail/MailHeaderText.h"
#include "Baserik/Mail/SRMailDelivery.h"
#include "FixtureFiles.h"
#include "LogCapture.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Files/FileManager.h"
#include "Platform/Core/Processes/Task.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

Ref<Object> mailText(const char* utf8) { return String::withUTF8(utf8); }

Ref<Object> mailAttachment(std::string_view bytes, const char* filename)
{
    return Dictionary::withEntries({{"data"_s, Data::withString(bytes)}, {"filename"_s, mailText(filename)}});
}

// A script in place of the mail transfer program: it keeps its arguments and the message it reads
// in its folder and ends with the status it is made with.
class MailDelivery : public ::testing::Test {
protected:
    // The folder has to exist before useCaptureScript writes the script into it.
    void SetUp() override
    {
        folder = FileManager::defaultManager().createPrivateTemporaryDirectory()->utf8();
        useCaptureScript(0);
    }
    void TearDown() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(*"SRMailDeliveryProgram"_s);
        std::filesystem::remove_all(folder);
    }

    // May be called again within a test: the script is then overwritten in place with the new exit
    // status. It prints its arguments one to a line and copies standard input to the message file,
    // so each run replaces what the run before it left.
    void useCaptureScript(int exitStatus)
    {
        std::string script = folder + "/sendmail";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << folder << "/arguments'\ncat > '" << folder
                              << "/message'\nexit " << exitStatus << "\n";
        // A file made by ofstream has no execute permission, and without it the script could not
        // be started. The stream above is a temporary that closes at the end of its statement, so
        // the script is fully written by now.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8(script).get(), *"SRMailDeliveryProgram"_s);
    }

    // Has no value while the script has not run in this folder, which is how a refused mail is
    // told from a sent one.
    std::optional<std::string> captured() const { return readFileContents(folder + "/message"); }

    std::string folder;
    LogCapture log;
};

TEST_F(MailDelivery, PlainMailIsTheThreeHeadersAndTheText)
{
    // A null list and an empty list both have to give the plain form, without any MIME headers.
    for (Ref<Array> none : {Ref<Array>(), Array::array()}) {
        ASSERT_TRUE(SRMailDelivery::sendMailFrom(*"office@example.org"_s, *"anna@example.org, ben@example.org"_s, *"Meeting"_s,
            *"Tomorrow at ten.\nBring the plans."_s, none.get()));
        EXPECT_EQ(captured(), "From: office@example.org\nTo: anna@example.org, ben@example.org\nSubject: Meeting\n\nTomorrow at ten.\nBring the plans.");
        // The recipients are not passed as arguments. With -t a sendmail program takes them from
        // the message headers, which is why a forged header line would matter.
        EXPECT_EQ(readFileContents(folder + "/arguments"), "-t\n");
    }
}

TEST_F(MailDelivery, NonASCIIHeadersAndTextAreDeclared)
{
    ASSERT_TRUE(SRMailDelivery::sendMailFrom(*"Jürgen Groß <jg@example.org>"_s, *"anna@example.org"_s, *"Grüße"_s, *"Schöne Grüße"_s,
        nullptr));
    // "Jürgen Groß" becomes one encoded word that includes the space between the names, because a
    // reader drops white space between two adjacent encoded words. The address in angle brackets
    // stays readable, as it must not be encoded.
    EXPECT_EQ(captured(),
        "From: =?UTF-8?B?SsO8cmdlbiBHcm/Dnw==?= <jg@example.org>\nTo: anna@example.org\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\n"
        "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n\nSchöne Grüße");
}

// Regenerate deliberately: TESSARINE_REGENERATE_GOLDEN=1 bin/BaserikTests --gtest_filter='MailDelivery.Multipart*'
TEST_F(MailDelivery, MultipartMailMatchesGoldenFile)
{
    // Holding every byte value once shows any place that treats the attachment as text, for
    // example by stopping at the zero byte or changing line ends.
    std::string binary;
    for (int byte = 0; byte < 256; ++byte)
        binary += static_cast<char>(byte);
    auto attachments = Array::withObjects({mailAttachment("%PDF-1.4 report", "/home/office/reports/report.pdf"), mailAttachment(binary, "Übersicht \"März\".bin")});
    ASSERT_TRUE(SRMailDelivery::sendMailFrom(*"office@example.org"_s, *"anna@example.org"_s, *"Reports"_s, *"Hello,\nthe reports."_s,
        attachments.get()));
    std::optional<std::string> message = captured();
    ASSERT_TRUE(message);
    const std::string golden = TEST_FIXTURES_DIR "/mail/multipart.golden.eml";
    // It is enough that the variable is set, whatever its value. The golden file is then rewritten
    // before it is compared, so the test accepts the new output and the changed file has to be
    // read by a person.
    if (std::getenv("TESSARINE_REGENERATE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << *message;
    EXPECT_EQ(message, readFileContents(golden));
}

// Python's email package reads the message as the mail programs of the recipients would.
TEST_F(MailDelivery, AnIndependentReaderDecodesHeadersAndAttachments)
{
    constexpr const char* Python = "/usr/bin/python3";
    constexpr const char* Decode = R"py(
import email, email.header, email.policy, sys
message = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
lines = ['subject=' + str(message['subject']), 'from=' + str(message['from'])]
for part in message.iter_attachments():
    lines.append('%s %s' % (part.get_filename(), part.get_content().hex()))
sys.stdout.buffer.write('\n'.join(lines).encode('utf-8'))
)py";
    const char* subject = "Bericht für März: Übersicht über die Lieferungen der Sägewerke in Österreich und Süddeutschland";
    auto attachments = Array::withObjects({mailAttachment("\x01\x02\xff", "Lieferschein Nr. 7 – Jürgen.pdf")});
    ASSERT_TRUE(SRMailDelivery::sendMailFrom(*"Jürgen <jg@example.org>"_s, *"anna@example.org"_s, *String::withUTF8(subject),
        *"Text"_s, attachments.get()));
    std::optional<std::string> message = captured();
    ASSERT_TRUE(message);
    std::istringstream lines(*message);
    // RFC 2047 limits a line that holds an encoded word to 76 characters. The lines are taken from
    // the finished message, so the header name counts towards the limit; the subject is long
    // enough to need folding.
    for (std::string line; std::getline(lines, line);) {
        if (line.find("=?UTF-8?B?") != std::string::npos) {
            EXPECT_LE(line.size(), 76u) << line;
        }
    }

    Ref<Data> output;
    int status = Task::run(*String::withUTF8(Python), Array::withObjects({"-c"_s, mailText(Decode), String::withUTF8(folder + "/message")}).get(),
        nullptr, &output, nullptr);
    // A status of -1 is taken to mean that Python could not be started, which skips the test. Any
    // other status but 0 is a failure of the script, for instance on a message it cannot decode.
    if (status == -1)
        GTEST_SKIP() << Python << " is not available";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(output->view()), std::string("subject=") + subject + "\nfrom=Jürgen <jg@example.org>\nLieferschein Nr. 7 – Jürgen.pdf 0102ff");
}

TEST_F(MailDelivery, LineBreaksInHeaderValuesRefuseTheMail)
{
    struct Case {
        const char* from;
        const char* to;
        const char* subject;
        const char* filename;
    };
    // Each case spoils one value: the subject, the recipient, the sender or the file name. A lone
    // carriage return at the very end has to be refused as well.
    const Case cases[] = {
        {"office@example.org", "anna@example.org", "Hello\nBcc: everyone@example.org", "a.txt"},
        {"office@example.org", "anna@example.org", "Hello\r", "a.txt"},
        {"office@example.org", "anna@example.org\nCc: more@example.org", "Hello", "a.txt"},
        {"office@example.org\r\nX-Spam: no", "anna@example.org", "Hello", "a.txt"},
        {"office@example.org", "anna@example.org", "Hello", "a.txt\nX-Injected: yes"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(std::string(example.from) + "|" + example.to + "|" + example.subject + "|" + example.filename);
        auto attachments = Array::withObjects({mailAttachment("x", example.filename)});
        EXPECT_FALSE(SRMailDelivery::sendMailFrom(*String::withUTF8(example.from), *String::withUTF8(example.to),
            *String::withUTF8(example.subject), *"body"_s, attachments.get()));
        // SetUp made a new folder for this test and no mail before this one was sent, so a message
        // file here would mean that the script had been run.
        EXPECT_FALSE(captured());
    }
    EXPECT_FALSE(log.lines.empty());
}

TEST_F(MailDelivery, TheProgramsFailureIsReported)
{
    useCaptureScript(75);
    EXPECT_FALSE(SRMailDelivery::sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s, nullptr));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("ended with status 75"), std::string::npos) << log.lines.back();

    // The folder exists but holds no such file, so this failure comes from starting the program
    // and not from its exit status.
    UserDefaults::standardUserDefaults().setObjectForKey(String::withUTF8(folder + "/no-such-program").get(), *"SRMailDeliveryProgram"_s);
    EXPECT_FALSE(SRMailDelivery::sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s, nullptr));
    EXPECT_NE(log.lines.back().find("could not be started"), std::string::npos) << log.lines.back();
}

TEST_F(MailDelivery, FlatListsGiveAttachmentsOnlyForPairsOfBytesAndName)
{
    // Bytes count when a name follows directly. "one" pairs with one.txt; stray.txt has no bytes
    // before it; "two" is followed by more bytes and "left" by nothing, so a single attachment
    // remains.
    auto flat = Array::withObjects({Data::withString("one"), mailText("one.txt"), mailText("stray.txt"), Data::withString("two"), Data::withString("left")});
    ASSERT_TRUE(SRMailDelivery::sendMailFromAttachmentsAndFilenames(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s, *flat));
    std::optional<std::string> message = captured();
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("name=\"one.txt\""), std::string::npos);
    EXPECT_EQ(message->find("stray.txt"), std::string::npos);
    // The first and the last occurrence are the same, so the mail has one encoded part, that of
    // one.txt.
    EXPECT_EQ(message->find("Content-Transfer-Encoding: base64"), message->rfind("Content-Transfer-Encoding: base64"));

    // This overload takes a single attachment, and the directory part of its path must not reach
    // the recipient.
    ASSERT_TRUE(SRMailDelivery::sendMailFrom(*"a@example.org"_s, *"b@example.org"_s, *"s"_s, *"b"_s, *Data::withString("z"), *"/x/y/z.dat"_s));
    EXPECT_NE(captured()->find("Content-Type: application/octet-stream; name=\"z.dat\"\n"), std::string::npos);
}

TEST(MailHeaderText, EncodedWordsStayShortAndKeepASCIIWords)
{
    EXPECT_EQ(encodedHeaderValue(*"plain text"_s, 9)->utf8(), "plain text");
    // The number passed matches the width of the header name, 6 for "From: ". The encoded text
    // takes 60 characters more, which makes 66; the address with its space adds 17 and would reach
    // 83, past 76, so the line is folded before it.
    EXPECT_EQ(encodedHeaderValue(*"Grüße an Jürgen Groß <jg@example.org>"_s, 6)->utf8(),
        "=?UTF-8?B?R3LDvMOfZQ==?= an =?UTF-8?B?SsO8cmdlbiBHcm/Dnw==?=\n <jg@example.org>");
    // The value is 82 bytes long and has no space to break at. An encoded word of 60 characters
    // spends 12 on its frame and leaves 48 for base64, which is 36 bytes, so three words are
    // needed.
    std::string folded = encodedHeaderValue(*String::withUTF8(std::string(40, 'x') + "ü" + std::string(40, 'y')), 9)->utf8();
    std::istringstream words(folded);
    int count = 0;
    for (std::string word; words >> word; ++count) {
        EXPECT_LE(word.size(), 60u);
        EXPECT_EQ(word.substr(0, 10), "=?UTF-8?B?");
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(mimeParameterText("name", *"a \"b\\c\".txt"_s)->utf8(), "name=\"a \\\"b\\\\c\\\".txt\"");
    // A name beyond ASCII takes the RFC 2231 form with percent-encoded UTF-8: Ü is the bytes C3 9C
    // and the space becomes %20.
    EXPECT_EQ(mimeParameterText("name", *"Übersicht 1.pdf"_s)->utf8(), "name*=UTF-8''%C3%9Cbersicht%201.pdf");
}

} // namespace
