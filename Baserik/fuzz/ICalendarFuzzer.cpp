// Fuzz target of the iCalendar writing of outside texts (subjects, names and addresses of events):
// a value must never end its line, split its property or open another one, and folding must keep
// every line within 75 octets and unfold to the text it folded.

#include "Baserik/Calendar/ICalendarText.h"
#include "FuzzTargetSupport.h"
#include "Platform/Core/Values/String.h"

#include <optional>

namespace {

std::string withLineFeeds(const std::string& text)
{
    std::string result;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\r') {
            result += '\n';
            if (index + 1 < text.size() && text[index + 1] == '\n')
                ++index;
        } else {
            result += text[index];
        }
    }
    return result;
}

// The TEXT value read back as RFC 5545 reads it; nullopt where a character stands unescaped that
// must not.
std::optional<std::string> unescapedTextValue(const std::string& value)
{
    std::string result;
    for (size_t index = 0; index < value.size(); ++index) {
        char character = value[index];
        if (character == '\r' || character == '\n' || character == ';' || character == ',')
            return std::nullopt;
        if (character != '\\') {
            result += character;
            continue;
        }
        if (++index == value.size())
            return std::nullopt;
        char escaped = value[index];
        if (escaped == 'n' || escaped == 'N')
            result += '\n';
        else if (escaped == '\\' || escaped == ';' || escaped == ',')
            result += escaped;
        else
            return std::nullopt;
    }
    return result;
}

void requireFoldedWithinLimit(const std::string& text, const std::string& folded)
{
    // A line ends at a carriage return or a line feed.
    size_t lineStart = 0;
    while (lineStart <= folded.size()) {
        size_t lineEnd = folded.find_first_of("\r\n", lineStart);
        size_t length = (lineEnd == std::string::npos ? folded.size() : lineEnd) - lineStart;
        if (length > 75)
            fuzzFault("a folded line of " + std::to_string(length) + " octets in \"" + folded + "\"");
        if (lineEnd == std::string::npos)
            break;
        lineStart = lineEnd + 1;
    }
    std::string unfolded;
    for (size_t index = 0; index < folded.size(); ++index) {
        if (folded.compare(index, 3, "\r\n ") == 0 && text.find("\r\n ") == std::string::npos)
            index += 2;
        else
            unfolded += folded[index];
    }
    if (text.find("\r\n ") == std::string::npos && unfolded != text)
        fuzzFault("\"" + text + "\" folded to \"" + folded + "\" unfolds to \"" + unfolded + "\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceFuzzLogs();
    auto text = String::withUTF8(fuzzInputText(data, size));
    const std::string original = text->utf8();
    auto value = iCalendarTextValue(*text)->utf8();
    if (unescapedTextValue(value) != withLineFeeds(original))
        fuzzFault("the TEXT value \"" + value + "\" does not read back as \"" + original + "\"");
    auto parameter = iCalendarQuotedParameterValue(*text)->utf8();
    if (parameter.find_first_of("\"\r\n") != std::string::npos)
        fuzzFault("the parameter value \"" + parameter + "\" breaks its quotes or line");
    for (unsigned char character : iCalendarURIValue(*text)->utf8())
        if (character < 0x20 || character == 0x7F)
            fuzzFault("a control character in the URI value of \"" + original + "\"");
    requireFoldedWithinLimit(original, iCalendarFoldedLines(*text)->utf8());
    return 0;
}
