#pragma once

// Helpers shared by the property-list readers.

#include "Platform/Core/Runtime/Ref.h"

#include <cstddef>
#include <string>
#include <string_view>

class Object;

namespace property_list_detail {

// Deeper nesting is refused rather than risking the stack on hostile input.
inline constexpr size_t MaximumNestingDepth = 512;

// Raises ParseErrorException "<problem> at line L, column C" for the character offset in the text
// (lines and columns count from 1; "\r\n", "\n" and "\r" each end a line).
[[noreturn]] void raiseParseError(std::u16string_view text, size_t offset, std::string_view problem);

// Characters of strings that OpenStep text writes without quotes and reads as a bare string.
inline bool isBareStringCharacter(char16_t character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z')
        || (character >= u'0' && character <= u'9') || character == u'_' || character == u'$' || character == u'+'
        || character == u'/' || character == u':' || character == u'.' || character == u'-';
}

// The character as an error text shows it: 'x' for printable ASCII, U+0007 otherwise.
std::string quotedCharacter(char16_t character);

// The date that many seconds after 2001-01-01 00:00:00 UTC, as XML and binary lists store dates.
Ref<Object> dateWithReferenceInterval(double seconds);

} // namespace property_list_detail
