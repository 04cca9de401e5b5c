/*
 * Posts SOAP requests to Map24 over a new connection for each call and cuts the envelope out of
 * the raw HTTP answer. m24SoapAnswerForRequest obtains the body text and passes it to
 * m24SoapAnswer, which converts it to bytes, puts the request head in front, exchanges it and
 * searches the answer. Each step that yields nothing ends the call with null.
 */
#include "Baserik/MapServices/M24SoapExchange.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/ServiceExchange.h"
#include "Baserik/Strings/URLExtension.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

#include <string>

namespace {

// The account identifier in the request line; the service's placeholder when none is set.
Ref<String> m24AccountIdentifier() { return settingString("SRM24Request_MID", "***"); }

// ISO Latin-1 bytes; a character beyond it becomes a numeric character reference, which the XML
// of the body reads as that character.
std::string latin1WithCharacterReferences(const String& text)
{
    const std::u16string& characters = text.characters();
    std::string bytes;
    bytes.reserve(characters.size());
    for (size_t index = 0; index < characters.size(); ++index) {
        // Characters below 0x100 have the same number in Latin-1 and go out as one byte. Others
        // become decimal references: the euro sign, 0x20AC, becomes "&#8364;".
        char32_t character = characters[index];
        if (character < 0x100) {
            bytes += static_cast<char>(character);
            continue;
        }
        bool pair = character >= 0xD800 && character < 0xDC00 && index + 1 < characters.size()
            && characters[index + 1] >= 0xDC00 && characters[index + 1] < 0xE000;
        // Two UTF-16 surrogates form one character and must give one reference. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, written "&#128512;". The increment steps over the
        // second half, so the loop does not handle it again.
        if (pair)
            character = 0x10000 + ((character - 0xD800) << 10) + (characters[++index] - 0xDC00);
        bytes += "&#" + std::to_string(static_cast<unsigned long>(character)) + ";";
    }
    return bytes;
}

} // namespace

Ref<String> m24RouteHost() { return settingString("SRM24Request_ROUTEHOST", nullptr); }

Ref<String> m24MapHost() { return settingString("SRM24Request_MAPHOST", nullptr); }

int m24Port() { return settingInteger("SRM24Request_PORT", 80); }

Ref<String> m24SoapAnswer(const String* host, int port, const String& body)
{
    if (!host) {
        SRLog("No Map24 host is set (user defaults SRM24Request_ROUTEHOST, SRM24Request_MAPHOST)");
        return nullptr;
    }
    // The connection goes to the given host, but the Host header names the route host even for map
    // requests. Only when no route host is set does it name the given one.
    Ref<String> routeHost = m24RouteHost();
    Ref<String> head = String::withUTF8("POST /map24/webservices1.5?t=1163094479900&action=soap&mid="
        + urlEncodedQueryValue(*m24AccountIdentifier())->utf8() + "&sid=0.264819936052847 HTTP/1.1\r\n"
        + "Host: " + (routeHost ? routeHost : Ref<String>(const_cast<String*>(host)))->utf8() + "\r\n"
        + "Connection: close\r\nAccept: */*\r\nContent-Type: application/x-www-form-urlencoded\r\n");
    Ref<Data> request = httpRequestWithBody(*head, Data::withString(latin1WithCharacterReferences(body)).get());
    // Reading to the end of the connection fits the "Connection: close" header sent above, which
    // asks the server to close after its answer.
    Ref<Data> answer = exchangeOverNewConnection(host, port, *request, HTTPAnswerEnd::EndOfFile);
    if (!answer)
        return nullptr;
    Ref<String> text = String::withData(*answer, StringEncoding::UTF8);
    // The search skips the HTTP status line and headers in front of the envelope. Bytes that are
    // no UTF-8 give no text and end like a missing envelope, with null.
    Range envelope = text ? text->rangeOfString(*"<soapenv:Envelope"_s) : notFoundRange();
    Ref<String> xmlString = envelope.found() ? text->substringFromIndex(envelope.location) : nullptr;
    SRLog("xmlString %@", xmlString);
    return xmlString;
}

Ref<String> m24SoapAnswerForRequest(Object& request, const String* preparedBody, const String& templateName, const String* host, int port)
{
    Ref<String> body = serviceRequestText(request, preparedBody, templateName);
    return body ? m24SoapAnswer(host, port, *body) : nullptr;
}
