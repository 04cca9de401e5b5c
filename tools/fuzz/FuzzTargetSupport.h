#pragma once

// What the fuzz targets of the readers share. A reader may refuse an input by raising one of the
// platform's exceptions (Exception): that is its answer to bad input, not a fault. Anything else
// that escapes (a standard library exception, a crash) stops the run.

#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/Exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// The input as text (bytes as they came).
inline std::string_view fuzzInputText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Readers log what they refuse: millions of inputs would flood the run's output.
inline void silenceFuzzLogs()
{
    static const bool silenced = (setLogLineSink([](std::string_view) {}), true);
    (void)silenced;
}

// Runs the reading; an Exception is the reader's refusal and ends it quietly.
template <class Reading>
void readRefusingQuietly(Reading&& reading)
{
    try {
        reading();
    } catch (const Exception&) {
    }
}

// The bytes as a text shows them: line breaks and printable characters as they are, any other
// byte as \xNN.
inline std::string printableBytes(const std::string& bytes)
{
    std::string shown;
    for (unsigned char character : bytes) {
        if (character == '\n' || (character >= 0x20 && character < 0x7F) || character >= 0x80) {
            shown += static_cast<char>(character);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", character);
            shown += escaped;
        }
    }
    return shown;
}

// Stops the run when what was written, read back and written again differs from the first text.
inline void requireStableRoundTrip(std::string_view what, const std::string& first, const std::string& second)
{
    if (first == second)
        return;
    std::fprintf(stderr, "%.*s written, read back and written again differs:\n--- first\n%s\n--- second\n%s\n", static_cast<int>(what.size()),
        what.data(), printableBytes(first).c_str(), printableBytes(second).c_str());
    std::abort();
}

// Stops the run with the broken rule.
[[noreturn]] inline void fuzzFault(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}
