/*
 * Sends SOAP requests to the telematics service and returns the body of each reply as text. The
 * base class fills the template named by the subclass, with the request object itself answering
 * the placeholders through ownValueForKey, and posts the result over a new connection. The login
 * request also picks the session identifier out of its answer; session requests answer
 * "sessionIdent" from their own field.
 */
#include "Linkomat/NavConcept/SRNavConceptRequest.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"

DEFINE_CLASS(SRNavConceptRequest, Object);
DEFINE_CLASS(SRNavConceptPerformLoginRequest, SRNavConceptRequest);
DEFINE_CLASS(SRNavConceptSessionRequest, SRNavConceptRequest);

namespace {

constexpr const char* DefaultClientKey = "8d1e4b07c25a96e3f0b7d2c84a19e65f03b7c2d9";

// The text between the first occurrences of the markers; nil when either is missing.
Ref<String> textBetween(const String& text, const String& opening, const String& closing)
{
    Range start = text.rangeOfString(opening);
    Range end = text.rangeOfString(closing);
    // Only the first closing marker is looked at, so one that stands before the opening marker
    // gives nil even if another follows later.
    if (!start.found() || !end.found() || end.location < start.end())
        return nullptr;
    return text.substringWithRange(Range {start.end(), end.location - start.end()});
}

} // namespace

// The two levels of the result differ: nullopt means that the key is not in the list and the
// caller should ask its base class, while a nil value inside the optional is the answer for a
// known key.
std::optional<Ref<Object>> SRNavConceptRequest::fieldForKey(const String& key, std::initializer_list<Field> fields)
{
    for (const Field& field : fields) {
        if (key.isEqualToASCII(field.key))
            return field.value;
    }
    return std::nullopt;
}

Ref<Object> SRNavConceptRequest::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("ncTimestampString"))
        return Date::date()->descriptionWithCalendarFormat(*"%Y-%m-%dT%H:%M:%S"_s);
    return nullptr;
}

Ref<String> SRNavConceptRequest::executeRequest()
{
    Ref<String> service = asmxTarget();
    Ref<String> host = settingString("NavConceptServiceHost", nullptr);
    // Both conditions are checked before the template is filled, so a request that cannot be sent
    // costs no work and leaves a line in the log.
    if (!service || !host) {
        SRLog("%s is not sent: %s", className(), service ? "the setting NavConceptServiceHost names no host" : "it has no service");
        return nullptr;
    }
    Ref<String> body = filledTemplateResource(*templateName(), *"Linkomat"_s, this, XMLDocumentFormat);
    if (!body)
        return nullptr;
    Ref<String> head = String::format("POST /V1.0.0.1/%@.asmx HTTP/1.1\r\nHost: %@\r\nContent-Type: text/xml; charset=utf-8\r\n", service, host);
    // The head does not ask the service to close the connection, so the end of the reply is taken
    // from its content length.
    Ref<Data> reply = exchangeOverNewConnection(host.get(), settingInteger("NavConceptServicePort", 80),
        *httpRequestWithBody(*head, body->dataUsingEncoding(StringEncoding::UTF8).get()), HTTPAnswerEnd::ContentLength);
    return reply ? httpAnswerBody(*reply, StringEncoding::ISOLatin1) : nullptr;
}

Ref<Object> SRNavConceptPerformLoginRequest::ownValueForKey(const String& key)
{
    if (key.isEqualToASCII("clientKey"))
        return settingString("NavConceptClientKey", DefaultClientKey);
    return key.isEqualToASCII("ex") ? String::string() : nullptr;
}

// The answer is returned whether or not the login succeeded, so a text that is not nil does not
// prove a login. sessionIdent_ changes only when the answer holds the exact "true" element and
// both session markers; otherwise an earlier value stays.
Ref<String> SRNavConceptPerformLoginRequest::executeRequest()
{
    Ref<String> answer = SRNavConceptRequest::executeRequest();
    if (!answer || !answer->rangeOfString(*"<LOGGEDIN>true</LOGGEDIN>"_s).found())
        return answer;
    if (Ref<String> session = textBetween(*answer, *"<SSESSION>"_s, *"</SSESSION>"_s))
        sessionIdent_ = session;
    return answer;
}

Ref<Object> SRNavConceptSessionRequest::ownValueForKey(const String& key)
{
    // A session identifier that is not set is answered as nil here, without asking the base class.
    if (auto value = fieldForKey(key, {{"sessionIdent", sessionIdent_}}))
        return *value;
    return SRNavConceptRequest::ownValueForKey(key);
}
