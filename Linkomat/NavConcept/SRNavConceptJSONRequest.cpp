/*
 * Sends one HTTP request for shipping invoices over a new connection and returns the body of the
 * reply as text. The settings are read on each call, so a changed host or port takes effect with
 * the next request.
 */
#include "Linkomat/NavConcept/SRNavConceptJSONRequest.h"

#include "Baserik/Defaults/ServiceSettings.h"
#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/URLExtension.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(SRNavConceptJSONRequest, Object);

namespace {

constexpr const char* DefaultRESTCredential = "Tq8Bk0UhQd2Qk7QrYq4Zj8GgDi9Zi5Cu5Ax5Ug8Qy6Dd";
constexpr const char* ShippingInvoicePath = "/restapi/Displays/ShippingInvoice/";

} // namespace

Ref<String> SRNavConceptJSONRequest::executeRequest()
{
    // The host has no default, so without the setting the method ends here, before a connection is
    // opened.
    Ref<String> host = settingString("NavConceptRESTHost", nullptr);
    if (!host) {
        SRLog("SRNavConceptJSONRequest is not sent: the setting NavConceptRESTHost names no host");
        return nullptr;
    }
    Ref<String> head = String::format("GET %s HTTP/1.1\r\nHost: %@\r\nConnection: close\r\nAccept: text/html\r\nAuthorization: Basic %@\r\n"
                                      "Content-Type: application/x-www-form-urlencoded\r\n",
        ShippingInvoicePath, host, settingString("NavConceptRESTCredential", DefaultRESTCredential));
    // Reading to the end of the stream relies on "Connection: close" in the head: a service that
    // kept the connection open would leave the read waiting for more.
    Ref<Data> reply = exchangeOverNewConnection(host.get(), settingInteger("NavConceptRESTPort", 80),
        *httpRequestWithBody(*head, Data::withString("vehicleid=24841").get()), HTTPAnswerEnd::EndOfFile);
    return reply ? httpAnswerBody(*reply, StringEncoding::ISOLatin1) : nullptr;
}

Ref<String> SRNavConceptJSONRequest::requestString() const
{
    Ref<String> lastID = settingString("navKonzeptJSONLastNoteID", "0");
    return String::format("%s?lastID=%@", ShippingInvoicePath, urlEncodedQueryValue(*lastID));
}
