#pragma once

#include "Platform/Core/Values/String.h"

#include <string_view>

// Writes one line to the process log: by default to stderr, prefixed with the time, the process
// name and its id. The text is formatted like String::format ("%@" for objects).
void SRLogString(const String& message);

template <class... Arguments>
void SRLog(std::string_view format, const Arguments&... arguments)
{
    SRLogString(*String::format(format, arguments...));
}
