#pragma once

#include "Platform/Core/Values/String.h"

// The digest of a password that sessions present and the server stores: 64 upper-case
// hexadecimal digits of SHA-256 over the UTF-8 bytes of the upper-cased user name, a colon and
// the password. The plain password never reaches the server's tables.
class FBPasswordDigest {
public:
    static Ref<String> digestPassword(const String& password, const String& user);
};
