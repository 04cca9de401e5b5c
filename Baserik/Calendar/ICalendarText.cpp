/*
 * Encodes text for iCalendar output in two stages: the three value functions each encode one value
 * before it is placed in a line, and iCalendarFoldedLines then runs over the finished text.
 * Folding has to come last, because the value functions would encode the line breaks it inserts.
 * Each function builds a new string and leaves its argument unchanged.
 */
#include "Baserik/Calendar/ICalendarText.h"

#include "Platform/Core/Values/String.h"

#include <fmt/format.h>

#include <string>

namespace {

constexpr size_t FoldedLineOctets = 75;

// Calls append for each character, a CR LF pair taken as one line break.
template <class Append>
std::u16string withLineBreaksAs(const String& text, std::u16string_view lineBreak, Append&& append)
{
    const std::u16string& characters = text.characters();
    std::u16string result;
    result.reserve(characters.size());
    for (size_t index = 0; index < characters.size(); ++index) {
        const char16_t character = characters[index];
        if (character == u'\r' || character == u'\n') {
            if (character == u'\r' && index + 1 < characters.size() && characters[index + 1] == u'\n')
                ++index;
            // Written straight to the result, past append, so that the backslash or caret of the
            // replacement is not escaped a second time.
            result += lineBreak;
            continue;
        }
        append(result, character);
    }
    return result;
}

bool isSurrogatePairAt(std::u16string_view characters, size_t index)
{
    return index + 1 < characters.size() && characters[index] >= 0xd800 && characters[index] < 0xdc00
        && characters[index + 1] >= 0xdc00 && characters[index + 1] < 0xe000;
}

// For a single UTF-16 unit: U+0041 takes 1 octet, U+00E4 takes 2 and U+20AC takes 3. A surrogate
// pair takes 4 in all, which the caller handles itself.
size_t utf8Octets(char16_t character)
{
    if (character < 0x80)
        return 1;
    return character < 0x800 ? 2 : 3;
}

} // namespace

Ref<String> iCalendarTextValue(const String& text)
{
    return String::withCharacters(withLineBreaksAs(text, u"\\n", [](std::u16string& result, char16_t character) {
        if (character == u'\\' || character == u';' || character == u',')
            result += u'\\';
        result += character;
    }));
}

Ref<String> iCalendarQuotedParameterValue(const String& text)
{
    return String::withCharacters(withLineBreaksAs(text, u"^n", [](std::u16string& result, char16_t character) {
        if (character == u'^')
            result += u"^^";
        else if (character == u'"')
            result += u"^'";
        else
            result += character;
    }));
}

Ref<String> iCalendarURIValue(const String& text)
{
    std::u16string result;
    for (char16_t character : text.characters()) {
        // A CR LF becomes "%0D%0A". The percent sign itself is left alone, so escapes already in
        // the address are not encoded twice.
        if (character < 0x20 || character == 0x7f) {
            const std::string escape = fmt::format("%{:02X}", static_cast<unsigned>(character));
            result.append(escape.begin(), escape.end());
        } else {
            result += character;
        }
    }
    return String::withCharacters(std::move(result));
}

Ref<String> iCalendarFoldedLines(const String& text)
{
    const std::u16string& characters = text.characters();
    std::u16string result;
    // Room for the three characters each fold adds; this is an estimate, and the string grows if
    // it needs more.
    result.reserve(characters.size() + characters.size() / FoldedLineOctets * 3);
    size_t lineOctets = 0;
    for (size_t index = 0; index < characters.size(); ++index) {
        const char16_t character = characters[index];
        if (character == u'\r' || character == u'\n') {
            result += character;
            lineOctets = 0;
            continue;
        }
        const bool pair = isSurrogatePairAt(characters, index);
        const size_t octets = pair ? 4 : utf8Octets(character);
        // Tested before the character is written: at 74 octets a two-octet character would make
        // 76, so it moves to the next line. The blank that opens the continuation counts towards
        // its 75, hence the restart at 1.
        if (lineOctets + octets > FoldedLineOctets) {
            result += u"\r\n ";
            lineOctets = 1;
        }
        result += character;
        if (pair)
            result += characters[++index];
        lineOctets += octets;
    }
    return String::withCharacters(std::move(result));
}
