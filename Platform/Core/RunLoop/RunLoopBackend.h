#pragma once

#include <chrono>
#include <vector>

// What the main run loop waits with. The loop decides what a pass waits for (the descriptors and
// the next due date of the mode it runs in, queued work, a stop); the backend waits for that and,
// while it waits, serves events of its own (a toolkit's input, paint and posted events), so that
// the loop and a toolkit's dispatcher share the main thread without either polling the other.
//
// PollRunLoopBackend waits in poll(); a GUI process installs one that lets its toolkit wait
// (RunLoop::setBackend).
class RunLoopBackend {
public:
    using Clock = std::chrono::steady_clock;

    struct WaitResult {
        // Readable, at their end or in error.
        std::vector<int> readable;
        // No longer open: the loop stops watching them.
        std::vector<int> closed;
        // Whether events of the backend's own were served.
        bool servedOwnEvents = false;
    };

    RunLoopBackend() = default;
    RunLoopBackend(const RunLoopBackend&) = delete;
    RunLoopBackend& operator=(const RunLoopBackend&) = delete;
    virtual ~RunLoopBackend() = default;

    // Waits until one of the descriptors is readable, the deadline has come or wake() was called,
    // serving the backend's own events meanwhile; a deadline that has passed looks without
    // waiting. Called on the main thread only. A backend that serves events of its own is called
    // again inside a wait when one of those events runs the loop (a modal run, a tracking loop).
    virtual void wait(const std::vector<int>& descriptors, Clock::time_point deadline, WaitResult& result) = 0;
    // Ends the wait under way, or else the next one at once. Called from any thread.
    virtual void wake() = 0;
};
