#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class VIZRoutePath;

// The node-to-path table of one route search: node primary key → the path registered there. One
// array probed linearly, since a search looks a node up for every edge it follows. A key once
// used keeps its slot; taking its path out leaves the slot empty-handed.
class VIZNodePathTable {
public:
    VIZRoutePath* find(uint32_t key) const noexcept
    {
        if (slots_.empty())
            return nullptr;
        for (size_t index = start(key);; index = (index + 1) & mask()) {
            const Slot& slot = slots_[index];
            if (!slot.occupied)
                return nullptr;
            if (slot.key == key)
                return slot.path;
        }
    }

    void set(uint32_t key, VIZRoutePath* path)
    {
        if (2 * (occupied_ + 1) > slots_.size())
            grow();
        Slot& slot = slotFor(key);
        occupied_ += slot.occupied ? 0 : 1;
        slot = {key, true, path};
    }

    void clear() noexcept
    {
        slots_.clear();
        occupied_ = 0;
    }

private:
    struct Slot {
        uint32_t key = 0;
        bool occupied = false;
        VIZRoutePath* path = nullptr;
    };

    size_t mask() const noexcept { return slots_.size() - 1; }
    // Fibonacci hashing: neighbouring keys land apart.
    size_t start(uint32_t key) const noexcept { return static_cast<size_t>((uint64_t {key} * 0x9E3779B97F4A7C15ULL) >> 32) & mask(); }

    Slot& slotFor(uint32_t key)
    {
        for (size_t index = start(key);; index = (index + 1) & mask()) {
            Slot& slot = slots_[index];
            if (!slot.occupied || slot.key == key)
                return slot;
        }
    }

    void grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot {});
        for (const Slot& slot : old) {
            if (slot.occupied)
                slotFor(slot.key) = slot;
        }
    }

    std::vector<Slot> slots_;
    size_t occupied_ = 0;
};
