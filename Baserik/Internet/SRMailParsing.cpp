/*
 * Decodes a mail recursively: decodeMail cuts the data at the blank line after the head, reads the
 * header lines and passes the rest to decodeMultipartBody, which calls decodeMail for each part
 * one level deeper, or to decodeSinglePart, which undoes the transfer encoding. Both fill the
 * dictionary that decodeMail created. Attachments travel upwards: a single part with a file name
 * stores an array of one, and each multipart level joins the arrays of its parts into its own.
 */
#include "Baserik/Internet/SRMailParsing.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Internet/SRHeaderValues.h"
#include "Baserik/Internet/SRMessageParts.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"

#include <string_view>

namespace {

// Each level costs a stack frame; a mail nested deeper than any mailer writes is cut off here.
constexpr int maximumMailNesting = 32;

void setIfPresent(MutableDictionary& mail, std::string_view key, const Ref<Object>& value)
{
    if (value)
        mail.setObjectForKey(value.get(), key);
}

// Without a header, or with another value such as 7bit, the same body comes back unchanged.
// Comparing in upper case lets "base64" and "Base64" match.
Ref<Data> decodedTransferEncoding(const Ref<Data>& body, const String* transferEncoding)
{
    if (!transferEncoding)
        return body;
    Ref<String> encoding = transferEncoding->uppercaseString();
    if (encoding->isEqualToString("BASE64"_s.get()))
        return decodedBase64Data(*body);
    if (encoding->isEqualToString("QUOTED-PRINTABLE"_s.get()))
        return decodedQuotedPrintableData(*body);
    return body;
}

Ref<String> attachmentNames(const Array& attachments)
{
    auto names = MutableArray::array();
    for (const Ref<Object>& attachment : attachments) {
        if (Object* name = as<Dictionary>(attachment.get())->objectForKey("filename"))
            names->addObject(name);
    }
    return names->componentsJoinedByString(*", "_s);
}

Ref<MutableDictionary> decodeMail(const Data& data, int depth);

void decodeMultipartBody(MutableDictionary& mail, const Data& data, size_t bodyStart, const String& head,
    const String& contentType, int depth)
{
    auto attachments = MutableArray::array();
    auto parts = MutableArray::array();
    Ref<String> boundary = mimeParameter(contentType, *"boundary="_s);
    // The content type holds one header line only. A boundary folded onto the following line is
    // outside it, so the whole head is searched next.
    if (!boundary)
        boundary = mimeParameter(head, *"boundary="_s);
    // The outermost mail has depth 0, so levels 0 to 31 are split; a multipart at level 32 gets
    // two empty arrays.
    if (depth >= maximumMailNesting) {
        SRLog("Mail parts nested deeper than %d levels are not decoded", maximumMailNesting);
    } else if (boundary) {
        for (const Ref<Data>& partData : multipartBodies(data, bodyStart, *boundary)) {
            Ref<MutableDictionary> part = decodeMail(*partData, depth + 1);
            if (!part)
                continue;
            parts->addObject(part.get());
            auto* partAttachments = as<Array>(part->objectForKey("attachments"));
            // A single part without a file name has no such array, and a nested multipart may have
            // an empty one.
            if (!partAttachments || partAttachments->isEmpty())
                continue;
            SRLog("Addding %d attachments (%@)...", partAttachments->count(), attachmentNames(*partAttachments));
            attachments->addObjectsFromArray(*partAttachments);
        }
    }
    SRLog("Exiting with %d attachments (%@)!", attachments->count(), attachmentNames(*attachments));
    // Both are set even when empty, and only here is "parts" set, so that key tells a multipart
    // mail from a single part.
    mail.setObjectForKey(attachments.get(), "attachments");
    mail.setObjectForKey(parts.get(), "parts");
}

void decodeSinglePart(MutableDictionary& mail, const Data& data, size_t bodyStart, const String& head,
    const Ref<String>& contentType)
{
    Ref<String> transferEncoding = headerLineValue(head, *"Content-Transfer-Encoding: "_s);
    setIfPresent(mail, "contentType", contentType);
    setIfPresent(mail, "transferEncoding", transferEncoding);
    Ref<Data> body = decodedTransferEncoding(subdataFromIndex(data, bodyStart), transferEncoding.get());
    // A part with a file name returns before "body" is set, so it has "attachments" or "body" but
    // not both.
    if (Ref<String> filename = mimeParameter(head, *"filename="_s)) {
        auto attachment = Dictionary::withEntries({{"mimeData"_s, body}, {"filename"_s, filename}});
        mail.setObjectForKey(Array::withObjects({attachment}).get(), "attachments");
        return;
    }
    // Latin-1 gives one character for each byte, so a UTF-8 "é" (bytes C3 A9) arrives here as two
    // characters.
    setIfPresent(mail, "body", String::withData(*body, StringEncoding::ISOLatin1));
}

Ref<MutableDictionary> decodeMail(const Data& data, int depth)
{
    Range headEnd = rangeOfHeadEnd(data, {"\n\n", "\r\n\r\n"});
    if (!headEnd.found())
        return nullptr;
    Ref<String> head = String::withData(*data.subdataWithRange({0, headEnd.location}), StringEncoding::ISOLatin1);
    if (!head)
        return nullptr;
    auto mail = MutableDictionary::dictionary();
    setIfPresent(*mail, "subject", headerLineValue(*head, *"Subject: "_s));
    setIfPresent(*mail, "from", headerLineValue(*head, *"From: "_s));
    setIfPresent(*mail, "to", headerLineValue(*head, *"To: "_s));
    Ref<String> contentType = headerLineValue(*head, *"Content-Type: "_s);
    SRLog("decodedMultipartMail (%d)... contentType %@", data.length(), contentType);
    // Anchored: the value has to begin with "multipart", as "multipart/mixed" does; a missing
    // content type counts as a single part.
    if (contentType && contentType->rangeOfString(*"multipart"_s, CaseInsensitiveSearch | AnchoredSearch).found())
        decodeMultipartBody(*mail, data, headEnd.end(), *head, *contentType, depth);
    else
        decodeSinglePart(*mail, data, headEnd.end(), *head, contentType);
    return mail;
}

} // namespace

Ref<Dictionary> decodedMultipartMail(const Data& self)
{
    return decodeMail(self, 0);
}
