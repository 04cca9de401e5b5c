/*
 * Turns a block of bytes into its SHA-1 checksum as hexadecimal text, raising an exception when
 * libcrypto cannot compute the digest.
 */
#include "Linkomat/NavConcept/NavConceptDigest.h"

#include "Platform/Core/Runtime/Exception.h"

#include <openssl/evp.h>

#include <string>

// Computed here through libcrypto until the system's digest library offers sha1String.
Ref<String> navConceptChecksum(const Data& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(data.bytes(), data.length(), digest, &length, EVP_sha1(), nullptr))
        throw InternalInconsistencyException("the SHA-1 digest is not available");
    constexpr char hexDigits[] = "0123456789abcdef";
    std::string hex;
    // The high half of a byte comes first: 0xA7 gives 10 and 7, so "a7", and small bytes keep
    // their leading zero.
    for (unsigned int index = 0; index < length; ++index)
        hex += {hexDigits[digest[index] >> 4], hexDigits[digest[index] & 15]};
    return String::withUTF8(hex);
}
