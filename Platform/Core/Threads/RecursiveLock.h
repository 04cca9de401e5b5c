#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <mutex>

// A lock that the thread holding it may take again; it is free once unlocked as often as locked.
class RecursiveLock : public Object {
    OBJECT_CLASS(RecursiveLock)
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }
    bool try_lock() { return tryLock(); }

private:
    std::recursive_mutex mutex_;
};
