/*
 * Turns the bytes of an HTTP message into a dictionary of its head lines and its body. The public
 * functions share one parser, which finds the end of the head, splits the head into lines and
 * files each under its first word. The decoding function then looks up the content type among
 * these entries and replaces "contents" by text or by an array of parts. Each part has a head and
 * a body of its own and goes through the same parser again.
 */
#include "Baserik/Internet/SRHTTPParsing.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Internet/SRHeaderValues.h"
#include "Baserik/Internet/SRMessageParts.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/Key.h"

namespace {

// Head lines are UTF-8; a head that is not keeps its bytes as ISO Latin-1 rather than being lost.
Ref<String> headText(const Data& head)
{
    if (auto text = String::withData(head, StringEncoding::UTF8))
        return text;
    return String::withData(head, StringEncoding::ISOLatin1);
}

Ref<Array> headLines(const String& head)
{
    Ref<Array> lines = head.componentsSeparatedByString(*"\r\n"_s);
    // A single piece means that the head holds no CR LF, so its lines may end in a bare LF. A head
    // of just one line comes out the same either way.
    if (lines->count() == 1)
        return head.componentsSeparatedByString(*"\n"_s);
    return lines;
}

bool beginsWithIgnoringCase(const String& text, const String& prefix)
{
    // The anchored search matches at the start of the text only, so a prefix found further inside
    // does not count.
    return text.rangeOfString(prefix, CaseInsensitiveSearch | AnchoredSearch).found();
}

// The value of the first header whose key begins with the name; header names ignore letter case.
Ref<String> headerValue(const Dictionary& dictionary, const String& name)
{
    // Keys keep their colon, so a name matches with or without it: "Content-Length" finds the
    // entry "Content-Length:".
    for (const auto& [key, value] : dictionary) {
        auto* keyText = as<String>(key.get());
        if (keyText && beginsWithIgnoringCase(*keyText, name))
            return as<String>(value);
    }
    return nullptr;
}

Ref<MutableDictionary> parseHTTP(const Data& data, bool requiredContentLength)
{
    Range headEnd = rangeOfHeadEnd(data, {"\r\n\r\n", "\n\n"});
    if (!headEnd.found()) {
        SRLog("Tried to generate httpDictionary but did not find double LF in %@", hexRepresentation(data));
        SRLog("header: %@", String::withData(data, StringEncoding::UTF8));
        return nullptr;
    }
    auto dictionary = MutableDictionary::dictionary();
    Ref<String> head = headText(*data.subdataWithRange({0, headEnd.location}));
    Ref<Array> lines = headLines(*head);
    for (const Ref<Object>& element : *lines) {
        auto line = as<String>(element);
        // The line is cut at its first blank, which belongs to neither side: "Content-Length: 12"
        // becomes "Content-Length:" with "12", and "GET /a HTTP/1.1" becomes "GET" with "/a
        // HTTP/1.1". When two lines share a key, the later one stays.
        size_t blank = line->characters().find(u' ');
        if (blank == std::u16string::npos)
            continue;
        dictionary->setObjectForKey(line->substringFromIndex(blank + 1).get(), *line->substringToIndex(blank));
    }
    Ref<Data> body = subdataFromIndex(data, headEnd.end());
    // Set after the head lines, so that a line whose first word is "contents" cannot take the
    // place of the body.
    dictionary->setObjectForKey(body.get(), "contents");
    if (!requiredContentLength)
        return dictionary;
    Ref<String> announced = headerValue(*dictionary, *"Content-Length"_s);
    // Without an announced length 0 is expected, so a message without a body passes and one with a
    // body is refused.
    long long announcedLength = announced ? announced->longLongValue() : 0;
    // The sign is tested before the cast, which would turn a negative number into a huge one. With
    // 10 announced, 7 bytes answer nil and 10 bytes pass; more than 10 answer nil too.
    if (announcedLength < 0 || static_cast<unsigned long long>(announcedLength) != body->length()) {
        SRLog("length passt noch nicht!  returning nil ...");
        return nullptr;
    }
    return dictionary;
}

// Answers an empty array when the content type names no boundary. A part that cannot be parsed is
// logged and left out, so the array may be shorter than the number of parts sent.
Ref<Array> decodedFormParts(const Data& body, const String& contentType)
{
    auto parts = MutableArray::array();
    Ref<String> boundary = mimeParameter(contentType, *"boundary="_s);
    if (!boundary)
        return parts;
    for (const Ref<Data>& partData : multipartBodies(body, 0, *boundary)) {
        Ref<Dictionary> part = httpDictionary(*partData);
        if (!part) {
            SRLog("Could not decode data ...");
            SRLog("data %@", partData);
            continue;
        }
        parts->addObject(part.get());
    }
    return parts;
}

// The head entries only: a dictionary's description would spell out the body's bytes.
Ref<Dictionary> headWithoutBody(const Dictionary& dictionary)
{
    // The entry is removed from a copy, because the caller's dictionary still needs its body.
    auto head = MutableDictionary::withDictionary(dictionary);
    head->removeObjectForKey("contents"_key);
    return head;
}

// The body as text; bytes that are neither UTF-8 nor ISO Latin-1 stay as they are. The body is
// never written anywhere: it may hold passwords.
Ref<Object> decodedBodyText(const Data& body, const Dictionary& dictionary, const String& contentType)
{
    if (auto text = String::withData(body, StringEncoding::UTF8))
        return text;
    SRLog("Converting data via NSUTF8StringEncoding failed! httpDic: %@", headWithoutBody(dictionary));
    if (auto text = String::withData(body, StringEncoding::ISOLatin1)) {
        SRLog("NSISOLatin1StringEncoding %@", &contentType);
        return text;
    }
    SRLog("HTTP body of %d bytes is neither UTF-8 nor ISO Latin-1 text; answering its bytes", body.length());
    // The cast only lets the reference hold the constant data; the same object is answered, not a
    // copy.
    return Ref<Object>(const_cast<Data*>(&body));
}

bool isTextContentType(const String& contentType)
{
    // Comparing beginnings lets parameters follow the type, as in "text/html; charset=utf-8".
    for (const char* prefix : {"text", "application/x-www-form-urlencoded", "application/json"}) {
        if (beginsWithIgnoringCase(contentType, *String::withUTF8(prefix)))
            return true;
    }
    return false;
}

} // namespace

Ref<Dictionary> httpDictionary(const Data& self)
{
    return parseHTTP(self, false);
}

Ref<Dictionary> httpDictionaryWithRequiredContentLength(const Data& self, bool requiredContentLength)
{
    return parseHTTP(self, requiredContentLength);
}

Ref<Dictionary> decodedHTTPStreamWithRequiredContentLength(const Data& self, bool requiredContentLength)
{
    Ref<MutableDictionary> dictionary = parseHTTP(self, requiredContentLength);
    if (!dictionary)
        return nullptr;
    Ref<String> contentType = headerValue(*dictionary, *"Content-Type:"_s);
    auto* body = as<Data>(dictionary->objectForKey("contents"));
    if (!contentType || !body)
        return dictionary;
    // Replacing the "contents" entry drops the dictionary's own hold on the bytes; this reference
    // keeps them alive until the decoding is over.
    Ref<Data> keptBody(body);
    if (beginsWithIgnoringCase(*contentType, *"multipart/form-data"_s))
        dictionary->setObjectForKey(decodedFormParts(*keptBody, *contentType).get(), "contents");
    else if (isTextContentType(*contentType))
        dictionary->setObjectForKey(decodedBodyText(*keptBody, *dictionary, *contentType).get(), "contents");
    return dictionary;
}
