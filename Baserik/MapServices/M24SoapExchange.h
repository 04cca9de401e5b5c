#pragma once

// The exchange with the Map24 web service: an HTTP POST whose body is the SOAP request, answered
// by a SOAP envelope. Hosts, port and account come from the user defaults (docs/settings.md).

#include "Platform/Core/Runtime/Ref.h"

class Object;
class String;

// The host of route and locate requests ("SRM24Request_ROUTEHOST"), also named in the Host
// header of every request, and that of map requests ("SRM24Request_MAPHOST"); nil when unset.
Ref<String> m24RouteHost();
Ref<String> m24MapHost();
// "SRM24Request_PORT", 80 when unset.
int m24Port();

// Posts the body to the host and answers the answer from "<soapenv:Envelope" on; nil without a
// connection or an envelope. The body goes in ISO Latin-1, characters beyond it as character
// references; Content-Length counts its bytes.
Ref<String> m24SoapAnswer(const String* host, int port, const String& body);
// The request's body (its prepared text, else its template filled) posted as m24SoapAnswer does.
Ref<String> m24SoapAnswerForRequest(Object& request, const String* preparedBody, const String& templateName, const String* host, int port);
