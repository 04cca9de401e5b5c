#pragma once

#include "Baserik/Locating/SRLocateRequest.h"
#include "Baserik/Locating/SRLocateResponse.h"

// A locate request answered by the Map24 web service. Host and port are the Map24 route host and
// port; setIPAddress and setPort put them back whatever they are given.
class SRM24LocateRequest : public SRLocateRequest {
    OBJECT_CLASS(SRM24LocateRequest)
public:
    SRM24LocateRequest();
    ~SRM24LocateRequest() override;

    void setIPAddress(const String* address) override;
    void setPort(int32_t port) override;
    Ref<String> templateName() const override;
    // The waiting exchange with the web service; nil without a connection or an answer envelope.
    Ref<SRLocateResponse> executeRequest() override;
};

// The Map24 answer to a locate request.
class SRM24LocateResponse : public SRLocateResponse {
    OBJECT_CLASS(SRM24LocateResponse)
public:
    static Ref<SRM24LocateResponse> initWithXML(const String* text);
};
