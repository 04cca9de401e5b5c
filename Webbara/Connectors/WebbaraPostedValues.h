#pragma once

// What the connectors share when they take a post: whether it comes from the form a control was
// written in, and a posted text as a value of the attribute it is for.

#include "Platform/Core/Runtime/Ref.h"

class Data;
class Dictionary;
class OVAttribute;
class Object;
class SRMarkupCarrier;
class String;
class WOPage;

// Whether the post's "sendingFormName" is the form the control of the ident was written in (a
// control written outside every form belongs to no post).
bool isPostOfFormOfIdent(const Dictionary& sessionInfo, const SRMarkupCarrier& carrier, const String* ident);

// The posted value for the attribute: "ON" gives 1 for a number; a number text is read as a
// double, its decimal separator "." or, when there is no ".", ","; a text without either is read
// as its integer value; a decimal attribute gets a decimal number of the same digits. A date text
// is read with the first of "%d.%m.%Y", "%Y-%m-%d", "%H:%M", "%H:%M:%S", "%d.%m.%Y %H:%M" and
// "%d.%m.%Y %H:%M:%S" that reads it (nil when none does). Anything else stays as it was posted.
Ref<Object> valueForPostedValue(Object* posted, const OVAttribute* attribute);

// The address of binary data registered under "<entity>$<primary key>$<key>" in the page's session
// (or the page itself without session): the CGI prefix, "/", the session ident, "&" and the key,
// the prefix expanded with the request.
Ref<String> contentURLForData(Data& data, const String& contentKey, WOPage* page, const Dictionary* sessionInfo);
