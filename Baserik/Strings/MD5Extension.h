#pragma once

#include "Platform/Core/Values/String.h"

// The MD5 digest (RFC 1321) of the text's UTF-8 bytes as 32 lower-case hexadecimal digits, as
// HTTP Digest authentication computes it.
Ref<String> md5(const String& self);
