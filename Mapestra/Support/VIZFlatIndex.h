#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An index of integer keys (node ids, public IDs) in one array probed linearly: no allocation per
// entry, which matters for tiles of hundreds of thousands of nodes and for the node table a route
// search consults on every edge. Entries are never removed; a value may be overwritten.
template <class Key, class Value>
class VIZFlatIndex {
public:
    // The value of the key; nullptr when the key has none.
    Value* find(Key key) noexcept
    {
        Slot* slot = existingSlot(key);
        return slot ? &slot->value : nullptr;
    }
    const Value* find(Key key) const noexcept { return const_cast<VIZFlatIndex*>(this)->find(key); }

    // The value of the key, value-initialized and entered when the key is new; isNew tells which.
    Value& emplace(Key key, bool& isNew)
    {
        if (2 * (count_ + 1) > slots_.size())
            grow(slots_.empty() ? 16 : 2 * slots_.size());
        Slot& slot = slotFor(key);
        isNew = !slot.occupied;
        if (isNew) {
            slot = {key, true, Value {}};
            ++count_;
        }
        return slot.value;
    }
    Value& operator[](Key key)
    {
        bool isNew = false;
        return emplace(key, isNew);
    }

    // Asks the processor for the key's first slot ahead of a lookup.
    void prefetch(Key key) const noexcept
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[start(key)]);
    }

    // Room for so many keys without growing.
    void reserve(size_t count)
    {
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        if (size > slots_.size())
            grow(size);
    }
    size_t size() const noexcept { return count_; }
    void clear() noexcept
    {
        slots_.clear();
        count_ = 0;
        shift_ = 64;
    }
    size_t memoryBytes() const noexcept { return slots_.capacity() * sizeof(Slot); }

private:
    struct Slot {
        Key key {};
        bool occupied = false;
        Value value {};
    };

    size_t mask() const noexcept { return slots_.size() - 1; }
    // Fibonacci hashing of the key's group of eight, the group's keys side by side: ways list
    // nodes of neighbouring ids, so a lookup often finds its slot in a cache line just read, while
    // the groups spread over the whole array.
    size_t start(Key key) const noexcept
    {
        const auto bits = static_cast<uint64_t>(key);
        const size_t group = static_cast<size_t>(((bits >> 3) * 0x9E3779B97F4A7C15ULL) >> shift_);
        return (group + (bits & 7)) & mask();
    }

    Slot* existingSlot(Key key) noexcept
    {
        if (slots_.empty())
            return nullptr;
        for (size_t index = start(key);; index = (index + 1) & mask()) {
            Slot& slot = slots_[index];
            if (!slot.occupied)
                return nullptr;
            if (slot.key == key)
                return &slot;
        }
    }

    Slot& slotFor(Key key) noexcept
    {
        for (size_t index = start(key);; index = (index + 1) & mask()) {
            Slot& slot = slots_[index];
            if (!slot.occupied || slot.key == key)
                return slot;
        }
    }

    [[gnu::noinline]] void grow(size_t size)
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(size, Slot {});
        shift_ = 64;
        for (size_t bits = size; bits > 1; bits >>= 1)
            --shift_;
        for (Slot& slot : old) {
            if (slot.occupied)
                slotFor(slot.key) = std::move(slot);
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
    unsigned shift_ = 64;
};
