#include "Platform/Core/Threads/Thread.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

thread_local std::string currentName;

} // namespace

void Thread::detachNewThread(std::function<void()> body)
{
    std::thread(std::move(body)).detach();
}

bool Thread::isMainThread()
{
    return RunLoop::isMainThread();
}

Ref<String> Thread::currentThreadName()
{
    return String::withUTF8(currentName);
}

void Thread::setCurrentThreadName(const String& name)
{
    currentName = name.utf8();
    // The kernel keeps at most 15 bytes of a thread name.
    pthread_setname_np(pthread_self(), currentName.substr(0, 15).c_str());
}

void Thread::sleepForTimeInterval(double seconds)
{
    if (seconds <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
