#pragma once

#include "Platform/Core/Values/String.h"

// Reading values out of the head of a mail or an HTTP message.

// The text after the first occurrence of the key up to the next "\n", with line feeds, carriage
// returns and double quotes removed from both ends; nil when the key does not occur.
Ref<String> stringValueAfterKey(const String& self, const String& key);

// The value of the first header line that begins with the name (ASCII case ignored, as header
// names are), read like stringValueAfterKey; nil when no line begins with it.
Ref<String> headerLineValue(const String& head, const String& name);

// The value of a parameter such as "boundary=" or "filename=" in a header text: the quoted text
// when it is quoted, else the text up to ";", a blank or the end of the line. nil when absent.
Ref<String> mimeParameter(const String& text, const String& nameWithEquals);
