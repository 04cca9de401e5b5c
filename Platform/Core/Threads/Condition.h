#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A condition variable together with its lock. Waiters hold the lock, test their predicate in a
// loop and wait; the thread that changes the state signals while holding the lock:
//
//     condition.lock();
//     while (!ready)
//         condition.wait();
//     condition.unlock();
class Condition : public Object {
    OBJECT_CLASS(Condition)
public:
    using Clock = std::chrono::steady_clock;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }
    bool try_lock() { return tryLock(); }

    // Releases the lock while waiting and holds it again on return. Wake-ups may be spurious.
    void wait();
    // As wait, but gives up at the limit; answers false when the limit passed.
    bool waitUntil(Clock::time_point limit);
    // Wakes one waiter.
    void signal() { condition_.notify_one(); }
    // Wakes every waiter.
    void broadcast() { condition_.notify_all(); }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
};
