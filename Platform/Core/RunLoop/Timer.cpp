/*
 * Works out when a timer is next due and calls its block, either on request through fire or from
 * the run loop through fireIfDue, which moves the date on and then calls fire itself.
 */
#include "Platform/Core/RunLoop/Timer.h"

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"

#include <algorithm>

DEFINE_CLASS(Timer, Object);

namespace {

constexpr double minimumRepeatInterval = 0.0001;

} // namespace

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(std::max(interval, repeats ? minimumRepeatInterval : 0.0))
    , repeats_(repeats)
    , block_(std::move(block))
    , fireDate_(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval_)))
{
}

Ref<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block)
{
    auto timer = make<Timer>(interval, repeats, std::move(block));
    RunLoop::main().addTimer(*timer);
    return timer;
}

void Timer::fire()
{
    if (!valid_)
        return;
    if (repeats_) {
        if (block_)
            block_(*this);
        return;
    }
    // The guard acts when fire leaves, so the block still sees a valid timer while it runs.
    ScopeGuard invalidateAfterwards([this] { invalidate(); });
    if (block_)
        block_(*this);
}

void Timer::fireIfDue(Clock::time_point now)
{
    if (!valid_ || firing_ || now < fireDate_)
        return;
    if (repeats_) {
        // Missed intervals are skipped rather than fired in a burst.
        auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval_));
        // Adds whole intervals to the old date, which keeps the rhythm: due at 10 s with an
        // interval of 1 s, a call at 12.5 s adds 2 + 1 intervals and gives 13 s.
        fireDate_ += interval * ((now - fireDate_) / interval + 1);
    }
    TemporaryChange firing(firing_, true);
    fire();
}
