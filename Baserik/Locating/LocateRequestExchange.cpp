/*
 * Carries one request to the locate server and keeps its response, in either of two ways.
 * runWaitingExchange sends, waits and parses within one call; sendRequest only starts the
 * PTVNotifyingExchange, and the answer comes back through readCompleted and handleReceivedMessage.
 * Both clear response_ first and leave the parsing to the subclass's responseFromAnswerText.
 */
#include "Baserik/Locating/LocateRequestExchange.h"

#include "Baserik/Internet/HTTPExchange.h"
#include "Baserik/Locating/SRLocateResponse.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/MapServices/PTVFraming.h"
#include "Baserik/MapServices/ServiceExchange.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<String> locateServerHostDefault()
{
    // The description turns a default stored as something other than a text into one. A missing
    // default gives nil, which updateRequestVector takes as "no host set".
    Ref<Object> host = UserDefaults::standardUserDefaults().objectForKey(*"SRLocateRequest_IPADDRESS"_s);
    return host ? descriptionOf(host.get()) : nullptr;
}

int32_t locateServerPortDefault() { return UserDefaults::standardUserDefaults().integerForKey(*"SRLocateRequest_PORT"_s); }

} // namespace

LocateRequestExchange::LocateRequestExchange() : ipaddress_(locateServerHostDefault()), port_(locateServerPortDefault()) { }

LocateRequestExchange::~LocateRequestExchange()
{
    // Ends the exchange and the observation while the members still exist, so that no later
    // notification reaches a destroyed request.
    exchange_.finish(*this);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void LocateRequestExchange::setIPAddress(const String* address) { ipaddress_ = address ? as<String>(address->copy()) : nullptr; }

void LocateRequestExchange::setPort(int32_t port) { port_ = port; }

void LocateRequestExchange::setRequest(const String* request) { request_ = request ? as<String>(request->copy()) : nullptr; }

void LocateRequestExchange::updateRequestVector()
{
    // The host decides for both values: with a host set the port stays as it is, without one a
    // port set earlier is replaced by the default.
    if (ipaddress_)
        return;
    setIPAddress(locateServerHostDefault().get());
    setPort(locateServerPortDefault());
}

Ref<LocateResponseContents> LocateRequestExchange::runWaitingExchange()
{
    response_ = nullptr;
    updateRequestVector();
    Ref<String> text = serviceRequestText(*this, request_.get(), *templateName());
    if (!text)
        return nullptr;
    SRLog("request %@", text);
    SRLog("_ipaddress %@ _port %d", ipaddress_, port_);
    Ref<Data> answer = exchangeOverNewConnection(ipaddress_.get(), port_, *ptvFramedMessage(*utf8DataOf(*text)), HTTPAnswerEnd::EndOfFile);
    // The first four bytes are not part of the XML. An answer of exactly four still passes and
    // gives a response with an empty text.
    if (!answer || answer->length() < 4)
        return nullptr;
    Ref<String> xmlString = String::withBytes(answer->bytes() + 4, answer->length() - 4, StringEncoding::UTF8);
    SRLog("xmlString %@", xmlString);
    response_ = responseFromAnswerText(xmlString.get());
    return response_;
}

bool LocateRequestExchange::sendRequest()
{
    response_ = nullptr;
    Ref<String> text = serviceRequestText(*this, request_.get(), *templateName());
    exchange_.start(ipaddress_.get(), port_, text.get(), *this);
    return true;
}

void LocateRequestExchange::readCompleted(Notification* notification)
{
    exchange_.readCompleted(notification, *this, [this](Data* message) { handleReceivedMessage(message); });
}

void LocateRequestExchange::handleReceivedMessage(Data* message)
{
    // Whoever is told of the response may drop the last reference to this request; without this
    // one, exchange_ would be destroyed during its own call.
    Ref<Object> keepAlive(this);
    // Stored before finishWithResponse, so that the response is in place when the exchange reports
    // it.
    response_ = responseFromAnswerText(exchange_.answerText(message).get());
    exchange_.finishWithResponse(*this);
}
