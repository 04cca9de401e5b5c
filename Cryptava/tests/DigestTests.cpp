/*
 * Checks both digest functions against known message and digest pairs, then the points where they
 * differ. sha1String takes raw data and covers zero bytes, while sha512DataForString takes a text,
 * converts it to UTF-8 and stops at the first zero. SHA-512 results are raw bytes and pass through
 * lowercaseHex before they are compared.
 */
#include "Baserik/Data/SRDataExtension.h"
#include "Cryptava/Digests/NSDataSha1Encryption.h"
#include "Cryptava/Digests/SRHTTPRequestLocalExtension.h"
#include "Cryptava/Framework/Cryptava.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The test vectors of the published standard (FIPS 180): the empty message, "abc", the
// two-block messages and one million times "a".
const std::string millionAs(1000000, 'a');

// digest is in lower-case hexadecimal, two digits per byte: 40 for SHA-1 and 128 for SHA-512.
struct VectorCase {
    std::string message;
    const char* digest;
};

// Brings the digits to lower case, since the expected digests are compared letter for letter.
Ref<String> lowercaseHex(const Data& data) { return hexRepresentation(data)->lowercaseString(); }

} // namespace

TEST(Digests, SHA1MatchesThePublishedVectors)
{
    const VectorCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {millionAs, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // A failure shows at most 20 characters of the message, which keeps the million-letter one out
    // of the output.
    for (const auto& [message, digest] : cases)
        EXPECT_EQ(sha1String(*Data::withString(message))->utf8(), digest) << message.substr(0, 20);
}

TEST(Digests, SHA1CoversEveryByteIncludingZeros)
{
    // The explicit length keeps the zero and the "b"; without it the string would end after "a"
    // and both digests would be equal.
    const std::string withZero("a\0b", 3);
    EXPECT_NE(sha1String(*Data::withString(withZero))->utf8(), sha1String(*Data::withString("a"))->utf8());
}

TEST(Digests, SHA512MatchesThePublishedVectors)
{
    const VectorCase cases[] = {
        {"", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
            "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {millionAs, "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    for (const auto& [message, digest] : cases) {
        auto data = sha512DataForString(*String::withUTF8(message));
        EXPECT_EQ(data->length(), 64u);
        EXPECT_EQ(lowercaseHex(*data)->utf8(), digest) << message.substr(0, 20);
    }
}

TEST(Digests, SHA512OfATextStopsAtItsFirstZeroCharacter)
{
    // The length of 7 counts the zero as well, so "def" really is part of the text that must be
    // cut to "abc".
    auto withZero = String::withCharacters(std::u16string(u"abc\0def", 7));
    EXPECT_TRUE(sha512DataForString(*withZero)->isEqualToData(*sha512DataForString(*"abc"_s)));
}

TEST(Digests, SHA512OfANonASCIITextDigestsItsUTF8Bytes)
{
    // "ß" is C3 9F in UTF-8; the digest of those two bytes.
    EXPECT_EQ(lowercaseHex(*sha512DataForString(*String::withCharacters(u"\u00DF")))->utf8(),
        "61694470218f2b092672f8fce2900386807d6085bb1b80881caa01a2353d074fbbfdf6ff9cc9b011fbae12a92552e2ba2fc88a0612811261ced83e9ffe1fe2c7");
}

TEST(Digests, LoadingTheLibraryHasNoEffect)
{
    Cryptava::load();
    // The lookup by name shows that the class is registered in the running program.
    EXPECT_TRUE(Class::named("Cryptava"));
}
