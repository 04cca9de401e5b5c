#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <atomic>
#include <chrono>
#include <functional>

// A timer of the main run loop: calls its block on the main thread once the fire date has come,
// then again every interval when it repeats, during runs of the modes it was added in. The run loop
// keeps a scheduled timer alive until it is invalidated; a timer that does not repeat invalidates
// itself after firing.
class Timer : public Object {
    OBJECT_CLASS(Timer)
public:
    using Clock = std::chrono::steady_clock;
    using Block = std::function<void(Timer&)>;

    Timer() = default;
    // A timer that does not repeat is due interval seconds from now, at once for 0 or less. A
    // repeating one takes an interval below 0.1 ms as 0.1 ms, so that it cannot occupy the loop.
    Timer(double interval, bool repeats, Block block);

    // A timer that first fires interval seconds from now, scheduled on the main run loop in the
    // default mode.
    static Ref<Timer> scheduledTimer(double interval, bool repeats, Block block);

    // Calls the block now (when valid); a timer that does not repeat is invalidated afterwards.
    // The fire date of a repeating timer is not changed.
    void fire();
    // Stops the timer for good; callable from any thread. The run loop lets go of it.
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }

    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    Clock::time_point fireDate() const { return fireDate_; }

private:
    friend class RunLoop;
    // Fires when due and, for a repeating timer, moves the fire date past now; a timer whose
    // block runs the loop again is not fired by that nested run. Main thread only.
    void fireIfDue(Clock::time_point now);
    bool isFiring() const { return firing_; }

    double interval_ = 0;
    bool repeats_ = false;
    Block block_;
    std::atomic<bool> valid_ {true};
    // Main thread only.
    bool firing_ = false;
    Clock::time_point fireDate_;
};
