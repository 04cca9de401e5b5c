#pragma once

// The header lookup of e-mail text, on its UTF-8 bytes and without any other part of the system, so
// that its fuzz target builds it alone.

#include <optional>
#include <string_view>

// The value of the header named tag in the text:
// 1. the tag is found as a line feed, the tag and a colon, ignoring the case of ASCII letters; else
//    as a tab, the tag and a colon; else as the tag and a colon anywhere (both exactly);
// 2. the value runs from just after the colon to the line's end: the first line feed after it, or
//    a carriage return before that line feed; without a line feed after it there is none;
// 3. a line that ends right after the colon takes the value from the next line;
// 4. leading spaces, line feeds and tabs are left out; an empty value is none.
// The answer is a part of the text.
std::optional<std::string_view> emlHeaderValue(std::string_view text, std::string_view tag);
