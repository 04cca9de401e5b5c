#pragma once

// What the requests to outside services (map&guide, the SOAP and HTTP services) share: the request
// text made from a template resource, and the exchanges over one TCP connection each.

#include "Platform/Core/Runtime/Ref.h"

class Data;
class Object;
class SRFileHandle;
class String;

// The prepared text when there is one; otherwise the resource "<templateName>.template" (of the
// loaded bundles, else of this library's resources) filled from the request. The templates write
// the request's texts with <CKEY:...> and <CITEM:...>, which the filling quotes for XML, so a
// user's text cannot change the document's structure. nil (and logged) when the template is
// missing.
Ref<String> serviceRequestText(Object& request, const String* prepared, const String& templateName);

// The text as UTF-8 bytes (an unpaired surrogate becomes U+FFFD).
Ref<Data> utf8DataOf(const String& text);

// Connects to the service, writes the bytes and reads until the service closes the connection.
// nil when no connection could be made; empty data when nothing came back.
Ref<Data> exchangeWithService(const String* host, int port, const Data& request);

// A client connection whose background reads report to the observer's "readCompleted:" on the
// main thread; reading has started. nil when no connection could be made.
Ref<SRFileHandle> openNotifyingConnection(const String* host, int port, Object& observer);
// Stops the observation, closes the connection and lets it go; nothing when there is none.
void closeNotifyingConnection(Ref<SRFileHandle>& handle, Object& observer);
