#pragma once

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

// The raw SHA-512 digest (64 bytes) of the text's UTF-8 bytes up to its first zero character.
// ASCII texts, which is what stored password digests cover, give their ASCII bytes.
Ref<Data> sha512DataForString(const String& text);
