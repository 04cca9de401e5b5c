/*
 * Decodes and encodes Base64 by way of 24-bit groups, each holding four six-bit digits or three
 * bytes. Both decoders run through readBase64, where the reading mode decides whether unexpected
 * input ends in failure or is passed over. The encoder works in the other direction and adds fill
 * and line breaks.
 */
#include "Platform/Core/Values/Base64.h"

#include "Platform/Core/Values/CharacterClasses.h"

#include <algorithm>

namespace {

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64DigitValue(char32_t character)
{
    if (character >= U'A' && character <= U'Z')
        return int(character - U'A');
    if (character >= U'a' && character <= U'z')
        return int(character - U'a' + 26);
    if (isASCIIDigit(character))
        return int(character - U'0' + 52);
    if (character == U'+')
        return 62;
    if (character == U'/')
        return 63;
    return -1;
}

enum class Base64Reading { Strict, Lenient };

// One reader for both readings; they differ only in what they do with foreign characters, "="
// and an unfinished last group.
template <class Characters>
std::optional<std::vector<uint8_t>> readBase64(const Characters& characters, Base64Reading reading)
{
    const bool strict = reading == Base64Reading::Strict;
    std::vector<uint8_t> bytes;
    // Three bytes for each full group of four, plus two for an unfinished one: 7 characters
    // reserve 5 bytes.
    bytes.reserve(characters.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int pending = 0;
    bool filled = false;
    for (auto unit : characters) {
        const auto character = static_cast<char32_t>(unit);
        if (character == U'=') {
            filled = true;
            if (!strict)
                break;
            continue;
        }
        const int value = base64DigitValue(character);
        if (value < 0) {
            if (strict && !isASCIIWhitespace(character))
                return std::nullopt;
            continue;
        }
        // Reached only in the strict reading, since the lenient one leaves the loop at the first
        // "=".
        if (filled)
            return std::nullopt;
        group = (group << 6) | uint32_t(value);
        if (++pending == 4) {
            bytes.push_back(uint8_t(group >> 16));
            bytes.push_back(uint8_t(group >> 8));
            bytes.push_back(uint8_t(group));
            group = 0;
            pending = 0;
        }
    }
    // One leftover character carries six bits, too few for a byte.
    if (strict && pending == 1)
        return std::nullopt;
    if (pending > 0 && (strict || filled)) {
        // A lone character before "=" still gives its six bits as one byte in the lenient reading.
        const uint32_t bits = group << (6 * (4 - pending));
        // The shift lines an unfinished group up as if it were whole. "TQ" holds 19 and 16, so the
        // group is 1232; shifted by 12 bits it is 0x4D0000, whose top byte 0x4D is the result.
        bytes.push_back(uint8_t(bits >> 16));
        if (pending == 3)
            bytes.push_back(uint8_t(bits >> 8));
    }
    return bytes;
}

} // namespace

std::optional<std::vector<uint8_t>> decodeBase64Strictly(std::u16string_view text)
{
    return readBase64(text, Base64Reading::Strict);
}

std::vector<uint8_t> decodeBase64Leniently(std::u16string_view text)
{
    // The lenient reading has no path that returns nothing, so the result can be dereferenced
    // without a test.
    return *readBase64(text, Base64Reading::Lenient);
}

std::vector<uint8_t> decodeBase64Leniently(std::span<const uint8_t> text)
{
    return *readBase64(text, Base64Reading::Lenient);
}

std::string encodeBase64(std::span<const uint8_t> bytes, size_t lineLength)
{
    const size_t length = bytes.size();
    std::string text;
    text.reserve((length + 2) / 3 * 4 + (lineLength ? length / lineLength + 2 : 0));
    size_t lineCharacters = 0;
    for (size_t index = 0; index < length; index += 3) {
        const size_t groupLength = std::min<size_t>(3, length - index);
        // Missing bytes count as zero bits. The single byte 0x4D makes 0x4D0000, whose first two
        // digits are 19 and 16, written as "TQ" and filled up to "TQ==".
        uint32_t group = uint32_t(bytes[index]) << 16;
        if (groupLength > 1)
            group |= uint32_t(bytes[index + 1]) << 8;
        if (groupLength > 2)
            group |= bytes[index + 2];
        text += Base64Alphabet[(group >> 18) & 63];
        text += Base64Alphabet[(group >> 12) & 63];
        text += groupLength > 1 ? Base64Alphabet[(group >> 6) & 63] : '=';
        text += groupLength > 2 ? Base64Alphabet[group & 63] : '=';
        lineCharacters += 4;
        // Lines break between whole groups, so a lineLength of 10 breaks after 12 characters. A
        // last group that reaches the limit is followed by a break too.
        if (lineLength > 0 && lineCharacters >= lineLength) {
            text += '\n';
            lineCharacters = 0;
        }
    }
    return text;
}
