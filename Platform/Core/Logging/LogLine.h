#pragma once

#include <functional>
#include <string_view>

// The process log of the platform: one line at a time to standard error, prefixed with the time,
// the process name and its id. The foundation library's SRLog formats its lines and writes them
// here; the platform writes its own warnings (a bundle without info, a category replacing what
// another category replaced) directly.
void writeLogLine(std::string_view utf8Line);

// Replaces where lines go (the line without prefix); an empty sink restores standard error. Tests
// use it to read what was logged.
using LogLineSink = std::function<void(std::string_view utf8Line)>;
void setLogLineSink(LogLineSink sink);
