#pragma once

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// Collects the lines logged while it lives instead of writing them to stderr.
class LogCapture {
public:
    LogCapture()
    {
        setLogSink([this](const String& message) { lines.push_back(message.utf8()); });
    }
    ~LogCapture() { setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(std::string_view line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    std::vector<std::string> lines;
};
