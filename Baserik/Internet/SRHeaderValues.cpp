/*
 * Picks single values out of heads and header lines. Two of the lookups share a helper that reads
 * to the end of the line; one accepts its key anywhere in the text, the other at the start of a
 * line only. The third reads a parameter inside a value and stops at its delimiter. A name that is
 * not found gives nil, a name with nothing after it an empty text.
 */
#include "Baserik/Internet/SRHeaderValues.h"

namespace {

bool isTrimmedFromHeaderValue(char16_t character)
{
    return character == u'\n' || character == u'\r' || character == u'"';
}

Ref<String> lineValueFromIndex(const String& text, size_t index)
{
    const std::u16string& characters = text.characters();
    size_t end = characters.find(u'\n', index);
    if (end == std::u16string::npos)
        end = characters.size();
    // Both loops stop where the two ends meet, so a value of nothing but quotes becomes empty.
    // Blanks are not trimmed.
    while (index < end && isTrimmedFromHeaderValue(characters[index]))
        ++index;
    while (end > index && isTrimmedFromHeaderValue(characters[end - 1]))
        --end;
    return String::withCharacters(characters.substr(index, end - index));
}

} // namespace

Ref<String> stringValueAfterKey(const String& self, const String& key)
{
    Range found = self.rangeOfString(key);
    if (!found.found())
        return nullptr;
    return lineValueFromIndex(self, found.end());
}

Ref<String> headerLineValue(const String& head, const String& name)
{
    size_t lineStart = 0;
    while (lineStart < head.length()) {
        Range found = head.rangeOfString(name, CaseInsensitiveSearch | AnchoredSearch, {lineStart, head.length() - lineStart});
        if (found.found())
            return lineValueFromIndex(head, found.end());
        size_t lineEnd = head.characters().find(u'\n', lineStart);
        if (lineEnd == std::u16string::npos)
            return nullptr;
        // Moving past the line feed makes each round advance, so the search ends with the text.
        lineStart = lineEnd + 1;
    }
    return nullptr;
}

Ref<String> mimeParameter(const String& text, const String& nameWithEquals)
{
    Range found = text.rangeOfString(nameWithEquals, CaseInsensitiveSearch);
    if (!found.found())
        return nullptr;
    const std::u16string& characters = text.characters();
    size_t start = found.end();
    size_t end;
    // A quoted value runs to its closing quote and may contain separators: boundary="a;b" gives
    // a;b, whereas boundary=a;b gives a.
    if (start < characters.size() && characters[start] == u'"') {
        ++start;
        end = characters.find_first_of(u"\"\r\n", start);
    } else {
        end = characters.find_first_of(u"; \t\r\n", start);
    }
    if (end == std::u16string::npos)
        end = characters.size();
    return String::withCharacters(characters.substr(start, end - start));
}
