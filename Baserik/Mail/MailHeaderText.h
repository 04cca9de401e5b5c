#pragma once

// Header values of outgoing mail: checked for line breaks, non-ASCII text encoded.

#include "Platform/Core/Values/String.h"

// Whether the text holds a carriage return or a line feed, which would end the header line and
// let the value add header lines of its own.
bool containsLineBreak(const String& text);

// The value with every run of blank-separated words that hold non-ASCII characters written as
// encoded words (RFC 2047, UTF-8, Base64) of at most 60 characters, folded onto continuation lines
// so that no line (its first one begins with a header name of nameLength characters, "Subject: ")
// is longer than 76 characters where the words allow. ASCII words, such as an address in angle
// brackets, stay as they are; an ASCII value is not changed.
Ref<String> encodedHeaderValue(const String& value, size_t nameLength);

// A MIME parameter "name=value": the value in double quotes (with backslashes before quotes and
// backslashes) when it is ASCII, else in the extended form name*=UTF-8''percent-encoded bytes
// (RFC 2231).
Ref<String> mimeParameterText(const char* name, const String& value);
