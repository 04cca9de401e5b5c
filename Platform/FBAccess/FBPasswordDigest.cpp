/*
 * Hashes user name and password, joined by a colon, in one OpenSSL call and spells the bytes in
 * hexadecimal.
 */
#include "Platform/FBAccess/FBPasswordDigest.h"

#include <openssl/evp.h>

#include <string>

Ref<String> FBPasswordDigest::digestPassword(const String& password, const String& user)
{
    std::string input = user.uppercaseString()->utf8() + ":" + password.utf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int index = 0; index < length; ++index) {
        // The high four bits come first: the byte 0xAF gives "AF".
        hex += hexDigits[digest[index] >> 4];
        hex += hexDigits[digest[index] & 15];
    }
    return String::withUTF8(hex);
}
