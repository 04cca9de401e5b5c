#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <errno.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink()
{
    static LogSink sink;
    return sink;
}

void writeToStandardError(const String& message)
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto milliseconds = duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "%s.%03lld %s[%d] %s\n", stamp, static_cast<long long>(milliseconds),
        program_invocation_short_name, static_cast<int>(getpid()), message.utf8().c_str());
}

} // namespace

void SRLogString(const String& message)
{
    std::lock_guard lock(sinkMutex());
    if (currentSink())
        currentSink()(message);
    else
        writeToStandardError(message);
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}
