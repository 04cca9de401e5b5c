#pragma once

#include "Platform/Core/Values/String.h"

#include <string>
#include <string_view>

// A string from UTF-8 test text, and the UTF-8 of a result ("(nil)" for nil) for comparisons.
inline Ref<String> text(std::string_view utf8Text)
{
    return String::withUTF8(utf8Text);
}

inline std::string utf8OrNil(const Ref<String>& result)
{
    return result ? result->utf8() : "(nil)";
}
