/*
 * Sends a locate request to the Map24 route host and turns the answer text into a response.
 * executeRequest has the named template filled from the request, waits for the answer and passes
 * it to initWithXML, whose scan fills the response that the request also keeps.
 */
#include "Baserik/MapServices/SRM24LocateRequest.h"

#include "Baserik/MapServices/M24ResponseExtension.h"
#include "Baserik/MapServices/M24SoapExchange.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"

DEFINE_CLASS(SRM24LocateRequest, SRLocateRequest, c.archivable(););
DEFINE_CLASS(SRM24LocateResponse, SRLocateResponse, c.archivable(););

SRM24LocateRequest::SRM24LocateRequest()
{
    // The overrides ignore these arguments and store the Map24 host and port.
    setIPAddress(nullptr);
    setPort(0);
}

SRM24LocateRequest::~SRM24LocateRequest() = default;

void SRM24LocateRequest::setIPAddress(const String*) { SRLocateRequest::setIPAddress(m24RouteHost().get()); }

void SRM24LocateRequest::setPort(int32_t) { SRLocateRequest::setPort(m24Port()); }

Ref<String> SRM24LocateRequest::templateName() const { return "m24LocateRequest"_s; }

Ref<SRLocateResponse> SRM24LocateRequest::executeRequest()
{
    // Cleared first, so a failed exchange leaves no earlier answer behind.
    response_ = nullptr;
    Ref<String> answer = m24SoapAnswerForRequest(*this, request().get(), *templateName(), ipaddress().get(), port());
    if (!answer)
        return nullptr;
    Ref<SRM24LocateResponse> response = SRM24LocateResponse::initWithXML(answer.get());
    response_ = response;
    return response;
}

Ref<SRM24LocateResponse> SRM24LocateResponse::initWithXML(const String* text)
{
    auto response = make<SRM24LocateResponse>();
    response->setXMLString(text);
    if (text)
        scanM24LocateResponseString(*text, response.get());
    return response;
}
