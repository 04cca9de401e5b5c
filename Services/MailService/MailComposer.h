#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One mail as the mail service takes it: texts in UTF-8, attachments as file names and bytes.
struct OutgoingMail {
    std::string from;
    std::string to;
    std::vector<std::string> ccs;
    std::string subject;
    std::string body;
    std::vector<std::pair<std::string, std::string>> attachments;
};

// Whether the text is an address as a mail header takes it bare (an addr-spec of RFC 5322 in its
// dot-atom form): "local@domain", the local part of atext characters and dots, the domain of
// labels of letters, digits and hyphens; no blanks, angle brackets, quotes or line breaks.
bool isMailAddress(const std::string& text);

// Why the service refuses to send the mail, naming the field: an address that is no address, a
// subject or attachment name holding a line break. Nothing when it may go out.
std::optional<std::string> mailRefusal(const OutgoingMail& mail);

// The message as it goes to the mail server: lines ending in CR LF, the headers Date (UTC),
// From, To, Cc, Subject (RFC 2047 encoded words when not ASCII), Message-ID and MIME-Version;
// the text as UTF-8 in Base64, and with attachments a multipart/mixed message whose attachments
// follow the text in Base64, each named by its file name (RFC 2231 when not ASCII).
std::string composedMessage(const OutgoingMail& mail, const std::string& messageID, std::time_t date);

// A new Message-ID for a mail of the sender: "<random@sender's domain>".
std::string newMessageID(const std::string& from);
