#pragma once

#include <string>
#include <string_view>

// The secrets of the web front end: random idents and tokens, their comparison, and the digests
// of website users' passwords.

// Lower-case hex of that many bytes from the system's secure random source.
std::string randomHex(size_t bytes);
// Whether the texts are equal, in a time that does not depend on where they differ.
bool constantTimeEquals(std::string_view left, std::string_view right);

// Passwords are stored as "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>" (PBKDF2 with
// HMAC-SHA-256); a stored text without the marker is a password still in the clear.
bool isPasswordDigest(std::string_view stored);
std::string passwordDigest(std::string_view password, unsigned iterations = 210000);
// Whether the password matches the stored digest or, for a stored text in the clear, the text.
bool passwordMatches(std::string_view password, std::string_view stored);
