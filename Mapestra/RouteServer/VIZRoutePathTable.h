#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class VIZRoutePath;

// The node-to-path table of a route search: node primary key → the path registered there
// (nullptr once taken out). One array probed linearly, the keys of a group of eight side by side
// (neighbouring nodes have neighbouring ids). Every slot carries the number of the search that
// wrote it, so that a table handed to the next search is empty by that number alone: a long search
// registers tens of thousands of nodes, and neither clearing nor growing the table again comes
// for free. Tables go back to their thread for its next searches.
class VIZRoutePathTable {
public:
    struct GiveBack {
        void operator()(VIZRoutePathTable* table) const noexcept;
    };
    using Holder = std::unique_ptr<VIZRoutePathTable, GiveBack>;
    // An empty table, one the thread had before when it has one.
    static Holder take();

    // The slot of the key, entered with nullptr when the key is new.
    VIZRoutePath*& operator[](uint32_t key);
    // The slot of the key; nullptr when the key has none.
    VIZRoutePath* const* find(uint32_t key) const noexcept;
    VIZRoutePath** find(uint32_t key) noexcept { return const_cast<VIZRoutePath**>(std::as_const(*this).find(key)); }
    // Asks the processor for the key's first slot ahead of a lookup.
    void prefetch(uint32_t key) const noexcept { __builtin_prefetch(&slots_[start(key)]); }
    void clear() noexcept;

private:
    struct Slot {
        uint32_t key;
        uint32_t generation;
        VIZRoutePath* path;
    };

    VIZRoutePathTable();
    size_t start(uint32_t key) const noexcept
    {
        return (static_cast<size_t>(((static_cast<uint64_t>(key) >> 3) * 0x9E3779B97F4A7C15ULL) >> shift_) + (key & 7)) & mask_;
    }
    [[gnu::noinline]] void grow();

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    unsigned shift_ = 64;
    size_t count_ = 0;
    uint32_t generation_ = 1;
};
