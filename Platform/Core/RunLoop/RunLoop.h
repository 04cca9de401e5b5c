#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class Key;
class PassObserverToken;
class RunLoopBackend;
class Timer;

// The modes a run of the loop runs in. Timers and descriptors belong to one mode, or to
// RunLoopCommonModes, which stands for the default, modal-panel and event-tracking modes together;
// a run fires only what belongs to its mode. Work queued with performOnMainThread runs in every mode.
extern const Key& DefaultRunLoopMode;
// Modal runs of panels and windows.
extern const Key& ModalPanelRunLoopMode;
// Loops that follow the mouse until a gesture ends.
extern const Key& EventTrackingRunLoopMode;
extern const Key& RunLoopCommonModes;

// The run loop of the main thread: it runs scheduled timers, functions queued for the main thread
// and handlers of readable file descriptors, all on the main thread, and waits through its backend
// (RunLoopBackend.h) when there is nothing to do.
//
// Runs nest: a timer or handler may run the loop again, typically in another mode (a modal panel,
// a tracking loop); what belongs only to the outer run's mode waits until the inner run returns.
// stop() ends the innermost run. At the end of every pass, in every mode, the loop calls its pass
// observers (addPassObserver).
//
// The main thread is the thread that loaded the platform library (the process's first thread for
// programs linked against it); a program that starts elsewhere names its main thread with
// markMainThread() before using the run loop. Only the main thread may run the loop and add pass
// observers; any thread may queue work, schedule timers, add sources and stop a run.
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

    // One pass of the loop in the mode: runs the queued functions, the due timers and the handlers
    // of readable descriptors of the mode, and the backend's own events, waiting at most
    // timeoutSeconds for any of them. Answers whether anything ran. An exception thrown by a timer
    // or a queued function that nobody waits for leaves the loop through this call; the work not
    // yet run stays queued. Raises InvalidArgumentException for RunLoopCommonModes, which is no
    // mode to run in.
    bool runOnce(double timeoutSeconds, const Key& mode = DefaultRunLoopMode);
    // Runs passes in the default mode for the given number of seconds from now, or until stop().
    void runUntilDate(double seconds);
    // Runs passes in the mode until stop().
    void run(const Key& mode = DefaultRunLoopMode);
    // Ends the innermost run() or runUntilDate() after its current pass; outer runs go on. Callable
    // from any thread. A stop asked for while no run is under way ends the next one at once, so a
    // stop racing a start is not lost.
    void stop();

    // Calls onReadable on the main thread whenever the descriptor is readable (or at its end or
    // in error) during a run in the mode, until removed. The handler must read or remove the
    // descriptor, or it is called again in every pass. Adding a descriptor again replaces its
    // handler and mode.
    void addFileDescriptor(int fd, std::function<void()> onReadable, const Key& mode = DefaultRunLoopMode);
    void removeFileDescriptor(int fd);

    // Schedules the timer in the mode; the timer must be owned by a Ref. The loop keeps it until
    // it is invalidated. A timer added in several modes fires in each of them.
    void addTimer(Timer& timer, const Key& mode = DefaultRunLoopMode);

    // Calls the block at the end of every pass, in every mode, until the answered token ends the
    // registration. Observers added during a pass are called from the next pass on; one removed
    // during a pass is not called afterwards. A pass left by an exception calls none.
    [[nodiscard]] PassObserverToken addPassObserver(std::function<void()> block);

    // Replaces the backend the loop waits with; the loop must not be running. Main thread only.
    void setBackend(std::unique_ptr<RunLoopBackend> backend);

private:
    friend class PassObserverToken;
    // The loop's work, its runs and its backend (RunLoop.cpp).
    struct State;
    struct RunLevel;

    RunLoop();

    void wake();
    void enqueue(std::function<void()> function);
    // Raises unless the calling thread may run the loop in the mode.
    void checkRunnable(const Key& mode) const;
    // Passes until something ran, the limit passed or the level (if any) was stopped.
    bool runPass(const Key& mode, Clock::time_point limit, const RunLevel* level);

    std::unique_ptr<State> state_;
};

// Holds a pass observer of the main run loop and ends its registration when it dies or is reset.
// Main thread only.
class PassObserverToken {
public:
    PassObserverToken() = default;
    PassObserverToken(PassObserverToken&& other) noexcept : identifier_(other.identifier_) { other.identifier_ = 0; }
    PassObserverToken& operator=(PassObserverToken&& other) noexcept;
    ~PassObserverToken() { reset(); }

    // Ends the registration now.
    void reset();

private:
    friend class RunLoop;
    explicit PassObserverToken(uint64_t identifier) : identifier_(identifier) {}

    uint64_t identifier_ = 0;
};
