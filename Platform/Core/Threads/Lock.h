#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <mutex>

// A mutual exclusion lock. Usable with std::lock_guard and std::unique_lock.
class Lock : public Object {
    OBJECT_CLASS(Lock)
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }
    bool try_lock() { return tryLock(); }

private:
    std::mutex mutex_;
};
