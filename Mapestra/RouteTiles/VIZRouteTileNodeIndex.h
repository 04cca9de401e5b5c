#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class VIZNode;

// A route tile's index of its nodes under one integer key (node id or public ID): four bytes a
// slot, the node's position in the tile's node list, up to three quarters full; a probe compares
// the key of the node there. Route tiles hold millions of nodes, and a wider slot would cost
// about as much as an edge. The first node under a key stays; entries are never removed.
template <class Key, Key (*keyOf)(const VIZNode&)>
class VIZRouteTileNodeIndex {
public:
    // The node under the key; nodes is the tile's node list that positions refer to.
    VIZNode* find(Key key, VIZNode* const* nodes) const noexcept
    {
        const int64_t found = position(key, nodes);
        return found < 0 ? nullptr : nodes[found];
    }

    // The place in the node list of the node under the key; -1 for none.
    int64_t position(Key key, VIZNode* const* nodes) const noexcept
    {
        if (!slots_)
            return -1;
        for (size_t index = start(key);; index = (index + 1) & mask_) {
            const uint32_t slot = slots_[index];
            if (slot == 0)
                return -1;
            if (keyOf(*nodes[slot - 1]) == key)
                return slot - 1;
        }
    }

    // Enters the node at the position of the node list under its key, unless a node is there.
    void insert(Key key, uint32_t position, VIZNode* const* nodes)
    {
        if (4 * (count_ + 1) > 3 * capacity())
            grow(capacity() == 0 ? 16 : 2 * capacity(), nodes);
        uint32_t& slot = slotFor(key, nodes);
        if (slot != 0)
            return;
        slot = position + 1;
        ++count_;
    }

    // Room for so many keys without growing.
    void reserve(size_t count, VIZNode* const* nodes)
    {
        size_t size = 16;
        while (3 * size < 4 * count)
            size *= 2;
        if (size > capacity())
            grow(size, nodes);
    }

private:
    size_t capacity() const noexcept { return slots_ ? mask_ + 1 : 0; }
    // Fibonacci hashing of the key's group of eight, the group's keys side by side: neighbouring
    // ids often lie in one cache line.
    size_t start(Key key) const noexcept
    {
        const auto bits = static_cast<uint64_t>(key);
        return (static_cast<size_t>(((bits >> 3) * 0x9E3779B97F4A7C15ULL) >> shift_) + (bits & 7)) & mask_;
    }

    uint32_t& slotFor(Key key, VIZNode* const* nodes) noexcept
    {
        for (size_t index = start(key);; index = (index + 1) & mask_) {
            uint32_t& slot = slots_[index];
            if (slot == 0 || keyOf(*nodes[slot - 1]) == key)
                return slot;
        }
    }

    void grow(size_t size, VIZNode* const* nodes)
    {
        const size_t oldCapacity = capacity();
        std::unique_ptr<uint32_t[]> old = std::move(slots_);
        slots_ = std::make_unique<uint32_t[]>(size);
        mask_ = size - 1;
        shift_ = 64;
        for (size_t bits = size; bits > 1; bits >>= 1)
            --shift_;
        for (size_t index = 0; index < oldCapacity; ++index) {
            if (old[index] != 0)
                slotFor(keyOf(*nodes[old[index] - 1]), nodes) = old[index];
        }
    }

    // The position in the node list plus one; 0 for a free slot.
    std::unique_ptr<uint32_t[]> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
    unsigned shift_ = 64;
};
