#pragma once

#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Maps/SRMapResponse.h"

// A map request answered by the Map24 web service, made directly by its users. Host and port are
// the Map24 map host and port; setIPAddress and setPort put them back whatever they are given.
class SRM24MapRequest : public SRMapRequest {
    OBJECT_CLASS(SRM24MapRequest)
public:
    SRM24MapRequest();
    ~SRM24MapRequest() override;

    void setIPAddress(const String* address) override;
    void setPort(int32_t port) override;
    Ref<String> templateName() const override;
    // The edges and centre of the visible rectangle in minutes of arc, and "mapWidthsInM", the
    // map width the service expects (reckoned with the sine of the centre latitude on a sphere
    // of 6535 km); any other key is the base class's.
    Ref<Object> ownValueForKey(const String& key) override;
    // The waiting exchange with the web service; nil when the visible rectangle cannot be fitted,
    // without a connection or without an answer envelope.
    Ref<SRMapResponse> executeRequest() override;
    // Runs executeRequest on a thread of its own and reports by notification.
    bool sendRequest() override;
};

// The Map24 answer to a map request.
class SRM24MapResponse : public SRMapResponse {
    OBJECT_CLASS(SRM24MapResponse)
public:
    static Ref<SRM24MapResponse> initWithXML(const String* text);
};
