/*
 * Builds a mail as one block of text and runs a local mail program with it. The overload for a
 * single attachment and the one for a flat list only repack their arguments as dictionaries and
 * call the overload that takes an Array. That one lets messageFrom compose the message, and starts
 * the program only if it got one. Attachments are filtered and their names shortened before the
 * header check, so the check and the layout both work on what will really be sent.
 */
#include "Baserik/Mail/SRMailDelivery.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Mail/MailHeaderText.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/Task.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <string>

DEFINE_CLASS(SRMailDelivery, Object);

namespace {

constexpr const char* MailProgramSetting = "SRMailDeliveryProgram";
constexpr const char* DefaultMailProgram = "/usr/lib/sendmail";
constexpr const char* Boundary = "-1747901728-1448367683-913849620=:4553";
constexpr const char* Preamble = "  This message is in MIME format.  The first part should be readable text,\n"
                                 "  while the remaining parts are likely unreadable without MIME-aware tools.\n"
                                 "  For information about MIME, write to your postmaster.\n";
constexpr size_t Base64LineLength = 76;

struct Attachment {
    Ref<Data> data;
    Ref<String> filename;
};

bool isASCIIText(const String& text) { return text.canBeConvertedToEncoding(StringEncoding::ASCII); }

// A null list gives no attachments. An entry that is no dictionary, or lacks bytes or a text as
// its name, is dropped without a log line. The name is cut to its last path component here, so
// "/tmp/a.pdf" goes out as "a.pdf".
std::vector<Attachment> attachmentsOf(const Array* list)
{
    std::vector<Attachment> attachments;
    if (!list)
        return attachments;
    for (const Ref<Object>& element : *list) {
        auto* entry = as<Dictionary>(element.get());
        auto* data = entry ? as<Data>(entry->objectForKey(*"data"_s)) : nullptr;
        auto* filename = entry ? as<String>(entry->objectForKey(*"filename"_s)) : nullptr;
        if (data && filename)
            attachments.push_back({Ref<Data>(data), SRMailDelivery::basename(*filename)});
    }
    return attachments;
}

// The first header value that would break its line, nil when all are sound.
const String* brokenHeaderValue(std::initializer_list<const String*> values, const std::vector<Attachment>& attachments)
{
    for (const String* value : values) {
        if (containsLineBreak(*value))
            return value;
    }
    for (const Attachment& attachment : attachments) {
        if (containsLineBreak(*attachment.filename))
            return attachment.filename.get();
    }
    return nullptr;
}

void appendText(MutableData& message, const String& text) { message.appendData(*text.dataUsingEncoding(StringEncoding::UTF8)); }

void appendText(MutableData& message, const char* text) { message.appendBytes(text, std::char_traits<char>::length(text)); }

// The choice depends on the body alone: one character outside ASCII switches the whole part to
// UTF-8, whose bytes above 127 need the 8bit declaration. The text ends with a line feed but
// without the blank line that closes a header block, so callers add that.
const char* textPartHeaders(const String& body)
{
    return isASCIIText(body) ? "Content-Type: text/plain; charset=US-ASCII\n"
                         : "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";
}

void appendAttachment(MutableData& message, const Attachment& attachment)
{
    appendText(message, *String::format("--%s\nContent-Type: %@; %@\n", Boundary, SRMailDelivery::guessMIMEType(*attachment.filename),
        mimeParameterText("name", *attachment.filename)));
    appendText(message, "Content-Transfer-Encoding: base64\nContent-Description:\n\n");
    Ref<String> lines = base64EncodingWithLineLength(*attachment.data, Base64LineLength);
    appendText(message, *lines);
    // The next delimiter counts only at the start of a line, so the Base64 text must end with a
    // line feed. Empty data gives no lines at all and gets its line feed here too.
    if (!lines->hasSuffix(*"\n"_s))
        appendText(message, "\n");
}

} // namespace

Ref<Data> SRMailDelivery::messageFrom(const String& from, const String& to, const String& subject, const String& body,
    const Array* attachmentList)
{
    std::vector<Attachment> attachments = attachmentsOf(attachmentList);
    // This runs before any text is composed, so a refused mail leaves no partial message. File
    // names are tested after shortening: a line break in a directory part does not refuse the
    // mail.
    if (const String* broken = brokenHeaderValue({&from, &to, &subject}, attachments)) {
        SRLog("Mail refused: the header value \"%@\" holds a line break", broken);
        return nullptr;
    }
    auto message = MutableData::data();
    // The numbers are the columns already used by the field name, colon and space: 6 for "From: ",
    // 4 for "To: ", 9 for "Subject: ". Change them together with the names.
    appendText(*message, *String::format("From: %@\nTo: %@\nSubject: %@\n", encodedHeaderValue(from, 6), encodedHeaderValue(to, 4),
        encodedHeaderValue(subject, 9)));
    // This tests the filtered list, so a list with only unusable entries still gives a plain mail.
    // An ASCII body then goes without MIME headers; any other body needs them to name its charset.
    if (attachments.empty()) {
        if (!isASCIIText(body)) {
            appendText(*message, "MIME-Version: 1.0\n");
            appendText(*message, textPartHeaders(body));
        }
        appendText(*message, "\n");
        appendText(*message, body);
        return message;
    }
    appendText(*message, *String::format("MIME-Version: 1.0\nContent-Type: multipart/mixed; BOUNDARY=\"%s\"\n\n%s\n", Boundary, Preamble));
    // The line feed after the part headers makes the blank line that separates them from the body.
    // Without it the first lines of the body would be read as headers.
    appendText(*message, *String::format("--%s\n%s\n", Boundary, textPartHeaders(body)));
    appendText(*message, body);
    // Ends the last line of the body, so that the first attachment's delimiter starts on a line of
    // its own.
    appendText(*message, "\n");
    for (const Attachment& attachment : attachments)
        appendAttachment(*message, attachment);
    // The two hyphens after the boundary mark the end of the last part; the delimiters between
    // parts have them only in front.
    appendText(*message, *String::format("--%s--\n", Boundary));
    return message;
}

bool SRMailDelivery::sendMailFrom(const String& from, const String& to, const String& subject, const String& body, const Array* attachments)
{
    Ref<Data> message = messageFrom(from, to, subject, body, attachments);
    if (!message)
        return false;
    Ref<String> program = settingString(MailProgramSetting, DefaultMailProgram);
    Ref<Data> errors;
    int status = Task::run(*program, Array::withObjects({"-t"_s}).get(), message.get(), nullptr, &errors);
    if (status == -1) {
        SRLog("The mail program %@ could not be started: %@", program, errors ? String::withData(*errors, StringEncoding::UTF8) : nullptr);
        return false;
    }
    if (status != 0) {
        SRLog("The mail program %@ ended with status %d: %@", program, status,
            errors ? String::withData(*errors, StringEncoding::UTF8) : nullptr);
        return false;
    }
    return true;
}

bool SRMailDelivery::sendMailFrom(const String& from, const String& to, const String& subject, const String& body, const Data& attachment,
    const String& filename)
{
    auto entry = Dictionary::withEntries({{"data"_s, Ref<Object>(as<Data>(attachment.copy()))}, {"filename"_s, Ref<Object>(as<String>(filename.copy()))}});
    return sendMailFrom(from, to, subject, body, Array::withObjects({entry}).get());
}

bool SRMailDelivery::sendMailFromAttachmentsAndFilenames(const String& from, const String& to, const String& subject, const String& body,
    const Array& attachmentsAndFilenames)
{
    auto attachments = make<MutableArray>();
    // Comparing index + 1 keeps the second access within the list and also holds for an empty one,
    // where count() - 1 would wrap around. With five items the pairs are 0 and 1, then 2 and 3;
    // item 4 is left out.
    for (size_t index = 0; index + 1 < attachmentsAndFilenames.count(); index += 2) {
        Object* data = attachmentsAndFilenames[index];
        Object* filename = attachmentsAndFilenames[index + 1];
        if (as<Data>(data) && as<String>(filename))
            attachments->addObject(Dictionary::withEntries({{"data"_s, Ref<Object>(data)}, {"filename"_s, Ref<Object>(filename)}}).get());
    }
    return sendMailFrom(from, to, subject, body, attachments.get());
}

Ref<String> SRMailDelivery::basename(const String& path) { return path.lastPathComponent(); }

Ref<String> SRMailDelivery::guessMIMEType(const String&) { return "application/octet-stream"_s; }
