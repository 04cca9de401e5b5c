#pragma once

#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/Data.h"

// Parsing of HTTP requests and responses held in data.
//
// The HTTP dictionary has one entry per head line that contains a blank, keyed by the text before
// the first blank ("Content-Type:" with its colon, "POST" of a request line, "HTTP/1.1" of a status
// line) with the rest of the line as value, plus "contents": the bytes after the blank line that
// ends the head. Without a blank line the answer is nil.

Ref<Dictionary> httpDictionary(const Data& self);
// With requiredContentLength set, also nil while the body's length differs from the announced
// Content-Length (0 when none is announced), so that a caller can read more and try again.
Ref<Dictionary> httpDictionaryWithRequiredContentLength(const Data& self, bool requiredContentLength);

// The HTTP dictionary with "contents" decoded by the content type: the array of the parts' HTTP
// dictionaries for "multipart/form-data"; the body text for "text...",
// "application/x-www-form-urlencoded" and "application/json" (UTF-8, else ISO Latin-1); any other
// body stays as bytes.
Ref<Dictionary> decodedHTTPStreamWithRequiredContentLength(const Data& self, bool requiredContentLength);
