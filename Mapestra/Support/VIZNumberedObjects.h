#pragma once

#include "Platform/Core/Runtime/Exception.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

// Numbers for objects that compact records name in 32 bits instead of by their address: an object
// holds its number from add to remove, and a number given back is given again. 0 is no object.
// The table of objects never moves, so reading the object of a number takes no lock: the number
// was given before any other thread could learn it. The table's pages are taken from the system
// only as numbers reach them.
template <class Object, uint32_t Capacity>
class VIZNumberedObjects {
public:
    VIZNumberedObjects() : objects_(static_cast<std::atomic<Object*>*>(std::calloc(Capacity, sizeof(std::atomic<Object*>))))
    {
        static_assert(std::atomic<Object*>::is_always_lock_free);
        if (!objects_)
            throw std::bad_alloc();
    }
    VIZNumberedObjects(const VIZNumberedObjects&) = delete;
    VIZNumberedObjects& operator=(const VIZNumberedObjects&) = delete;

    Object* at(uint32_t number) const noexcept { return objects_[number].load(std::memory_order_relaxed); }

    uint32_t add(Object* object)
    {
        std::lock_guard guard(lock_);
        uint32_t number = next_;
        if (!free_.empty()) {
            number = free_.back();
            free_.pop_back();
        } else if (next_ == Capacity) {
            throw InternalInconsistencyException("more objects alive than 32-bit handles can name");
        } else {
            ++next_;
        }
        objects_[number].store(object, std::memory_order_relaxed);
        return number;
    }

    void remove(uint32_t number) noexcept
    {
        std::lock_guard guard(lock_);
        objects_[number].store(nullptr, std::memory_order_relaxed);
        try {
            free_.push_back(number);
        } catch (...) {
            // The number is not given again: one slot of the table stays unused.
        }
    }

private:
    // Never released: objects may give their numbers back until the process ends.
    std::atomic<Object*>* objects_;
    std::mutex lock_;
    std::vector<uint32_t> free_;
    uint32_t next_ = 1;
};
