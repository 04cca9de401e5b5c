/*
 * Checks an outgoing mail and turns it into the text that goes over the wire. A mail has to pass
 * mailRefusal before composedMessage gets it, because the composer writes the addresses into the
 * headers as they stand and checks nothing itself. composedMessage builds the headers, then either
 * a single text part or a multipart body, and puts text and attachments through the same Base64
 * helper. The functions share no state; the caller supplies the date and the Message-ID.
 */
#include "Services/MailService/MailComposer.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Mail/MailHeaderText.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t Base64LineLength = 76;
constexpr size_t LongestLocalPart = 64;
constexpr size_t LongestAddress = 254;

// Compares ASCII ranges instead of calling isalnum, so the process's locale cannot widen the set.
bool isAtext(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')
        || std::strchr("!#$%&'*+-/=?^_`{|}~", character) != nullptr;
}

bool isLabelCharacter(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')
        || character == '-';
}

// Parts separated by single dots, none empty, each of characters the test allows.
template <class Allowed>
bool isDotSeparated(const std::string& text, Allowed allowed, bool labels)
{
    if (text.empty())
        return false;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // For "a..b" the second search finds the dot at once, the part is empty and the text is
        // refused. A leading or trailing dot fails in the same way.
        if (part.empty() || !std::all_of(part.begin(), part.end(), allowed))
            return false;
        // These limits apply to domain labels alone; 63 is the longest label DNS allows. front and
        // back need a part that is not empty, which the test before this one ensures.
        if (labels && (part.front() == '-' || part.back() == '-' || part.size() > 63))
            return false;
        if (dot == std::string::npos)
            return true;
        start = dot + 1;
    }
}

// A line break inside a header value would end that header, and the rest of the value would be
// read as a new line of the message.
bool holdsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Expects lines that end in a bare LF. The CR is added before each LF without looking back, so CR
// LF in the input would become CR CR LF.
std::string crlfLines(std::string text)
{
    std::string lines;
    // Room for the added CRs: 7,700 bytes in lines of 76 characters and a line feed need 100 more,
    // and 7,700 / 64 sets aside 120.
    lines.reserve(text.size() + text.size() / 64);
    for (char character : text) {
        if (character == '\n')
            lines += '\r';
        lines += character;
    }
    return lines;
}

std::string base64Lines(const std::string& bytes)
{
    std::string lines = crlfLines(base64EncodingWithLineLength(*Data::withString(bytes), Base64LineLength)->utf8());
    // Closes the last line, because a boundary must begin on a line of its own. Empty contents
    // stay empty.
    if (!lines.empty() && lines.back() != '\n')
        lines += "\r\n";
    return lines;
}

std::string headerValue(const std::string& value, size_t nameLength)
{
    return crlfLines(encodedHeaderValue(*String::withUTF8(value), nameLength)->utf8());
}

// RFC 5322 date in UTC with English names, whatever the process's locale.
std::string mailDate(std::time_t date)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm parts {};
    gmtime_r(&date, &parts);
    char text[64];
    // tm_wday counts from Sunday and tm_mon from January, both from 0, as the two tables are
    // ordered. A date of 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[parts.tm_wday], parts.tm_mday, months[parts.tm_mon],
        parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string contentTypeOfFile(const std::string& name)
{
    static const std::pair<const char*, const char*> types[] = {{".pdf", "application/pdf"}, {".txt", "text/plain"}, {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".csv", "text/csv"}, {".html", "text/html"},
        {".zip", "application/zip"}};
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char character) { return std::tolower(character); });
    // The name must be longer than the extension: "Plan.PDF" gives application/pdf, but a file
    // named just ".pdf" gets the general type.
    for (auto [extension, type] : types)
        if (lower.size() > std::strlen(extension) && lower.ends_with(extension))
            return type;
    return "application/octet-stream";
}

// Stops after its last header line; the caller adds the blank line that starts the contents.
// attachmentPart brings that blank line itself.
std::string textPart() { return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n"; }

std::string attachmentPart(const std::string& name, const std::string& bytes)
{
    auto fileName = String::withUTF8(name);
    return "Content-Type: " + contentTypeOfFile(name) + ";\r\n " + mimeParameterText("name", *fileName)->utf8() + "\r\n"
        + "Content-Disposition: attachment;\r\n " + mimeParameterText("filename", *fileName)->utf8() + "\r\n"
        + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(bytes);
}

std::string domainOf(const std::string& address)
{
    size_t at = address.rfind('@');
    return at == std::string::npos ? "localhost" : address.substr(at + 1);
}

} // namespace

bool isMailAddress(const std::string& text)
{
    // Splits at the last "@", so an earlier one lands in the local part, where isAtext refuses it.
    // With nothing before or after the "@", isDotSeparated refuses the empty text.
    size_t at = text.rfind('@');
    if (at == std::string::npos || text.size() > LongestAddress || at > LongestLocalPart)
        return false;
    return isDotSeparated(text.substr(0, at), isAtext, false) && isDotSeparated(text.substr(at + 1), isLabelCharacter, true);
}

// Reports the first failing field only, in the order sender, recipient, copies, subject,
// attachment names.
std::optional<std::string> mailRefusal(const OutgoingMail& mail)
{
    if (!isMailAddress(mail.from))
        return std::string("Refused: the sender (From) is no mail address.");
    if (!isMailAddress(mail.to))
        return std::string("Refused: the recipient (To) is no mail address.");
    for (const std::string& cc : mail.ccs)
        if (!isMailAddress(cc))
            return std::string("Refused: a copy recipient (Cc) is no mail address.");
    if (holdsLineBreak(mail.subject))
        return std::string("Refused: the subject holds a line break.");
    for (const auto& [name, bytes] : mail.attachments)
        if (name.empty() || holdsLineBreak(name))
            return std::string("Refused: an attachment's file name is empty or holds a line break.");
    return std::nullopt;
}

std::string composedMessage(const OutgoingMail& mail, const std::string& messageID, std::time_t date)
{
    std::string message = "Date: " + mailDate(date) + "\r\nFrom: " + mail.from + "\r\nTo: " + mail.to + "\r\n";
    if (!mail.ccs.empty()) {
        message += "Cc: ";
        // Each further address goes on a continuation line, marked by its leading blank, so a long
        // list does not become one very long line.
        for (size_t index = 0; index < mail.ccs.size(); ++index)
            message += (index ? ",\r\n " : "") + mail.ccs[index];
        message += "\r\n";
    }
    // 9 is the length of "Subject: ", which stands before the value on its first line.
    message += "Subject: " + headerValue(mail.subject, 9) + "\r\nMessage-ID: " + messageID + "\r\nMIME-Version: 1.0\r\n";
    // Without attachments the text part's headers simply continue the message's own, and the blank
    // line after them starts the body.
    if (mail.attachments.empty())
        return message + textPart() + "\r\n" + base64Lines(mail.body);

    // Every part is Base64, whose alphabet has no "_": the boundary cannot occur inside a part.
    const std::string boundary = "=_part_" + ProcessInfo::processInfo().globallyUniqueString()->utf8();
    message += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\nThis is a message in MIME format.\r\n";
    message += "--" + boundary + "\r\n" + textPart() + "\r\n" + base64Lines(mail.body);
    for (const auto& [name, bytes] : mail.attachments)
        message += "--" + boundary + "\r\n" + attachmentPart(name, bytes);
    // The two hyphens after the boundary mark the end of the last part.
    return message + "--" + boundary + "--\r\n";
}

std::string newMessageID(const std::string& from)
{
    std::string unique = ProcessInfo::processInfo().globallyUniqueString()->utf8();
    unique.erase(std::remove(unique.begin(), unique.end(), '-'), unique.end());
    return "<" + unique + "@" + domainOf(from) + ">";
}
