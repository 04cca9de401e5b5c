#include "Baserik/Strings/URLExtension.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <string_view>

namespace {

// Characters legal in a URL stay as they are: ASCII letters and digits, the unreserved marks
// "-._~", the reserved delimiters ":/?#[]@!$&'()*+,;=" and "%", so that escapes already in the
// text survive.
bool isLegalInURL(char character)
{
    constexpr std::string_view marks = "-._~:/?#[]@!$&'()*+,;=%";
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
        || (character >= '0' && character <= '9') || marks.find(character) != std::string_view::npos;
}

// What a form-encoded query value keeps as it is: none of these ends the value or adds a parameter.
bool keepsInQueryValue(char character)
{
    constexpr std::string_view marks = "*-._~";
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
        || (character >= '0' && character <= '9') || marks.find(character) != std::string_view::npos;
}

// Blanks as "+", the characters the predicate keeps as they are, the others percent-escaped.
Ref<String> percentEncoded(const String& text, bool (*keeps)(char))
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char byte : encodeUTF8Replacing(text.characters())) {
        if (byte == ' ') {
            encoded += '+';
        } else if (keeps(byte)) {
            encoded += byte;
        } else {
            auto value = static_cast<unsigned char>(byte);
            encoded += {'%', hexDigits[value >> 4], hexDigits[value & 15]};
        }
    }
    return String::withUTF8(encoded);
}

} // namespace

Ref<String> urlEncodedString(const String& self) { return percentEncoded(self, &isLegalInURL); }

Ref<String> urlEncodedQueryValue(const String& self) { return percentEncoded(self, &keepsInQueryValue); }

DEFINE_CATEGORY(String, URLExtension, c.keyAccessor("urlEncodedString", &urlEncodedString););
