/*
 * Turns bytes of uncertain encoding into text and passes text back out as UTF-8. The readers
 * differ mainly in the list of encodings they hand to one shared helper, which takes the first
 * that decodes, so the order of a list decides the result for bytes that fit several. Some readers
 * look for a byte-order mark first and choose the list by it. The hexadecimal reader works apart
 * from this, on pairs of digits.
 */
#include "Baserik/Strings/CompatibilityExtension.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Values/CharacterClasses.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace {

constexpr uint8_t utf8Mark[] = {0xEF, 0xBB, 0xBF};

// Accepts the mark in either byte order: FF FE is little-endian, FE FF big-endian.
bool startsWithUTF16Mark(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
}

bool startsWithUTF8Mark(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 3 && std::equal(std::begin(utf8Mark), std::end(utf8Mark), bytes.begin());
}

// The text in the first encoding that can decode the bytes; a UTF-8 byte-order mark is not part
// of the text.
Ref<String> decodeWithFirstFitting(std::span<const uint8_t> bytes, std::initializer_list<StringEncoding> encodings)
{
    for (StringEncoding encoding : encodings) {
        // Each try starts from the full bytes, so a mark cut off for UTF-8 is back in place when a
        // later encoding gets its turn.
        std::span<const uint8_t> text = bytes;
        if (encoding == StringEncoding::UTF8 && startsWithUTF8Mark(bytes))
            text = bytes.subspan(3);
        if (auto characters = decodeText(text, encoding))
            return String::withCharacters(std::move(*characters));
    }
    return nullptr;
}

} // namespace

Ref<String> stringWithCONTENTSOfFile(const String& path)
{
    Ref<Data> contents = Data::withContentsOfFile(path);
    if (!contents)
        return nullptr;
    std::span<const uint8_t> bytes = contents->span();
    StringEncoding guess = DefaultCStringEncoding;
    if (startsWithUTF16Mark(bytes))
        guess = StringEncoding::UTF16;
    else if (startsWithUTF8Mark(bytes))
        guess = StringEncoding::UTF8;
    // The guess is only the first try: a file whose mark promises UTF-16 but which does not decode
    // as such goes on to Mac OS Roman.
    Ref<String> text = decodeWithFirstFitting(bytes, {guess, StringEncoding::MacOSRoman, StringEncoding::ISOLatin1});
    if (!text)
        SRLog("Contents of file '%@' is not string data", &path);
    return text;
}

Ref<String> c_stringWithContentsOfFile(const String& path)
{
    Ref<Data> contents = Data::withContentsOfFile(path);
    if (!contents)
        return nullptr;
    return decodeWithFirstFitting(contents->span(),
        {StringEncoding::UTF8, StringEncoding::UTF16, StringEncoding::MacOSRoman, StringEncoding::ASCII});
}

Ref<String> stringWithResourceTextFile(const String& path)
{
    Ref<Data> contents = Data::withContentsOfFile(path);
    if (!contents)
        return nullptr;
    std::span<const uint8_t> bytes = contents->span();
    // Once this mark is seen UTF-16 is the only encoding tried, so a failed decoding gives nil and
    // not Mac OS Roman text.
    if (startsWithUTF16Mark(bytes))
        return decodeWithFirstFitting(bytes, {StringEncoding::UTF16});
    if (Ref<String> text = decodeWithFirstFitting(bytes, {StringEncoding::UTF8}))
        return text;
    SRLog("The resource text '%@' is no UTF-8; it is read as Mac OS Roman", &path);
    return decodeWithFirstFitting(bytes, {StringEncoding::MacOSRoman});
}

Ref<String> stringWithData(const Data& data)
{
    SRLog("stringWithData: %@", hexRepresentation(*data.subdataWithRange(Range {0, std::min<size_t>(data.length(), 50)})));
    std::span<const uint8_t> bytes = data.span();
    Ref<String> text;
    if (startsWithUTF16Mark(bytes) || startsWithUTF8Mark(bytes)) {
        SRLog("Trying with BOM determined enc ...");
        bool utf16 = startsWithUTF16Mark(bytes);
        SRLog(utf16 ? "2 Byte UTF16 BOM detected" : "3 Byte UTF8 BOM detected");
        text = decodeWithFirstFitting(bytes, {utf16 ? StringEncoding::UTF16 : StringEncoding::UTF8});
    }
    // Also reached when a mark was found but its encoding could not decode the data, so a
    // misleading mark does not end the search.
    if (!text)
        text = decodeWithFirstFitting(bytes, {StringEncoding::UTF8, StringEncoding::MacOSRoman, StringEncoding::ISOLatin1});
    if (text)
        SRLog("Decoded substring: %@", text->substringToIndex(std::min<size_t>(text->length(), 50)));
    return text;
}

Ref<Data> dataFromHexString(const String& text)
{
    Ref<String> lowercase = text.lowercaseString();
    const std::u16string& hex = lowercase->characters();
    std::vector<uint8_t> bytes;
    size_t position = 0;
    // Two characters must be left, so a single last digit gives no byte: "abc" gives AB.
    while (position + 2 <= hex.size()) {
        // Moves on by one character, not two, so that a separator does not shift the pairing: in
        // "f0-a1" the dash is passed and a1 is read whole.
        if (hexDigitValue(hex[position]) < 0) {
            ++position;
            continue;
        }
        int byte = hexDigitValue(hex[position]);
        if (int low = hexDigitValue(hex[position + 1]); low >= 0)
            byte = byte * 16 + low;
        bytes.push_back(static_cast<uint8_t>(byte));
        // Both characters are used up even when the second is no digit: "3g41" gives 03 and 41.
        position += 2;
    }
    return Data::withBytes(std::move(bytes));
}

Ref<String> stringWithCSTRING(const char* utf8)
{
    if (!utf8)
        return nullptr;
    return String::withUTF8(utf8);
}

std::string cSTRING(const String& self)
{
    return self.utf8();
}

std::string c_cString(const String& self)
{
    return self.utf8();
}

bool writeToFILE(const String& self, const String& path, bool atomically)
{
    return self.writeToFile(path, atomically, StringEncoding::UTF8);
}

bool c_writeToFile(const String& self, const String& path)
{
    return writeToFILE(self, path, true);
}
