/*
 * Converts byte data to and from Base64, quoted-printable and hexadecimal text, and searches and
 * cuts it by byte offset. The Base64 functions wrap the platform's encoder and lenient decoder,
 * while the quoted-printable and hexadecimal ones work byte by byte here. Searches for strings and
 * for other data end in rangeOfCString; it and the ranged rangeOfChar first limit their range with
 * clampedBounds. The category makes the keys description and xmlRepresentation answer through
 * functions defined further down.
 */
#include "Baserik/Data/SRDataExtension.h"

#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Base64.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// The cast names the exact signature, which taking the address needs as soon as other overloads of
// xmlRepresentation are visible.
DEFINE_CATEGORY(Data, SRDataExtension,
    c.keyAccessor("description", &dataDescription);
    c.keyAccessor("xmlRepresentation", static_cast<Ref<String> (*)(const Data&)>(&xmlRepresentation)););

namespace {

constexpr char upperHexDigits[] = "0123456789ABCDEF";

bool isReadableByte(uint8_t byte)
{
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
        return true;
    // The angle brackets are not in this set, so a "<" in the output of stringRepresentation
    // always starts an escape.
    return std::string_view("+*/-#.;:,= \"'").find(char(byte)) != std::string_view::npos;
}

uint8_t asciiLower(uint8_t byte)
{
    return byte >= 'A' && byte <= 'Z' ? uint8_t(byte + ('a' - 'A')) : byte;
}

// The part of the range that lies inside the data; empty when it starts beyond the end.
std::pair<size_t, size_t> clampedBounds(const Data& data, Range range)
{
    size_t begin = std::min(range.location, data.length());
    // Limiting the length to what is left after begin avoids the sum of location and length, which
    // could overflow. For 10 bytes, {8, 5} gives 8 and 10, and {12, 3} gives 10 and 10.
    size_t end = begin + std::min(range.length, data.length() - begin);
    return {begin, end};
}

} // namespace

Ref<Data> dataWithBase64EncodedString(const String* text)
{
    if (!text)
        return nullptr;
    return make<Data>(decodeBase64Leniently(text->characters()));
}

Ref<String> base64EncodingWithLineLength(const Data& self, size_t lineLength)
{
    return String::withUTF8(encodeBase64(self.span(), lineLength));
}

Ref<Data> encodedBase64Data(const Data& self)
{
    return Data::withString(encodeBase64(self.span(), 0));
}

Ref<Data> decodedBase64Data(const Data& self)
{
    return make<Data>(decodeBase64Leniently(self.span()));
}

Ref<Data> decodeQuotedPrintable(const Data& data, bool inHeader)
{
    const uint8_t* bytes = data.bytes();
    size_t length = data.length();
    std::vector<uint8_t> decoded;
    decoded.reserve(length);
    for (size_t index = 0; index < length; ++index) {
        uint8_t byte = bytes[index];
        if (byte == '_' && inHeader) {
            decoded.push_back(' ');
            continue;
        }
        if (byte != '=') {
            decoded.push_back(byte);
            continue;
        }
        // Index is moved to the last byte consumed, here and below, because the loop's own
        // increment steps past it.
        if (index + 1 < length && bytes[index + 1] == '\n') {
            index += 1;
            continue;
        }
        if (index + 2 < length && bytes[index + 1] == '\r' && bytes[index + 2] == '\n') {
            index += 2;
            continue;
        }
        // Fewer than two bytes follow, so the "=" is kept and the next round handles what remains.
        // The test must precede the digit reads below, and it follows the line break tests because
        // "=" and "\n" at the very end need only one byte.
        if (index + 2 >= length) {
            decoded.push_back(byte);
            continue;
        }
        int high = hexDigitValue(bytes[index + 1]);
        int low = hexDigitValue(bytes[index + 2]);
        if (high < 0 || low < 0) {
            // Not an escape: keep all three bytes verbatim rather than guess at what was meant.
            decoded.insert(decoded.end(), bytes + index, bytes + index + 3);
        } else {
            // For "=3D" the digits 3 and 13 combine to 0x3D, the "=" itself.
            decoded.push_back(uint8_t(high << 4 | low));
        }
        index += 2;
    }
    return make<Data>(std::move(decoded));
}

Ref<Data> decodedQuotedPrintableData(const Data& self)
{
    return decodeQuotedPrintable(self, false);
}

Ref<String> hexRepresentation(const Data& self)
{
    std::string text;
    text.reserve(self.length() * 2);
    for (uint8_t byte : self.span()) {
        text += upperHexDigits[byte >> 4];
        text += upperHexDigits[byte & 15];
    }
    return String::withUTF8(text);
}

Ref<Data> dataWithHexRepresentation(const String& text)
{
    // Upper case lets one prefix test cover both letter cases. Plain digits are then wrapped in
    // the literal form, so the digits start at position 2 either way.
    std::u16string literal = text.uppercaseString()->characters();
    if (!literal.starts_with(u"X'"))
        literal = u"X'" + literal + u"'";
    // The 3 stands for X and the two quotes: "0aff" becomes X'0AFF' with 7 characters, which gives
    // 2 bytes.
    size_t count = (literal.size() - 3) / 2;
    std::vector<uint8_t> bytes(count);
    for (size_t index = 0; index < count; ++index) {
        int high = hexDigitValue(literal[2 + 2 * index]);
        int low = hexDigitValue(literal[3 + 2 * index]);
        if (high < 0 || low < 0)
            return nullptr;
        bytes[index] = uint8_t(high << 4 | low);
    }
    return make<Data>(std::move(bytes));
}

Ref<String> xmlRepresentation(const Data& self)
{
    return hexRepresentation(self);
}

Ref<String> stringRepresentation(const Data& self)
{
    std::string text;
    text.reserve(self.length());
    for (uint8_t byte : self.span()) {
        if (isReadableByte(byte)) {
            text += char(byte);
            continue;
        }
        text += '<';
        text += upperHexDigits[byte >> 4];
        text += upperHexDigits[byte & 15];
        text += '>';
    }
    // Escapes and readable bytes are all ASCII, so the text is valid UTF-8 whatever the data
    // holds.
    return String::withUTF8(text);
}

Ref<String> dataDescription(const Data& self)
{
    return String::format("<data of length %d>", self.length());
}

bool hasPrefix(const Data& self, const Data& prefix)
{
    // The strict comparison also keeps std::equal within the data; equal data is no prefix of
    // itself.
    return prefix.length() < self.length() && std::equal(prefix.span().begin(), prefix.span().end(), self.bytes());
}

Ref<Data> subdataFromIndex(const Data& self, size_t index)
{
    // An index equal to the length passes and gives empty data.
    if (index > self.length())
        return nullptr;
    return self.subdataWithRange({index, self.length() - index});
}

Ref<Data> subdataToIndex(const Data& self, size_t index)
{
    return self.subdataWithRange({0, std::min(index, self.length())});
}

Range rangeOfChar(const Data& self, char character)
{
    return rangeOfChar(self, character, 0, {0, self.length()});
}

Range rangeOfChar(const Data& self, char character, unsigned /*options*/, Range range)
{
    auto [begin, end] = clampedBounds(self, range);
    const uint8_t* found = std::find(self.bytes() + begin, self.bytes() + end, uint8_t(character));
    if (found == self.bytes() + end)
        return notFoundRange();
    // The offset counts from the start of the data, not of the range, so it can be used for
    // cutting directly.
    return {size_t(found - self.bytes()), 1};
}

Range rangeOfCString(const Data& self, std::string_view cString, unsigned options, Range range)
{
    auto [begin, end] = clampedBounds(self, range);
    // std::search would report an empty text as found at begin, so this case is answered
    // beforehand.
    if (cString.empty())
        return notFoundRange();
    bool ignoreCase = options & CaseInsensitiveSearch;
    auto equal = [ignoreCase](uint8_t left, char right) {
        // Only A to Z are folded; the bytes of multi-byte UTF-8 characters must match exactly.
        return ignoreCase ? asciiLower(left) == asciiLower(uint8_t(right)) : left == uint8_t(right);
    };
    const uint8_t* found = std::search(self.bytes() + begin, self.bytes() + end, cString.begin(), cString.end(), equal);
    if (found == self.bytes() + end)
        return notFoundRange();
    return {size_t(found - self.bytes()), cString.size()};
}

Range rangeOfString(const Data& self, const String& string, StringEncoding encoding)
{
    return rangeOfString(self, string, encoding, {0, self.length()});
}

Range rangeOfString(const Data& self, const String& string, StringEncoding /*encoding*/, Range range)
{
    // Options of 0 make the search case-sensitive. The range counts bytes, not characters of the
    // string.
    return rangeOfCString(self, string.utf8(), 0, range);
}

Range rangeOfData(const Data& self, const Data& other)
{
    return rangeOfCString(self, other.view(), 0, {0, self.length()});
}

long indexOfLastOccuranceOfCharacter(const Data& self, char character)
{
    auto bytes = self.span();
    auto found = std::find(bytes.rbegin(), bytes.rend(), uint8_t(character));
    if (found == bytes.rend())
        return -1;
    // The distance to rend counts the bytes up to and including the match: for the last "a" in
    // "abca" it is 4, so the index is 3.
    return long(bytes.rend() - found) - 1;
}
