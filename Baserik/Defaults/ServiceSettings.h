#pragma once

// Settings of the clients of outside services (hosts, ports, program paths, access keys): the
// value the standard user defaults hold for the key, else the built-in default. Read at every
// use, so a changed setting applies to the next request.

#include "Platform/Core/Values/String.h"

// A text value, or the text of a number; nil when neither is set and the fallback is nil.
Ref<String> settingString(const char* key, const char* fallback);
// A number's or a text's integer value.
int settingInteger(const char* key, int fallback);
