#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

// One request to the logistics interface: the template "RUVDemoRequest2" filled with nothing
// (the request answers nil for every key), posted to the service (the settings SRCSSGeckoHost and
// SRCSSGeckoPort, port 8004 by default), and the chunked SOAP reply with its escaped markup ("&lt;",
// "&gt;") turned back into plain markup.
class SRCSSGeckoRequest : public Object {
    OBJECT_CLASS(SRCSSGeckoRequest)
public:
    static Ref<String> templateName() { return "RUVDemoRequest2"_s; }
    // nil for every key: the template's placeholders stay empty.
    Ref<Object> ownValueForKey(const String&) override { return nullptr; }

    // The reply text; nil when no host is set, no connection comes about or the reply is empty.
    Ref<String> executeRequest();
};
