#pragma once

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Collects the lines logged while it lives instead of writing them to stderr. Background threads
// may log while a test asks what came; read `lines` directly only once they are done.
class LogCapture {
public:
    LogCapture()
    {
        setLogSink([this](const String& message) {
            std::lock_guard guard(mutex_);
            lines.push_back(message.utf8());
        });
    }
    ~LogCapture() { setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(std::string_view line) const
    {
        std::lock_guard guard(mutex_);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool containsText(std::string_view text) const
    {
        std::lock_guard guard(mutex_);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    size_t longestLine() const
    {
        std::lock_guard guard(mutex_);
        size_t longest = 0;
        for (const auto& line : lines)
            longest = std::max(longest, line.size());
        return longest;
    }

    std::vector<std::string> lines;

private:
    mutable std::mutex mutex_;
};
