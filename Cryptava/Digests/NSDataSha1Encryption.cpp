/*
 * Computes a SHA-1 digest and spells it in hexadecimal.
 */
#include "Cryptava/Digests/NSDataSha1Encryption.h"

#include "Cryptava/Digests/Digest.h"

Ref<String> sha1String(const Data& self)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : sha1Digest(self.view())) {
        // High half first: 0xa9 gives "a", then "9".
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 0x0f];
    }
    return String::withUTF8(text);
}
