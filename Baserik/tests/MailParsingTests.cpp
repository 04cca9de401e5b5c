/*
 * Feeds mail files and mails built in place to decodedMultipartMail and checks the nested
 * dictionaries it returns. A multipart mail carries its children under "parts", and attachments
 * found at any depth up to a limit also appear in the list of each enclosing part. The helpers
 * turn missing or mistyped entries into marker texts, so a wrong result fails a comparison instead
 * of crashing the test. Some checks also read the log lines that the decoder writes.
 */
#include "Baserik/Internet/SRMailParsing.h"

#include "LogCapture.h"
#include "Platform/Core/Collections/Array.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Reports an unreadable file as a failure but still returns null, so callers have to assert on the
// result before they dereference it.
Ref<Data> mailFixture(const char* name)
{
    Ref<Data> mail = Data::withContentsOfFile(*String::withUTF8(std::string(TEST_FIXTURES_DIR "/") + name));
    if (!mail)
        ADD_FAILURE() << "cannot read fixture " << name;
    return mail;
}

std::string mailText(const Dictionary& mail, std::string_view key)
{
    auto* value = as<String>(mail.objectForKey(key));
    return value ? value->utf8() : "<no text>";
}

const Array* mailArray(const Dictionary& mail, std::string_view key)
{
    return as<Array>(mail.objectForKey(key));
}

struct Attachment {
    std::string filename;
    std::string bytes;
    bool operator==(const Attachment&) const = default;
};

// An element that is malformed still gets an entry with marker texts, so the number and order of
// attachments remain comparable. A mail without the key gives an empty vector, just as an empty
// list does.
std::vector<Attachment> attachmentsOf(const Dictionary& mail)
{
    std::vector<Attachment> found;
    if (const Array* attachments = mailArray(mail, "attachments")) {
        for (const Ref<Object>& element : *attachments) {
            auto* attachment = as<Dictionary>(element.get());
            auto* bytes = attachment ? as<Data>(attachment->objectForKey("mimeData")) : nullptr;
            auto* name = attachment ? as<String>(attachment->objectForKey("filename")) : nullptr;
            found.push_back({name ? name->utf8() : "<no name>", bytes ? std::string(bytes->view()) : "<no data>"});
        }
    }
    return found;
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Attachment.
// It prints the size, as the bytes may be binary.
void PrintTo(const Attachment& attachment, std::ostream* out)
{
    *out << attachment.filename << " (" << attachment.bytes.size() << " bytes)";
}

} // namespace

TEST(MailParsing, MixedMailGivesHeadersBodyAndTheDecodedAttachment)
{
    LogCapture log;
    Ref<Data> fixture = mailFixture("mail-mixed.eml");
    ASSERT_TRUE(fixture);
    Ref<Dictionary> mail = decodedMultipartMail(*fixture);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mailText(*mail, "subject"), "Lieferschein 4711");
    EXPECT_EQ(mailText(*mail, "from"), "Anna Berger <anna.berger@example.org>");
    EXPECT_EQ(mailText(*mail, "to"), "Disposition <dispo@example.com>");
    EXPECT_EQ(mail->objectForKey("contentType"), nullptr);

    const Array* parts = mailArray(*mail, "parts");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->count(), 2u);
    auto* text = as<Dictionary>(parts->objectAtIndex(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(mailText(*text, "body"), "Guten Tag,\n\nanbei der Lieferschein f\u00fcr Auftrag 4711.\n\nGr\u00fc\u00dfe");
    EXPECT_EQ(mailText(*text, "contentType"), "text/plain; charset=ISO-8859-1; format=flowed");
    EXPECT_EQ(mailText(*text, "transferEncoding"), "quoted-printable");
    // A part without attachments lacks the key altogether; it does not hold an empty list.
    EXPECT_EQ(text->objectForKey("attachments"), nullptr);

    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += char(byte);
    const std::vector<Attachment> expected {{"lieferschein.bin", allBytes}};
    EXPECT_EQ(attachmentsOf(*mail), expected);
    // The attachment is listed twice: on the mail as a whole and on the part that carries it.
    EXPECT_EQ(attachmentsOf(*as<Dictionary>(parts->objectAtIndex(1))), expected);
    EXPECT_TRUE(log.contains("Exiting with 1 attachments (lieferschein.bin)!"));
}

TEST(MailParsing, AttachmentsAreCollectedThroughAllNestingLevels)
{
    LogCapture log;
    Ref<Data> fixture = mailFixture("mail-nested.eml");
    ASSERT_TRUE(fixture);
    Ref<Dictionary> mail = decodedMultipartMail(*fixture);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mailText(*mail, "subject"), "Angebot");
    EXPECT_EQ(mailText(*mail, "to"), "Kunde <kunde@example.net>");

    // The length of 16 is needed because the bytes contain zeros: a string made from the bare
    // literal would end after the first 8. The order is that of the parts in the mail, the picture
    // before the document.
    const std::vector<Attachment> expected {
        {"logo.png", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16)},
        {"angebot.pdf", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"},
    };
    EXPECT_EQ(attachmentsOf(*mail), expected);

    const Array* parts = mailArray(*mail, "parts");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->count(), 2u);
    auto* alternative = as<Dictionary>(parts->objectAtIndex(0));
    ASSERT_TRUE(alternative);
    const Array* alternatives = mailArray(*alternative, "parts");
    ASSERT_TRUE(alternatives);
    ASSERT_EQ(alternatives->count(), 2u);
    EXPECT_EQ(mailText(*as<Dictionary>(alternatives->objectAtIndex(0)), "body"), "Unser Angebot liegt bei.");
    auto* related = as<Dictionary>(alternatives->objectAtIndex(1));
    ASSERT_TRUE(related);
    EXPECT_EQ(mailArray(*related, "parts")->count(), 2u);
    // The related part lists just the picture, since the document lies outside it. Lists are
    // gathered upwards from the inner parts and not shared across the mail.
    EXPECT_EQ(attachmentsOf(*related), std::vector<Attachment>(expected.begin(), expected.begin() + 1));
}

TEST(MailParsing, SinglePartMails)
{
    struct Case {
        const char* name;
        std::string mail;
        const char* body;
        std::vector<Attachment> attachments;
    };
    // The base64 text is split over two lines that join to JVBERi0x, which is "%PDF-1". In the
    // second mail =FC without a declared charset is read as Latin-1 ü, and the = at the line end
    // joins "München" and " 1". The third begins with an empty head, and neither of its leading
    // line breaks reaches the body.
    const Case cases[] = {
        {"Base64 attachment, encoding named in mixed case",
            "To: dispo@example.com\nContent-Type: application/pdf\nContent-Transfer-Encoding: Base64\n"
            "Content-Disposition: attachment; filename=\"a b.pdf\"\n\nJVBE\nRi0x\n",
            nullptr, {{"a b.pdf", "%PDF-1"}}},
        {"Quoted-printable text", "Subject: =?x?=\r\nContent-Transfer-Encoding: QUOTED-PRINTABLE\r\n\r\nM=FCnchen=\r\n 1",
            "M\u00fcnchen 1", {}},
        {"Text without any header", "\n\nnur Text\n", "nur Text\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Ref<Dictionary> mail = decodedMultipartMail(*Data::withString(c.mail));
        ASSERT_TRUE(mail);
        EXPECT_EQ(attachmentsOf(*mail), c.attachments);
        if (c.body) {
            EXPECT_EQ(mailText(*mail, "body"), c.body);
        } else {
            // An attachment standing alone leaves no "body" entry, not even an empty one.
            EXPECT_EQ(mail->objectForKey("body"), nullptr);
        }
        EXPECT_EQ(mail->objectForKey("parts"), nullptr);
    }
}

TEST(MailParsing, DataWithoutHeadGivesNil)
{
    LogCapture log;
    // The head ends at the first blank line; without one there is no mail to decode.
    EXPECT_EQ(decodedMultipartMail(*Data::withString("Subject: x\r\nno blank line")), nullptr);
}

TEST(MailParsing, DeeplyNestedPartsStopAtTheNestingLimit)
{
    // Opens 200 multipart levels, puts one attachment into the innermost and closes them from the
    // inside out. The x after the number keeps one boundary from being the beginning of another,
    // as b1 would be of b10.
    std::string mail;
    const int levels = 200;
    for (int level = 0; level < levels; ++level)
        mail += "Content-Type: multipart/mixed; boundary=b" + std::to_string(level) + "x\n\n--b" + std::to_string(level) + "x\n";
    mail += "Content-Disposition: attachment; filename=deep.bin\n\nx\n";
    for (int level = levels - 1; level >= 0; --level)
        mail += "--b" + std::to_string(level) + "x--\n";
    LogCapture log;
    Ref<Dictionary> decoded = decodedMultipartMail(*Data::withString(mail));
    ASSERT_TRUE(decoded);
    // Reaching the limit is not an error for the whole mail: the outer levels are returned, and
    // the attachment at the bottom is left out.
    EXPECT_TRUE(attachmentsOf(*decoded).empty());
    EXPECT_TRUE(log.contains("Mail parts nested deeper than 32 levels are not decoded"));
}
