#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

class Array;

// Sends a mail from the local machine by handing the whole message to the mail transfer program
// (the setting SRMailDeliveryProgram, "/usr/lib/sendmail" by default, run with "-t"), which takes
// the recipients from the headers. A plain mail is its three headers and the text; a mail with
// attachments is MIME multipart/mixed with a fixed boundary, the attachments in Base64.
//
// Header values are checked: a line break in the sender, the recipients, the subject or a file
// name refuses the mail (it would add header lines); non-ASCII values are encoded (RFC 2047,
// file names RFC 2231). The sending operations answer YES when the program took the message and
// ended with status 0; any other outcome is logged and answers NO.
class SRMailDelivery : public Object {
    OBJECT_CLASS(SRMailDelivery)
public:
    // Attachments: dictionaries {"data": bytes, "filename": name or path}; nil or empty for none.
    static bool sendMailFrom(const String& from, const String& to, const String& subject, const String& body, const Array* attachments);
    static bool sendMailFrom(const String& from, const String& to, const String& subject, const String& body, const Data& attachment,
        const String& filename);
    // A flat list alternating bytes and file names; pairs that are not bytes then a text are
    // skipped, a single item left at the end is ignored.
    static bool sendMailFromAttachmentsAndFilenames(const String& from, const String& to, const String& subject, const String& body,
        const Array& attachmentsAndFilenames);

    // The message the program is given; nil (logged) when a header value holds a line break.
    static Ref<Data> messageFrom(const String& from, const String& to, const String& subject, const String& body, const Array* attachments);

    static Ref<String> basename(const String& path);
    // "application/octet-stream" for every name.
    static Ref<String> guessMIMEType(const String& filename);
};
