/*
 * Cleans up and takes apart texts by scanning their UTF-16 characters. The repair functions each
 * build a new string and leave their input as it was. The line splitter and the quote remover both
 * treat double quotes as a simple open and close pair, and the range function looks backwards from
 * a position for the line that opens a block. No state is kept between calls.
 */
#include "Baserik/Strings/SpecialExtension.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Strings/SRStringExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

namespace {

constexpr char16_t unicodeLineSeparator = 0x2028;

} // namespace

Ref<String> stringAfterReplacingKnownNonPrintables(const String& self)
{
    auto text = MutableString::withString(self);
    // The written escapes are turned into real characters before the loop, so that the loop also
    // turns an escaped carriage return into a line feed. A carriage return followed by a line feed
    // ends up as two line feeds.
    replaceAllOccurancesOfString(*text, *"\\r"_s, *"\r"_s);
    replaceAllOccurancesOfString(*text, *"\\n"_s, *"\n"_s);
    for (char16_t& character : text->mutableCharacters()) {
        if (character == u'\r' || character == unicodeLineSeparator)
            character = u'\n';
        else if (character < 0x20 && character != u'\t' && character != u'\n')
            character = u' ';
    }
    return String::withCharacters(text->characters());
}

Ref<String> stringAfterQuotingSpacesInPath(const String& self)
{
    const std::u16string& text = self.characters();
    std::u16string quoted;
    quoted.reserve(text.size() + 8);
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] == u' ' && index > 0 && text[index - 1] != u'\\')
            quoted.push_back(u'\\');
        quoted.push_back(text[index]);
    }
    return String::withCharacters(std::move(quoted));
}

Ref<String> fixPropertyListString(const String& self)
{
    auto text = MutableString::withString(self);
    Ref<String> doubleBackslash = "\\\\"_s;
    // One pass can leave new pairs behind: four backslashes become two, and only the next pass
    // makes them one. The loop ends because each replacement shortens the text.
    while (text->rangeOfString(*doubleBackslash).found())
        replaceAllOccurancesOfString(*text, *doubleBackslash, *"\\"_s);
    // Only a quote directly before the brace matches: {a = "b"} becomes {a = "b";}, while a blank
    // between them prevents it.
    replaceAllOccurancesOfString(*text, *"\"}"_s, *"\";}"_s);
    size_t lastBrace = text->characters().rfind(u'}');
    // Without a closing brace, or with one as the last character, nothing is cut.
    if (lastBrace != std::u16string::npos && lastBrace + 1 < text->length()) {
        SRLog("Warning: Removing tailing garbage chars: %@", text->substringFromIndex(lastBrace + 1));
        text->deleteCharactersInRange(Range {lastBrace + 1, text->length() - lastBrace - 1});
    }
    return String::withCharacters(text->characters());
}

Ref<String> stringAfterRemovingLinesfeedsInQuotedCells(const String& self)
{
    const std::u16string& text = self.characters();
    std::u16string result;
    result.reserve(text.size());
    size_t position = 0;
    while (true) {
        size_t opening = text.find(u'"', position);
        size_t closing = opening == std::u16string::npos ? std::u16string::npos : text.find(u'"', opening + 1);
        // A quote without a partner ends the loop; the text from position on, that quote included,
        // is then appended unchanged.
        if (closing == std::u16string::npos)
            break;
        result.append(text, position, opening - position);
        for (size_t index = opening + 1; index < closing; ++index) {
            if (text[index] != u'\n')
                result.push_back(text[index]);
        }
        // The next search starts behind the closing quote, so that it cannot serve as the opening
        // quote of another pair.
        position = closing + 1;
    }
    result.append(text, position);
    return String::withCharacters(std::move(result));
}

Ref<Array> lineFeedSeparatedLines(const String& self)
{
    auto lines = MutableArray::array();
    lineFeedSeparatedLines(self, *lines, 0);
    return lines;
}

void lineFeedSeparatedLines(const String& self, MutableArray& lines, size_t start)
{
    const std::u16string& text = self.characters();
    size_t lineStart = start;
    bool insideQuotes = false;
    for (size_t index = start; index < text.size(); ++index) {
        // A doubled quote inside a cell flips the flag twice and so leaves it as it was.
        if (text[index] == u'"') {
            insideQuotes = !insideQuotes;
        } else if (text[index] == u'\n' && !insideQuotes) {
            // The line feed itself is left out, but a carriage return before it stays in the line.
            // Blank lines in the middle are added as empty strings.
            lines.addObject(self.substringWithRange(Range {lineStart, index - lineStart}).get());
            lineStart = index + 1;
        }
    }
    // If a quote is never closed, everything from the start of that line on becomes one last line.
    if (lineStart < text.size())
        lines.addObject(self.substringFromIndex(lineStart).get());
}

Range rangeFromOpeningCurlyLineToIndex(const String& self, size_t index)
{
    const std::u16string& text = self.characters();
    index = std::min(index, text.size());
    // Returning here keeps index - 1 from wrapping around; the search then covers only characters
    // strictly before the index.
    if (index == 0)
        return notFoundRange();
    size_t curly = text.rfind(u'{', index - 1);
    if (curly == std::u16string::npos)
        return notFoundRange();
    // For "a", a line feed and "b {c" with index 6, the brace is at 4 and the line feed at 1, so
    // the result starts at 2 and is 4 long: "b {c".
    size_t lineBreak = text.find_last_of(u"\r\n", curly);
    size_t lineStart = lineBreak == std::u16string::npos ? 0 : lineBreak + 1;
    return Range {lineStart, index - lineStart};
}

DEFINE_CATEGORY(String, SpecialExtension,
    c.keyAccessor("stringAfterReplacingKnownNonPrintables", &stringAfterReplacingKnownNonPrintables);
    c.keyAccessor("stringAfterQuotingSpacesInPath", &stringAfterQuotingSpacesInPath);
    c.keyAccessor("stringAfterRemovingLinesfeedsInQuotedCells", &stringAfterRemovingLinesfeedsInQuotedCells););
