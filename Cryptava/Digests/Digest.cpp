/*
 * Both digests run through one template, which makes a single libcrypto call and throws on
 * failure.
 */
#include "Cryptava/Digests/Digest.h"

#include "Platform/Core/Runtime/Exception.h"

#include <openssl/evp.h>

namespace {

template <size_t Size>
std::array<uint8_t, Size> digestWith(const EVP_MD* algorithm, std::string_view bytes)
{
    std::array<uint8_t, Size> digest {};
    unsigned length = 0;
    // Size has to match the algorithm, 20 for SHA-1 and 64 for SHA-512, because libcrypto writes
    // the full digest into the array.
    if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, algorithm, nullptr) || length != Size)
        throw InternalInconsistencyException("libcrypto could not compute a digest of " + std::to_string(bytes.size()) + " bytes");
    return digest;
}

} // namespace

std::array<uint8_t, 20> sha1Digest(std::string_view bytes) { return digestWith<20>(EVP_sha1(), bytes); }

std::array<uint8_t, 64> sha512Digest(std::string_view bytes) { return digestWith<64>(EVP_sha512(), bytes); }
