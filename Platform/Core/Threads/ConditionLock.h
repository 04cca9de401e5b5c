#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A lock that carries an integer condition: a thread may wait for the lock to be free with a
// given condition, and sets the condition as it unlocks. The lock is not bound to the thread that
// took it, so one thread may lock and another unlock (hand-off between producer and consumer).
class ConditionLock : public Object {
    OBJECT_CLASS(ConditionLock)
public:
    using Clock = std::chrono::steady_clock;

    ConditionLock() = default;
    explicit ConditionLock(int condition) : condition_(condition) {}

    int condition() const;

    void lock();
    void unlock();
    bool tryLock();
    bool try_lock() { return tryLock(); }

    void lockWhenCondition(int condition);
    // Answers false when the limit passed before the lock was free with the condition.
    bool lockWhenConditionBeforeDate(int condition, Clock::time_point limit);
    void unlockWithCondition(int condition);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool locked_ = false;
    int condition_ = 0;
};
