/*
 * Counts reserved bytes in one process-wide total, guarded by a mutex, with a condition variable
 * for those waiting for room. Both ways of reserving add to the total and note the amount in the
 * caller's reservation, whose release subtracts it and wakes the waiters.
 */
#include "Baserik/Sockets/SRBytesInFlight.h"

#include "Baserik/Sockets/SRSocketSettings.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct BytesInFlightState {
    std::mutex lock;
    std::condition_variable changed;
    size_t reserved = 0;
};

BytesInFlightState& bytesInFlight()
{
    static BytesInFlightState state;
    return state;
}

} // namespace

bool SRBytesInFlight::tryReserve(size_t bytes, Reservation& reservation)
{
    auto& state = bytesInFlight();
    std::lock_guard guard(state.lock);
    if (state.reserved + bytes > SRSocketSettings::bytesInFlightLimit())
        return false;
    state.reserved += bytes;
    reservation.bytes_ = bytes;
    return true;
}

SRBytesInFlight::Outcome SRBytesInFlight::reserve(size_t bytes, double seconds, const std::function<bool()>& abandon, Reservation& reservation)
{
    auto& state = bytesInFlight();
    auto fits = [&] { return state.reserved + bytes <= SRSocketSettings::bytesInFlightLimit(); };
    using Clock = std::chrono::steady_clock;
    // Fixed once, so repeated wake-ups do not prolong the wait.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::unique_lock guard(state.lock);
    // With a limit of 100 and 80 reserved, 30 more must wait until 10 are released. abandon() runs
    // with the lock held, so it must not call back into this class.
    while (!fits()) {
        if (abandon())
            return Outcome::Abandoned;
        // Bytes that fit just as the time runs out are still reserved.
        if (seconds <= 0)
            state.changed.wait(guard);
        else if (state.changed.wait_until(guard, deadline) == std::cv_status::timeout && !fits())
            return Outcome::TimedOut;
    }
    state.reserved += bytes;
    reservation.bytes_ = bytes;
    return Outcome::Reserved;
}

void SRBytesInFlight::Reservation::release()
{
    // An empty or moved-from reservation holds 0 and gives nothing back.
    if (bytes_ == 0)
        return;
    auto& state = bytesInFlight();
    {
        std::lock_guard guard(state.lock);
        state.reserved -= bytes_;
    }
    bytes_ = 0;
    // Waiters need different amounts, so all of them check again.
    state.changed.notify_all();
}

void SRBytesInFlight::wakeWaiters()
{
    auto& state = bytesInFlight();
    // Taken so that a waiter that has just asked abandon() is waiting before the notification.
    { std::lock_guard guard(state.lock); }
    state.changed.notify_all();
}
