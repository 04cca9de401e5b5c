/*
 * Makes random hex texts and creates and checks password digests. passwordDigest draws a new salt
 * and writes marker, cost, salt and digest into one text; passwordMatches cuts that text apart
 * again and repeats the computation with the stored cost and salt. Both sides must therefore agree
 * on the marker, the separators and the form of the salt.
 */
#include "Webbara/Sessions/WebbaraSecrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::string_view digestMarker = "pbkdf2-sha256$";
constexpr size_t digestLength = 32;
// Stored costs outside this range are refused rather than computed.
constexpr unsigned minimumIterations = 1000;
constexpr unsigned maximumIterations = 10000000;

std::string hexOfBytes(const unsigned char* bytes, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t index = 0; index < count; ++index) {
        text.push_back(digits[bytes[index] >> 4]);
        text.push_back(digits[bytes[index] & 0xf]);
    }
    return text;
}

// getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop goes
// on until the buffer is full. Other errors throw, so a partly filled buffer is not used.
void fillRandom(unsigned char* bytes, size_t count)
{
    size_t filled = 0;
    while (filled < count) {
        ssize_t read = getrandom(bytes + filled, count - filled, 0);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw std::runtime_error("no random bytes available");
        filled += static_cast<size_t>(read);
    }
}

std::string pbkdf2Hex(std::string_view password, std::string_view salt, unsigned iterations)
{
    unsigned char digest[digestLength];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
            static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(), sizeof digest, digest)
        != 1)
        throw std::runtime_error("the password digest could not be computed");
    return hexOfBytes(digest, sizeof digest);
}

} // namespace

std::string randomHex(size_t bytes)
{
    std::vector<unsigned char> random(bytes);
    fillRandom(random.data(), random.size());
    return hexOfBytes(random.data(), random.size());
}

bool constantTimeEquals(std::string_view left, std::string_view right)
{
    if (left.size() != right.size())
        return false;
    return left.empty() || CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

bool isPasswordDigest(std::string_view stored) { return stored.starts_with(digestMarker); }

std::string passwordDigest(std::string_view password, unsigned iterations)
{
    // The 16 bytes become 32 hex characters, and those characters, not the bytes behind them, are
    // the salt of the computation. A cost outside the accepted range would give a digest that
    // passwordMatches refuses.
    auto salt = randomHex(16);
    return std::string(digestMarker) + std::to_string(iterations) + "$" + salt + "$" + pbkdf2Hex(password, salt, iterations);
}

bool passwordMatches(std::string_view password, std::string_view stored)
{
    if (!isPasswordDigest(stored))
        return constantTimeEquals(password, stored);
    auto rest = stored.substr(digestMarker.size());
    size_t first = rest.find('$');
    // For "210000$", a salt of 32 characters, "$" and the digest, first is 6 and second is 39. A
    // missing separator ends as npos and matches nothing.
    size_t second = first == std::string_view::npos ? first : rest.find('$', first + 1);
    if (second == std::string_view::npos)
        return false;
    unsigned iterations = 0;
    auto cost = rest.substr(0, first);
    auto [end, error] = std::from_chars(cost.data(), cost.data() + cost.size(), iterations);
    // The whole field must be a number: "1000x" stops before its end and is refused, as is an
    // empty cost.
    if (error != std::errc() || end != cost.data() + cost.size() || iterations < minimumIterations || iterations > maximumIterations)
        return false;
    return constantTimeEquals(pbkdf2Hex(password, rest.substr(first + 1, second - first - 1), iterations), rest.substr(second + 1));
}
