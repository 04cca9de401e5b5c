#pragma once

// What the requests to outside services (map&guide, the SOAP and HTTP services) share: the request
// text made from a template resource, and the notifying exchanges over one TCP connection each
// (the waiting ones are `exchangeOverNewConnection`).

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

// A client connection whose background reads report to the observer's "readCompleted:" on the
// main thread; reading has started. nil when no connection could be made.
Ref<SRFileHandle> openNotifyingConnection(const String* host, int port, Object& observer);
// Stops the observation, closes the connection and lets it go; nothing when there is none.
void closeNotifyingConnection(Ref<SRFileHandle>& handle, Object& observer);
