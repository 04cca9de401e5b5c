/*
 * Waits on a condition variable with a mutex the caller already holds.
 */
#include "Platform/Core/Threads/Condition.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Condition, Object);

void Condition::wait()
{
    // Adopts the caller's lock; without the release below, the destructor would unlock it.
    std::unique_lock<std::mutex> held(mutex_, std::adopt_lock);
    condition_.wait(held);
    held.release();
}

bool Condition::waitUntil(Clock::time_point limit)
{
    std::unique_lock<std::mutex> held(mutex_, std::adopt_lock);
    bool signalled = condition_.wait_until(held, limit) == std::cv_status::no_timeout;
    held.release();
    return signalled;
}
