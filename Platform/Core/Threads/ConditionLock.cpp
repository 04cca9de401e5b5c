/*
 * Builds a lock from a flag and an integer, both guarded by a mutex that is held only while they
 * are read or changed. Locking waits for the flag to clear and sets it; unlocking clears it and
 * wakes the waiters.
 */
#include "Platform/Core/Threads/ConditionLock.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(ConditionLock, Object);

int ConditionLock::condition() const
{
    std::lock_guard guard(mutex_);
    return condition_;
}

void ConditionLock::lock()
{
    std::unique_lock held(mutex_);
    changed_.wait(held, [&] { return !locked_; });
    locked_ = true;
}

void ConditionLock::unlock()
{
    {
        std::lock_guard guard(mutex_);
        locked_ = false;
    }
    changed_.notify_all();
}

bool ConditionLock::tryLock()
{
    std::lock_guard guard(mutex_);
    if (locked_)
        return false;
    locked_ = true;
    return true;
}

void ConditionLock::lockWhenCondition(int condition)
{
    std::unique_lock held(mutex_);
    changed_.wait(held, [&] { return !locked_ && condition_ == condition; });
    locked_ = true;
}

bool ConditionLock::lockWhenConditionBeforeDate(int condition, Clock::time_point limit)
{
    std::unique_lock held(mutex_);
    // The predicate is tested once more at the limit, so a lock free by then is still taken.
    if (!changed_.wait_until(held, limit, [&] { return !locked_ && condition_ == condition; }))
        return false;
    locked_ = true;
    return true;
}

void ConditionLock::unlockWithCondition(int condition)
{
    {
        std::lock_guard guard(mutex_);
        locked_ = false;
        condition_ = condition;
    }
    // Wakes all, since waiters may want different conditions: after unlocking with 2, a single
    // wake-up could reach a thread waiting for 1.
    changed_.notify_all();
}
