/*
 * Turns character offsets, characters and time intervals into the error positions, error texts and
 * dates that property-list readers need. Error positions are worked out by rescanning the text
 * from its start, so parsers need to carry no more than an offset.
 */
#include "Platform/Core/PropertyLists/PropertyListParsing.h"

#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Date.h"

#include <fmt/format.h>

#include <algorithm>

namespace property_list_detail {

void raiseParseError(std::u16string_view text, size_t offset, std::string_view problem)
{
    size_t line = 1;
    size_t lineStart = 0;
    const size_t end = std::min(offset, text.size());
    for (size_t index = 0; index < end; ++index) {
        const char16_t character = text[index];
        // Steps over the line feed of a pair so that it counts as one line end. For "a\r\nb" and
        // offset 3 the line becomes 2 and lineStart 3, which gives column 1.
        if (character == u'\r' && index + 1 < end && text[index + 1] == u'\n')
            ++index;
        if (character == u'\n' || character == u'\r') {
            ++line;
            lineStart = index + 1;
        }
    }
    throw ParseErrorException(fmt::format("{} at line {}, column {}", problem, line, offset - lineStart + 1));
}

std::string quotedCharacter(char16_t character)
{
    if (character >= 0x20 && character < 0x7f)
        return fmt::format("'{}'", static_cast<char>(character));
    return fmt::format("U+{:04X}", static_cast<unsigned>(character));
}

Ref<Object> dateWithReferenceInterval(double seconds) { return Date::dateWithTimeIntervalSinceReferenceDate(seconds); }

} // namespace property_list_detail
