#include "Baserik/Mail/MailHeaderText.h"

#include "Baserik/Data/SRDataExtension.h"
#include "Baserik/Strings/URLExtension.h"
#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/StringEncoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// UTF-8 bytes per encoded word: their Base64 text (48 characters) and the 12 of "=?UTF-8?B?" and
// "?=" keep a header line that starts with one ("Subject: ") within the 76 characters allowed.
constexpr size_t EncodedWordBytes = 36;
// The longest header line that holds encoded words.
constexpr size_t MaximumLineLength = 76;

bool isASCII(std::u16string_view text)
{
    for (char16_t character : text) {
        if (character >= 0x80)
            return false;
    }
    return true;
}

// The characters an extended parameter value keeps as they are (attribute-char of RFC 2231).
bool isAttributeCharacter(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || std::string_view("!#$&+-.^_`|~").find(byte) != std::string_view::npos;
}

bool isUTF8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The encoded words of the text, each of at most EncodedWordBytes bytes cut between characters.
std::vector<std::string> encodedWords(std::u16string_view text)
{
    std::string bytes = encodeUTF8Replacing(text);
    std::vector<std::string> words;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = std::min(start + EncodedWordBytes, bytes.size());
        while (end < bytes.size() && end > start + 1 && isUTF8Continuation(bytes[end]))
            --end;
        auto piece = Data::withString(std::string_view(bytes).substr(start, end - start));
        words.push_back("=?UTF-8?B?" + base64EncodingWithLineLength(*piece, 0)->utf8() + "?=");
        start = end;
    }
    return words;
}

// The value's words: ASCII words as they are, each run of non-ASCII words (with the blanks inside
// it) as encoded words.
std::vector<std::string> headerWords(std::u16string_view text)
{
    std::vector<std::u16string_view> words;
    for (size_t start = 0;;) {
        size_t blank = text.find(u' ', start);
        words.push_back(text.substr(start, blank == std::u16string_view::npos ? std::u16string_view::npos : blank - start));
        if (blank == std::u16string_view::npos)
            break;
        start = blank + 1;
    }
    std::vector<std::string> result;
    for (size_t index = 0; index < words.size();) {
        if (isASCII(words[index])) {
            result.push_back(encodeUTF8Replacing(words[index++]));
            continue;
        }
        size_t last = index;
        while (last + 1 < words.size() && !isASCII(words[last + 1]))
            ++last;
        size_t runStart = words[index].data() - text.data();
        size_t runEnd = words[last].data() + words[last].size() - text.data();
        for (std::string& encoded : encodedWords(text.substr(runStart, runEnd - runStart)))
            result.push_back(std::move(encoded));
        index = last + 1;
    }
    return result;
}

} // namespace

bool containsLineBreak(const String& text)
{
    return text.characters().find_first_of(u"\r\n") != std::u16string::npos;
}

Ref<String> encodedHeaderValue(const String& value, size_t nameLength)
{
    if (isASCII(value.characters()))
        return Ref<String>(as<String>(value.copy()));
    std::string folded;
    size_t lineLength = nameLength;
    for (const std::string& word : headerWords(value.characters())) {
        bool first = folded.empty();
        if (!first && lineLength + 1 + word.size() > MaximumLineLength) {
            folded += "\n ";
            lineLength = 1;
        } else if (!first) {
            folded += ' ';
            ++lineLength;
        }
        folded += word;
        lineLength += word.size();
    }
    return String::withUTF8(folded);
}

Ref<String> mimeParameterText(const char* name, const String& value)
{
    if (isASCII(value.characters())) {
        std::u16string quoted;
        for (char16_t character : value.characters()) {
            if (character == u'"' || character == u'\\')
                quoted += u'\\';
            quoted += character;
        }
        return String::format("%s=\"%@\"", name, String::withCharacters(quoted));
    }
    return String::format("%s*=UTF-8''%@", name, percentEncodedString(value, &isAttributeCharacter, false));
}
