/*
 * Computes a text's MD5 digest with OpenSSL's one-shot call and registers the function as a String
 * key accessor, so that it can also be reached by name.
 */
#include "Baserik/Strings/MD5Extension.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

#include <openssl/evp.h>

#include <string>

Ref<String> md5(const String& self)
{
    std::string bytes = self.utf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr))
        throw InternalInconsistencyException("the MD5 digest is not available");
    constexpr char hexDigits[] = "0123456789abcdef";
    std::string hex;
    // The high four bits come first: the byte 0x3F gives "3f".
    for (unsigned int index = 0; index < length; ++index)
        hex += {hexDigits[digest[index] >> 4], hexDigits[digest[index] & 15]};
    return String::withUTF8(hex);
}

DEFINE_CATEGORY(String, MD5Extension, c.keyAccessor("md5", &md5););
