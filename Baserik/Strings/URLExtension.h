#pragma once

#include "Platform/Core/Values/String.h"

// The text as it may stand in a URL: every blank becomes "+", then every character that is not
// legal in a URL is percent-escaped as UTF-8 bytes.
Ref<String> urlEncodedString(const String& self);
// The text as one value of a query: every blank becomes "+", and every character but ASCII
// letters, digits and "*-._~" is percent-escaped as UTF-8 bytes, so that the value cannot end
// itself or add parameters.
Ref<String> urlEncodedQueryValue(const String& self);
