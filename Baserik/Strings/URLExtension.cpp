#include "Baserik/Strings/URLExtension.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <string_view>

namespace {

bool isASCIILetterOrDigit(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9');
}

// Characters legal in a URL stay as they are: ASCII letters and digits, the unreserved marks
// "-._~", the reserved delimiters ":/?#[]@!$&'()*+,;=" and "%", so that escapes already in the
// text survive.
bool isLegalInURL(char character)
{
    constexpr std::string_view marks = "-._~:/?#[]@!$&'()*+,;=%";
    return isASCIILetterOrDigit(character) || marks.find(character) != std::string_view::npos;
}

// What a form-encoded query value keeps as it is: none of these ends the value or adds a parameter.
bool keepsInQueryValue(char character)
{
    return isASCIILetterOrDigit(character) || std::string_view("*-._~").find(character) != std::string_view::npos;
}

} // namespace

Ref<String> percentEncodedString(const String& self, bool (*keeps)(char byte), bool blankAsPlus)
{
    constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char byte : encodeUTF8Replacing(self.characters())) {
        if (byte == ' ' && blankAsPlus) {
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

Ref<String> urlEncodedString(const String& self) { return percentEncodedString(self, &isLegalInURL, true); }

Ref<String> urlEncodedQueryValue(const String& self) { return percentEncodedString(self, &keepsInQueryValue, true); }

DEFINE_CATEGORY(String, URLExtension, c.keyAccessor("urlEncodedString", &urlEncodedString););
