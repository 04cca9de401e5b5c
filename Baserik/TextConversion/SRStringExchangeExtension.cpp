/*
 * Builds CSV cells and vCard text from the UTF-8 bytes of a string. Comparing single bytes works
 * because the characters looked for are ASCII, which never occur inside a multi-byte sequence. For
 * a vCard, values are escaped first and the assembled text folded last; escaping after folding
 * would turn the fold's line breaks into "\n" texts.
 */
#include "Baserik/TextConversion/SRStringExchangeExtension.h"

#include <regex>

namespace {

bool isPlainNumber(const std::string& text)
{
    // Compiled once, on the first call. The whole text has to match: "-12,5" is a number,
    // "-12,5+A1" is not.
    static const std::regex number(R"([+-]?[0-9]+([.,][0-9]+)?)");
    return std::regex_match(text, number);
}

} // namespace

Ref<String> csvCellText(const String& self)
{
    std::string text = self.utf8();
    // Done before quoting, so the apostrophe ends up inside the quotes: =A1;B1 becomes "'=A1;B1".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos && !isPlainNumber(text))
        text.insert(text.begin(), '\'');
    if (text.find_first_of(",;\t\"\r\n") == std::string::npos)
        return String::withUTF8(text);
    std::string quoted = "\"";
    for (char character : text) {
        if (character == '"')
            quoted += '"';
        quoted += character;
    }
    return String::withUTF8(quoted + '"');
}

Ref<String> vCardValueText(const String& self)
{
    std::string text = self.utf8();
    std::string escaped;
    for (size_t at = 0; at < text.size(); ++at) {
        char character = text[at];
        if (character == '\r' || character == '\n') {
            escaped += "\\n";
            // A CRLF pair counts as one line break, so its line feed is skipped.
            if (character == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
            continue;
        }
        if (character == '\\' || character == ',' || character == ';')
            escaped += '\\';
        escaped += character;
    }
    return String::withUTF8(escaped);
}

Ref<String> foldedVCardText(const String& self)
{
    constexpr size_t lineOctets = 75;
    std::string text = self.utf8();
    std::string folded;
    size_t lineLength = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        char character = text[at];
        if (character == '\r' || character == '\n') {
            if (character == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                ++at;
            folded += "\r\n";
            lineLength = 0;
            continue;
        }
        // A character's octets stay on one line.
        size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        // With 74 octets on the line, a two-octet "ä" would make 76, so it moves to a new line.
        // The leading space counts there: the length is 1, then 3.
        if (lineLength + (end - at) > lineOctets) {
            folded += "\r\n ";
            lineLength = 1;
        }
        folded.append(text, at, end - at);
        lineLength += end - at;
        // The loop's own increment then steps to the next character.
        at = end - 1;
    }
    return String::withUTF8(folded);
}
