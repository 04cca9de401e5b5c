/*
 * Passes each log line to an installed sink or, without one, to standard error with a time and
 * process prefix. Both public functions take the same mutex, which stays held while a line is
 * written, so that lines do not interleave and a sink must not itself log or replace the sink.
 */
#include "Platform/Core/Logging/LogLine.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <errno.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

struct LogDestination {
    std::mutex mutex;
    LogLineSink sink;
};

LogDestination& destination()
{
    // Never deleted, so that code running during static destruction can still log.
    static auto* instance = new LogDestination;
    return *instance;
}

void writeToStandardError(std::string_view line)
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "%s.%03lld %s[%d] %.*s\n", stamp, static_cast<long long>(milliseconds),
        program_invocation_short_name, static_cast<int>(getpid()), static_cast<int>(line.size()), line.data());
}

} // namespace

void writeLogLine(std::string_view utf8Line)
{
    auto& log = destination();
    std::lock_guard lock(log.mutex);
    if (log.sink)
        log.sink(utf8Line);
    else
        writeToStandardError(utf8Line);
}

void setLogLineSink(LogLineSink sink)
{
    auto& log = destination();
    std::lock_guard lock(log.mutex);
    log.sink = std::move(sink);
}
