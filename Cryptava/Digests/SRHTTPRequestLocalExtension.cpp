/*
 * Digests a text with SHA-512.
 */
#include "Cryptava/Digests/SRHTTPRequestLocalExtension.h"

#include "Cryptava/Digests/Digest.h"

Ref<Data> sha512DataForString(const String& text)
{
    std::string bytes = text.utf8();
    // "abc", a zero and "def" make 7 bytes, of which 3 stay.
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    auto digest = sha512Digest(bytes);
    return Data::withBytes(digest.data(), digest.size());
}
