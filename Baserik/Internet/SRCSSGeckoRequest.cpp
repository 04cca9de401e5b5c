/*
 * Fills a request template, posts it to the configured host and answers the reply as text. The
 * steps depend on each other, and a missing host, template or reply ends the work with nil before
 * the next one.
 */
#include "Baserik/Internet/SRCSSGeckoRequest.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Templates/NSStringPlaceHolderExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SRCSSGeckoRequest, Object);

Ref<String> SRCSSGeckoRequest::executeRequest()
{
    Ref<String> host = settingString("SRCSSGeckoHost", nullptr);
    if (!host) {
        SRLog("SRCSSGeckoRequest: the setting SRCSSGeckoHost names no host");
        return nullptr;
    }
    Ref<String> body = filledTemplateResource(*templateName(), *"Baserik"_s, this, PlainTextDocumentFormat);
    if (!body)
        return nullptr;
    Ref<String> head = String::format("POST /egecko/egeckointerface HTTP/1.1\r\nHost: %@\r\nContent-Type: text/xml; charset=utf-8\r\n", host);
    SRLog("request: %@%@", head, body);
    // The chunked reading answers the decoded body without its head, so the reply can be turned
    // into text directly.
    Ref<Data> reply = exchangeOverNewConnection(host.get(), settingInteger("SRCSSGeckoPort", 8004),
        *httpRequestWithBody(*head, body->dataUsingEncoding(StringEncoding::UTF8).get()), HTTPAnswerEnd::Chunked);
    SRLog("data %d", reply ? static_cast<int>(reply->length()) : 0);
    if (!reply || reply->length() == 0)
        return nullptr;
    // Only these two escapes are undone; others, such as "&amp;", stay in the text.
    return String::withData(*reply, StringEncoding::ISOLatin1)
        ->stringByReplacingOccurrencesOfString(*"&lt;"_s, *"<"_s)
        ->stringByReplacingOccurrencesOfString(*"&gt;"_s, *">"_s);
}
