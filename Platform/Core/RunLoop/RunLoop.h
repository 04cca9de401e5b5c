#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class Timer;

// The run loop of the main thread: it runs scheduled timers, functions queued for the main thread
// and handlers of readable file descriptors, all on the main thread, and sleeps in poll() when
// there is nothing to do.
//
// The main thread is the thread that loaded the platform library (the process's first thread for
// programs linked against it); a program that starts elsewhere names its main thread with
// markMainThread() before using the run loop. Only the main thread may run the loop; any thread
// may queue work, schedule timers and add sources.
class RunLoop : public Object {
    OBJECT_CLASS(RunLoop)
public:
    using Clock = std::chrono::steady_clock;

    ~RunLoop() override;

    static RunLoop& main();
    static void markMainThread();
    static bool isMainThread();

    // Runs the function on the main thread. Called on the main thread with waitUntilDone, it runs
    // at once. Called elsewhere with waitUntilDone, it blocks until the main thread ran it and
    // rethrows what the function threw; the main thread must be running its loop then. Without
    // waitUntilDone it is queued and runs in a later pass of the loop, in the order queued.
    static void performOnMainThread(std::function<void()> function, bool waitUntilDone);

    // One pass of the loop: runs the queued functions, the timers that are due and the handlers of
    // readable descriptors, waiting at most timeoutSeconds for any of them. Answers whether
    // anything ran. An exception thrown by a timer or a queued function that nobody waits for
    // leaves the loop through this call; the work not yet run stays queued.
    bool runOnce(double timeoutSeconds);
    // Runs passes for the given number of seconds from now, or until stop().
    void runUntilDate(double seconds);
    // Runs passes until stop().
    void run();
    // Ends run() or runUntilDate() after the current pass; callable from any thread. A stop asked
    // for while neither runs ends the next one at once, so a stop racing a start is not lost.
    void stop();

    // Calls onReadable on the main thread whenever the descriptor is readable (or at its end or
    // in error), until removed. The handler must read or remove the descriptor, or it is called
    // again in every pass. Adding a descriptor again replaces its handler.
    void addFileDescriptor(int fd, std::function<void()> onReadable);
    void removeFileDescriptor(int fd);

    // Schedules the timer, which must be owned by a Ref; the loop keeps it until it is invalidated.
    void addTimer(Timer& timer);

private:
    using Handler = std::shared_ptr<std::function<void()>>;

    RunLoop();

    void wake();
    void enqueue(std::function<void()> function);
    // Passes until something ran, the limit passed or (when endOnStop) stop() was called.
    bool runPass(Clock::time_point limit, bool endOnStop);
    bool consumeStopRequest();
    // Waits in poll() until the limit, the next timer, queued work, a wake-up or a readable
    // source; answers the readable sources.
    std::vector<int> waitForWork(Clock::time_point limit);
    bool runQueuedFunctions();
    bool runDueTimers();
    bool runReadableSources(const std::vector<int>& readable);

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queued_;
    std::vector<Ref<Timer>> timers_;
    std::map<int, Handler> sources_;
    bool stopRequested_ = false;
    // An eventfd that other threads write to interrupt poll().
    int wakeDescriptor_ = -1;
};
