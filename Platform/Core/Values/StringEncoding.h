#pragma once

// Conversions between UTF-16 text and the byte encodings named by StringEncoding.

#include "Platform/Core/Values/String.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text of the bytes; nothing when the bytes are not valid in the encoding. UTF-16 with a
// byte-order mark drops the mark; without one it reads big endian.
std::optional<std::u16string> decodeText(std::span<const uint8_t> bytes, StringEncoding encoding);

// The bytes of the text; nothing when a character has no form in the encoding (an unpaired
// surrogate has none in any). UTF-16 with a byte-order mark writes the mark and big endian.
std::optional<std::vector<uint8_t>> encodeText(std::u16string_view text, StringEncoding encoding);

// UTF-8 to UTF-16, each invalid sequence replaced by U+FFFD.
std::u16string decodeUTF8Replacing(std::string_view utf8);
void appendUTF8Replacing(std::u16string& text, std::string_view utf8);

// UTF-16 to UTF-8, each unpaired surrogate replaced by U+FFFD.
std::string encodeUTF8Replacing(std::u16string_view text);
// The same, appended to the bytes.
void encodeUTF8Replacing(std::u16string_view text, std::vector<uint8_t>& bytes);
