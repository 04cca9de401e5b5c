/*
 * Runs Base64 text through a strict and a lenient decoder and compares the bytes. A table gives
 * the strict decoder accepted and refused input, and a round trip through the encoder checks that
 * both decoders return the bytes that went in.
 */
#include "Platform/Core/Values/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::optional<std::string> strictly(std::u16string_view text)
{
    auto bytes = decodeBase64Strictly(text);
    // A refusal stays an empty optional, so it cannot be mistaken for empty text, which decodes to
    // an engaged "".
    return bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

} // namespace

TEST(Base64, StrictReadingAllowsOnlyWhitespaceBetweenAndFillAtTheEnd)
{
    struct Case {
        std::u16string text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {u"", ""},
        {u"QUJD", "ABC"},
        {u"QUI=", "AB"},
        {u"QUI", "AB"},               // the fill may be left out
        {u" QU\r\nJD\tRA== ", "ABCD"}, // whitespace anywhere
        {u"QQ==", "A"},
        {u"Q", std::nullopt},         // a dangling character
        {u"QU=I", std::nullopt},      // a character after the fill
        {u"QU$I", std::nullopt},      // a character outside the alphabet
        {u"QU\u00e4I", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(strictly(c.text), c.bytes);
    }
}

TEST(Base64, BothReadingsAgreeOnWellFormedText)
{
    // The explicit length of 14 keeps the leading zero byte, which would otherwise end the string.
    // Fourteen bytes encode to 20 characters, split into lines of 8, 8 and 4.
    const std::string bytes("\x00\x01\xfe\xff tessarine", 14);
    const std::string encoded = encodeBase64(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 8);
    EXPECT_EQ(encoded, "AAH+/yB0\nZXNzYXJp\nbmU=");
    const std::u16string text(encoded.begin(), encoded.end());
    EXPECT_EQ(strictly(text), bytes);
    const std::vector<uint8_t> lenient = decodeBase64Leniently(text);
    EXPECT_EQ(std::string(lenient.begin(), lenient.end()), bytes);
}
