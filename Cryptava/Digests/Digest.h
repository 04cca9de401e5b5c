#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The digest algorithms come from libcrypto; this library implements neither.
std::array<uint8_t, 20> sha1Digest(std::string_view bytes);
std::array<uint8_t, 64> sha512Digest(std::string_view bytes);
