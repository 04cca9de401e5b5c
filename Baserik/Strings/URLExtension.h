#pragma once

#include "Platform/Core/Values/String.h"

// The text as it may stand in a URL: every blank becomes "+", then every character that is not
// legal in a URL is percent-escaped as UTF-8 bytes.
Ref<String> urlEncodedString(const String& self);

// A name or value of a query string: every blank becomes "+", ASCII letters, digits and "*-._~"
// stay, every other UTF-8 byte is percent-escaped; so "&", "=", "+" and "%" in it cannot end it
// or add parameters.
Ref<String> urlEncodedQueryValue(const String& self);

// The text's UTF-8 bytes with every byte that `keeps` refuses written as "%XX" (upper-case
// digits); with blankAsPlus a blank becomes "+" first.
Ref<String> percentEncodedString(const String& self, bool (*keeps)(char byte), bool blankAsPlus);
