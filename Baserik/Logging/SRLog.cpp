/*
 * Hands each log line to the installed sink or, without one, to the standard log writer.
 */
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Logging/SRLogSink.h"

#include "Platform/Core/Logging/LogLine.h"

#include <mutex>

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

} // namespace

void SRLogString(const String& message)
{
    // Held while the sink runs, so a sink must not log or call setLogSink itself: the mutex is not
    // recursive.
    std::lock_guard lock(sinkMutex());
    if (currentSink())
        currentSink()(message);
    else
        writeLogLine(message.utf8());
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}
