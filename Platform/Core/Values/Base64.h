#pragma once

// Base64 text (the standard alphabet with "+" and "/", "=" as fill) and the bytes it stands for.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Strict reading for documents that must be well formed: only whitespace may stand between the
// characters, "=" only at the end; nothing for anything else or a dangling last character.
std::optional<std::vector<uint8_t>> decodeBase64Strictly(std::u16string_view text);

// The system's forgiving reading of mail and data: characters outside the alphabet are skipped,
// reading stops at the first "=", which completes the last group, and a last group without "=" is
// dropped.
std::vector<uint8_t> decodeBase64Leniently(std::u16string_view text);
std::vector<uint8_t> decodeBase64Leniently(std::span<const uint8_t> text);

// A line break follows every group of four that reaches lineLength; 0 writes one line.
std::string encodeBase64(std::span<const uint8_t> bytes, size_t lineLength);
