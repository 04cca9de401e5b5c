#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class VIZNode;

// A route tile's index of its nodes under one integer key (node id or public ID): eight bytes a
// slot, the key's low 32 bits beside the node's position in the tile's node list, up to three
// quarters full. A tile holds hundreds of thousands of nodes, so the index costs about as much
// as the node itself would otherwise. A match of the low bits is confirmed on the node, so keys
// wider than 32 bits stay exact. The first node under a key stays; entries are never removed.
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
        const auto bits = static_cast<uint32_t>(key);
        for (size_t index = start(key);; index = (index + 1) & mask_) {
            const Slot& slot = slots_[index];
            if (slot.position == 0)
                return -1;
            if (slot.bits == bits && keyOf(*nodes[slot.position - 1]) == key)
                return slot.position - 1;
        }
    }

    // Enters the node at the position of the node list under its key, unless a node is there.
    void insert(Key key, uint32_t position, VIZNode* const* nodes)
    {
        if (4 * (count_ + 1) > 3 * capacity())
            grow(capacity() == 0 ? 16 : 2 * capacity(), nodes);
        Slot& slot = slotFor(key, nodes);
        if (slot.position != 0)
            return;
        slot = {static_cast<uint32_t>(key), position + 1};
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
    struct Slot {
        uint32_t bits = 0;
        // The position in the node list plus one; 0 for a free slot.
        uint32_t position = 0;
    };

    size_t capacity() const noexcept { return slots_ ? mask_ + 1 : 0; }
    // Fibonacci hashing of the key's group of eight, the group's keys side by side: neighbouring
    // ids often lie in one cache line.
    size_t start(Key key) const noexcept
    {
        const auto bits = static_cast<uint64_t>(key);
        return (static_cast<size_t>(((bits >> 3) * 0x9E3779B97F4A7C15ULL) >> shift_) + (bits & 7)) & mask_;
    }

    Slot& slotFor(Key key, VIZNode* const* nodes) noexcept
    {
        const auto bits = static_cast<uint32_t>(key);
        for (size_t index = start(key);; index = (index + 1) & mask_) {
            Slot& slot = slots_[index];
            if (slot.position == 0 || (slot.bits == bits && keyOf(*nodes[slot.position - 1]) == key))
                return slot;
        }
    }

    void grow(size_t size, VIZNode* const* nodes)
    {
        const size_t oldCapacity = capacity();
        std::unique_ptr<Slot[]> old = std::move(slots_);
        slots_ = std::make_unique<Slot[]>(size);
        mask_ = size - 1;
        shift_ = 64;
        for (size_t bits = size; bits > 1; bits >>= 1)
            --shift_;
        for (size_t index = 0; index < oldCapacity; ++index) {
            if (old[index].position != 0)
                slotFor(keyOf(*nodes[old[index].position - 1]), nodes) = old[index];
        }
    }

    std::unique_ptr<Slot[]> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
    unsigned shift_ = 64;
};
