/*
 * Converts text between UTF-16 in memory and the bytes of a named encoding, in both directions.
 * decodeText and encodeText pick a path by encoding: single-byte encodings go through 256-entry
 * tables shared by both directions, UTF-8 through appendUTF8 and encodeUTF8, and UTF-16 through
 * byte reordering plus a check for unpaired surrogates. These two give nothing at all when any
 * part of the input is invalid, whereas the Replacing functions run the same UTF-8 code with
 * U+FFFD put in for bad input and so do not fail that way. The String members at the end wrap the
 * results and turn an empty optional into a null Ref or false.
 */
#include "Platform/Core/Values/StringEncoding.h"

#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/Data.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;
// Marks a byte that a single-byte encoding leaves undefined (U+FFFF is never a mapped character).
constexpr char16_t Undefined = 0xFFFF;

using ByteTable = std::array<char16_t, 256>;

// Bytes 0x80-0xFF, indexed by byte - 0x80: 0x80 gives U+00C4 and 0xFF gives U+02C7. No entry is
// Undefined, so any byte sequence decodes.
constexpr std::array<char16_t, 128> MacOSRomanUpperHalf = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Bytes 0x80-0x9F; from 0xA0 on the code page equals ISO Latin-1.
constexpr std::array<char16_t, 32> WindowsCP1252Block80 = {
    0x20AC, Undefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, Undefined, 0x017D, Undefined,
    Undefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, Undefined, 0x017E, 0x0178,
};

// Bytes 0xA0-0xFF; below them the encoding equals ISO Latin-1.
constexpr std::array<char16_t, 96> ISOLatin2BlockA0 = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7, 0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Starts from the ISO Latin-1 identity, where the byte value is the code point, and overrides only
// the upper bytes that differ. Byte 0x80 thus becomes U+20AC for WindowsCP1252, stays U+0080 for
// ISOLatin2 and is Undefined for ASCII.
ByteTable makeByteTable(StringEncoding encoding)
{
    ByteTable table;
    for (unsigned byte = 0; byte < 256; ++byte) {
        char16_t character = static_cast<char16_t>(byte);
        // The lower half stays ASCII in every table; singleByteFor relies on this and doesn't
        // search it.
        if (byte >= 0x80) {
            switch (encoding) {
            case StringEncoding::ASCII:
                character = Undefined;
                break;
            case StringEncoding::MacOSRoman:
                character = MacOSRomanUpperHalf[byte - 0x80];
                break;
            case StringEncoding::WindowsCP1252:
                if (byte < 0xA0)
                    character = WindowsCP1252Block80[byte - 0x80];
                break;
            case StringEncoding::ISOLatin2:
                if (byte >= 0xA0)
                    character = ISOLatin2BlockA0[byte - 0xA0];
                break;
            default:
                break;
            }
        }
        table[byte] = character;
    }
    return table;
}

// The first call builds all five tables, whichever encoding is asked for; later calls only pick
// one. Initialization of function-local statics is thread-safe in C++, and the returned reference
// stays valid after the call, so callers can hold it through their loops.
const ByteTable& byteTable(StringEncoding encoding)
{
    static const ByteTable ascii = makeByteTable(StringEncoding::ASCII);
    static const ByteTable latin1 = makeByteTable(StringEncoding::ISOLatin1);
    static const ByteTable macOSRoman = makeByteTable(StringEncoding::MacOSRoman);
    static const ByteTable windowsCP1252 = makeByteTable(StringEncoding::WindowsCP1252);
    static const ByteTable latin2 = makeByteTable(StringEncoding::ISOLatin2);
    switch (encoding) {
    case StringEncoding::ASCII:
        return ascii;
    case StringEncoding::MacOSRoman:
        return macOSRoman;
    case StringEncoding::WindowsCP1252:
        return windowsCP1252;
    case StringEncoding::ISOLatin2:
        return latin2;
    // ISOLatin1 lands here, and so would an encoding that has no table. decodeText and encodeText
    // pass only the five single-byte encodings.
    default:
        return latin1;
    }
}

std::optional<std::u16string> decodeSingleByte(std::span<const uint8_t> bytes, StringEncoding encoding)
{
    const ByteTable& table = byteTable(encoding);
    std::u16string text(bytes.size(), u'\0');
    for (size_t index = 0; index < bytes.size(); ++index) {
        char16_t character = table[bytes[index]];
        // One undefined byte discards the whole text, for example 0x81 in WindowsCP1252 or
        // anything from 0x80 up in ASCII.
        if (character == Undefined)
            return std::nullopt;
        text[index] = character;
    }
    return text;
}

// Reverse lookup in the decoding table: ASCII maps to itself, and the upper 128 entries are
// scanned in order. No table holds a surrogate, so a character outside the basic plane fails at
// the first half of its pair.
std::optional<uint8_t> singleByteFor(char16_t character, const ByteTable& table)
{
    if (character < 0x80)
        return static_cast<uint8_t>(character);
    // U+FFFF in the text equals the marker, so without this test the scan would match an undefined
    // slot and return its byte, such as 0x80 for ASCII.
    if (character == Undefined)
        return std::nullopt;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        if (table[byte] == character)
            return static_cast<uint8_t>(byte);
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> encodeSingleByte(std::u16string_view text, StringEncoding encoding)
{
    const ByteTable& table = byteTable(encoding);
    std::vector<uint8_t> bytes(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        std::optional<uint8_t> byte = singleByteFor(text[index], table);
        if (!byte)
            return std::nullopt;
        bytes[index] = *byte;
    }
    return bytes;
}

// Expects a code point of at most U+10FFFF. Above U+FFFF it splits into a surrogate pair: U+1F600
// less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give
// 0xDC00 + 0x200 = 0xDE00.
void appendCodePoint(std::u16string& text, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        text.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

size_t asciiPrefixLength(std::string_view bytes)
{
    size_t index = 0;
    for (; index + 8 <= bytes.size(); index += 8) {
        uint64_t word;
        // memcpy because the text may start at any address, where a direct 64-bit read would need
        // alignment. The mask is the same in each byte, so the machine's byte order doesn't
        // matter.
        std::memcpy(&word, bytes.data() + index, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
    }
    // Handles the last bytes that don't fill a word, and finds the exact byte inside a word that
    // stopped the loop above. With 11 bytes and the first non-ASCII one at 9, the word loop stops
    // at 8 and this one at 9.
    while (index < bytes.size() && static_cast<uint8_t>(bytes[index]) < 0x80)
        ++index;
    return index;
}

// Appends the decoded bytes. An invalid sequence (the longest start of a valid one, or one bad
// byte) either becomes one U+FFFD or fails the decoding, leaving the text partly appended.
bool appendUTF8(std::u16string& text, std::string_view bytes, bool replaceInvalid)
{
    // The byte count is enough room: a sequence of one to three bytes gives one unit, a four-byte
    // one gives two, and an invalid one uses up at least one byte for its single U+FFFD.
    text.reserve(text.size() + bytes.size());
    size_t index = asciiPrefixLength(bytes);
    // Widened in place: appending the byte range would first copy it into a temporary text.
    const size_t start = text.size();
    text.resize(start + index);
    std::copy(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(index), text.begin() + static_cast<ptrdiff_t>(start));
    while (index < bytes.size()) {
        const uint8_t lead = static_cast<uint8_t>(bytes[index++]);
        if (lead < 0x80) {
            text.push_back(lead);
            continue;
        }
        char32_t codePoint = 0;
        int continuationCount = 0;
        // Range allowed for the next continuation byte. Some leads narrow it for the second byte
        // only, which is enough to rule out overlong forms, surrogates and values above U+10FFFF.
        uint8_t lowest = 0x80;
        uint8_t highest = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuationCount = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuationCount = 2;
            codePoint = lead & 0x0F;
            lowest = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            highest = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuationCount = 3;
            codePoint = lead & 0x07;
            lowest = lead == 0xF0 ? 0x90 : 0x80;
            highest = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        // A lead that matched no branch (0x80-0xC1 or 0xF5-0xFF) still has a count of 0 and is
        // invalid by itself.
        bool valid = continuationCount > 0;
        for (int count = 0; valid && count < continuationCount; ++count) {
            // Past the end, 0 stands in for the byte; it is below any lower bound, so a cut-off
            // sequence takes the same path as a bad byte.
            const uint8_t byte = index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0;
            // The offending byte is not consumed, so the outer loop reads it again as a lead. E2
            // 82 41 gives one U+FFFD and then "A", rather than losing the "A".
            if (byte < lowest || byte > highest) {
                valid = false;
                break;
            }
            // Each step adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (byte & 0x3F);
            ++index;
            lowest = 0x80;
            highest = 0xBF;
        }
        if (valid)
            appendCodePoint(text, codePoint);
        else if (replaceInvalid)
            text.push_back(ReplacementCharacter);
        else
            return false;
    }
    return true;
}

// An unpaired surrogate either becomes U+FFFD or fails the encoding.
template <class Bytes>
bool encodeUTF8(std::u16string_view text, bool replaceInvalid, Bytes& bytes)
{
    // Only a fresh buffer is sized: reserving an exact size on every append would copy a growing
    // buffer each time.
    if (bytes.empty())
        bytes.reserve(text.size());
    for (size_t index = 0; index < text.size(); ++index) {
        // A run of ASCII, most of most texts, goes in at once.
        size_t runEnd = index;
        while (runEnd < text.size() && text[runEnd] < 0x80)
            ++runEnd;
        if (runEnd > index) {
            const size_t start = bytes.size();
            bytes.resize(start + (runEnd - index));
            std::transform(text.begin() + index, text.begin() + runEnd, bytes.begin() + start,
                [](char16_t character) { return static_cast<typename Bytes::value_type>(character); });
            // One short of the run's end, since the loop's own increment moves on to the first
            // unit after it.
            index = runEnd - 1;
            continue;
        }
        char32_t codePoint = text[index];
        if (isHighSurrogate(codePoint) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
            // Reverses the split in appendCodePoint: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200
            // = U+1F600. The extra increment skips the low half, which would otherwise be taken
            // for an unpaired one.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[index + 1] - 0xDC00);
            ++index;
        } else if (isHighSurrogate(codePoint) || isLowSurrogate(codePoint)) {
            // Bytes already written stay in the buffer on failure; encodeText drops its buffer in
            // that case.
            if (!replaceInvalid)
                return false;
            codePoint = ReplacementCharacter;
        }
        auto push = [&bytes](char32_t byte) { bytes.push_back(static_cast<typename Bytes::value_type>(byte)); };
        // ASCII was taken by the run above, so two bytes is the shortest form here: U+00E9 gives
        // C3 A9. The branches write all but the last byte, which has the same shape in each.
        if (codePoint < 0x800) {
            push(0xC0 | (codePoint >> 6));
        } else if (codePoint < 0x10000) {
            push(0xE0 | (codePoint >> 12));
            push(0x80 | ((codePoint >> 6) & 0x3F));
        } else {
            push(0xF0 | (codePoint >> 18));
            push(0x80 | ((codePoint >> 12) & 0x3F));
            push(0x80 | ((codePoint >> 6) & 0x3F));
        }
        push(0x80 | (codePoint & 0x3F));
    }
    return true;
}

bool hasUnpairedSurrogate(std::u16string_view text)
{
    for (size_t index = 0; index < text.size(); ++index) {
        // The pair test comes first, so that the low half of a proper pair is skipped and not
        // reported.
        if (isHighSurrogate(text[index]) && index + 1 < text.size() && isLowSurrogate(text[index + 1]))
            ++index;
        else if (isHighSurrogate(text[index]) || isLowSurrogate(text[index]))
            return true;
    }
    return false;
}

std::optional<std::u16string> decodeUTF16(std::span<const uint8_t> bytes, bool bigEndian)
{
    // An odd byte count leaves half a unit and fails; no bytes at all give an empty text.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t index = 0; index < text.size(); ++index) {
        const uint8_t first = bytes[2 * index];
        const uint8_t second = bytes[2 * index + 1];
        // Bytes 20 AC read as U+20AC in big endian and U+AC20 in little endian.
        text[index] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    // Checked once the units are assembled, since pairing depends on their final values and
    // neighbours.
    if (hasUnpairedSurrogate(text))
        return std::nullopt;
    return text;
}

std::optional<std::vector<uint8_t>> encodeUTF16(std::u16string_view text, bool bigEndian, bool withByteOrderMark)
{
    if (hasUnpairedSurrogate(text))
        return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * text.size() + 2);
    auto append = [&](char16_t unit) {
        const auto high = static_cast<uint8_t>(unit >> 8);
        const auto low = static_cast<uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    };
    // The mark goes through the same append as the text, so its bytes show the order in use: FE FF
    // for big endian.
    if (withByteOrderMark)
        append(0xFEFF);
    for (char16_t unit : text)
        append(unit);
    return bytes;
}

} // namespace

std::optional<std::u16string> decodeText(std::span<const uint8_t> bytes, StringEncoding encoding)
{
    switch (encoding) {
    case StringEncoding::UTF8: {
        std::u16string text;
        if (!appendUTF8(text, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, false))
            return std::nullopt;
        return text;
    }
    case StringEncoding::UTF16:
        // The mark only selects the byte order and is cut off before decoding. The two encodings
        // with a fixed order below don't look for one, so there a leading mark stays in the text
        // as U+FEFF.
        if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
            return decodeUTF16(bytes.subspan(2), false);
        if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
            return decodeUTF16(bytes.subspan(2), true);
        return decodeUTF16(bytes, true);
    case StringEncoding::UTF16BigEndian:
        return decodeUTF16(bytes, true);
    case StringEncoding::UTF16LittleEndian:
        return decodeUTF16(bytes, false);
    case StringEncoding::ASCII:
    case StringEncoding::ISOLatin1:
    case StringEncoding::ISOLatin2:
    case StringEncoding::MacOSRoman:
    case StringEncoding::WindowsCP1252:
        return decodeSingleByte(bytes, encoding);
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> encodeText(std::u16string_view text, StringEncoding encoding)
{
    switch (encoding) {
    case StringEncoding::UTF8: {
        std::vector<uint8_t> bytes;
        if (!encodeUTF8(text, false, bytes))
            return std::nullopt;
        return bytes;
    }
    case StringEncoding::UTF16:
        // Writes the mark even for an empty text, which gives two bytes; decodeText recognizes it
        // and drops it again.
        return encodeUTF16(text, true, true);
    case StringEncoding::UTF16BigEndian:
        return encodeUTF16(text, true, false);
    case StringEncoding::UTF16LittleEndian:
        return encodeUTF16(text, false, false);
    case StringEncoding::ASCII:
    case StringEncoding::ISOLatin1:
    case StringEncoding::ISOLatin2:
    case StringEncoding::MacOSRoman:
    case StringEncoding::WindowsCP1252:
        return encodeSingleByte(text, encoding);
    }
    return std::nullopt;
}

std::u16string decodeUTF8Replacing(std::string_view utf8)
{
    // Most texts are ASCII: widened in one pass, without filling the text first.
    if (asciiPrefixLength(utf8) == utf8.size())
        return std::u16string(utf8.begin(), utf8.end());
    std::u16string text;
    // The result can be ignored: with replacement on, appendUTF8 has no path that returns false.
    appendUTF8(text, utf8, true);
    return text;
}

void appendUTF8Replacing(std::u16string& text, std::string_view utf8)
{
    appendUTF8(text, utf8, true);
}

std::string encodeUTF8Replacing(std::u16string_view text)
{
    std::string bytes;
    encodeUTF8(text, true, bytes);
    return bytes;
}

void encodeUTF8Replacing(std::u16string_view text, std::vector<uint8_t>& bytes) { encodeUTF8(text, true, bytes); }

// String's conversions to and from bytes.

Ref<String> String::withBytes(const void* bytes, size_t length, StringEncoding encoding)
{
    std::optional<std::u16string> text = decodeText({static_cast<const uint8_t*>(bytes), length}, encoding);
    if (!text)
        return nullptr;
    return make<String>(std::move(*text));
}

Ref<String> String::withData(const Data& data, StringEncoding encoding)
{
    return withBytes(data.bytes(), data.length(), encoding);
}

// Null either when the data can't be loaded or when its bytes are not valid in the encoding; the
// caller can't tell which.
Ref<String> String::withContentsOfFile(const String& path, StringEncoding encoding)
{
    Ref<Data> data = Data::withContentsOfFile(path);
    if (!data)
        return nullptr;
    return withData(*data, encoding);
}

Ref<Data> String::dataUsingEncoding(StringEncoding encoding) const
{
    std::optional<std::vector<uint8_t>> bytes = encodeText(characters_, encoding);
    if (!bytes)
        return nullptr;
    return Data::withBytes(std::move(*bytes));
}

// Does the full conversion and throws the bytes away, so it costs as much as encoding. A caller
// that needs the bytes anyway can test the result of dataUsingEncoding instead.
bool String::canBeConvertedToEncoding(StringEncoding encoding) const
{
    return encodeText(characters_, encoding).has_value();
}

bool String::writeToFile(const String& path, bool atomically, StringEncoding encoding) const
{
    Ref<Data> data = dataUsingEncoding(encoding);
    // A text that can't be encoded returns false before writeToFile is called, so no write is
    // attempted.
    return data && data->writeToFile(path, atomically);
}
