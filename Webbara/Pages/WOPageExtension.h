#pragma once

// The URL placeholders of page texts and the step from form markup to HTML. Each placeholder kind
// is replaced in one pass over the text; what a pass inserts is never searched again.

#include "Platform/Core/Runtime/Ref.h"

class Dictionary;
class SRMarkupCarrier;
class String;
class WOPage;
class WOPageSession;

// "<MAINURL>", "<CGIPREFIX>", "<BASEURL>", "<SESSIONIDENT>/" and "<CSRFTOKEN>", in that order.
Ref<String> stringAfterReplacingPlaceholdersWithSessionInfo(const String& text, const Dictionary* sessionInfo, WOPageSession* session);
// "<MAINURL>" → "<CGIPREFIX>/<SESSIONIDENT>".
Ref<String> stringAfterReplacingMainURLWithSessionInfo(const String& text, const Dictionary* sessionInfo);
// "<CGIPREFIX>" (and one "/" after it) → "http[s]://<host>/cgi-bin/WebAdaptor/<host>/<port>/", host and
// port from the request ("host", "port"), else from WOWebSettings; "s" with the secure prefix.
Ref<String> stringAfterReplacingCGIPrefixWithSessionInfo(const String& text, const Dictionary* sessionInfo);
// "<BASEURL>" (and one "/" after it) → "http[s]://<base>/": the website's base URL without its
// scheme, else the request's host.
Ref<String> stringAfterReplacingBaseURLWithSessionInfo(const String& text, const Dictionary* sessionInfo);
// "<SESSIONIDENT>/" → the session ident and "/", or nothing without session or ident.
Ref<String> stringAfterReplacingSessionIdentWithSession(const String& text, WOPageSession* session);
// The template text at the path: of a folder its "template_dynamic.html", else its "template.html"
// (a folder a website was written into); of a file the file's text. nil when there is none.
Ref<String> templateTextAtPath(const String& path);
// The template without its menu placeholders and "<bodyTags>".
Ref<String> templateWithoutMenus(const String& pageTemplate);
// "<CSRFTOKEN>" → the session's form token, else the request's "csrfToken" (set by the host for
// pages without session), else nothing.
Ref<String> stringAfterReplacingFormTokenWithSessionInfo(const String& text, const Dictionary* sessionInfo, WOPageSession* session);
// Every "http:" as "https:".
Ref<String> stringAfterReplacingAllHTTPs(const String& text);

// The HTML of a markup document: the objects section's HTML, after the connectors section made
// its connectors (the objects come first, so every control has registered its attributes).
Ref<String> htmlFromMarkupWithMarkupCarrier(const String& markup, SRMarkupCarrier& carrier, WOPage* page);
