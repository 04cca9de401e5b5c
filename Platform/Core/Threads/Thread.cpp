/*
 * Starts detached threads, waits for a body up to a time limit, and keeps the calling thread's
 * name in thread-local storage. The timed wait goes through a completion record owned jointly by
 * the caller and the new thread, so it is freed when the later of the two lets go.
 */
#include "Platform/Core/Threads/Thread.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Values/String.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

// One string per thread, so reading and writing it needs no lock.
thread_local std::string currentName;

} // namespace

void Thread::detachNewThread(std::function<void()> body)
{
    std::thread(std::move(body)).detach();
}

bool Thread::runWithinTimeLimit(std::function<void()> body, double seconds)
{
    // Shared with the thread, which may outlive this call.
    struct Completion {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };
    auto completion = std::make_shared<Completion>();
    std::thread([completion, body = std::move(body)] {
        try {
            body();
        } catch (...) {
        }
        std::lock_guard guard(completion->lock);
        completion->done = true;
        completion->ended.notify_all();
    }).detach();
    std::unique_lock guard(completion->lock);
    // The condition is tested before waiting, so a body that ended earlier is not missed.
    return completion->ended.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return completion->done; });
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
