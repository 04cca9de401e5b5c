#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Where each key of a caller's ordered list stands, found by the keys' hash and isEqual. Only
// positions are kept, in one open-addressed table, so the index is grown, copied and freed in one
// allocation and retains no key; the caller's list supplies the key at a position (`keyAt`).
class KeyPositionIndex {
public:
    static uint32_t hashOf(const Object& key)
    {
        // Fibonacci hashing spreads the sequential hashes of numbers over the table.
        return static_cast<uint32_t>((static_cast<uint64_t>(key.hash()) * 0x9E3779B97F4A7C15ULL) >> 32);
    }

    // The position of the key (of hash `hash`), or `notFound`.
    template <class KeyAt>
    size_t find(const Object& key, uint32_t hash, const KeyAt& keyAt, size_t notFound) const
    {
        if (slots_.empty())
            return notFound;
        for (size_t slot = home(hash);; slot = next(slot)) {
            const Slot& candidate = slots_[slot];
            if (candidate.position == Empty)
                return notFound;
            if (candidate.hash == hash && ::isEqual(&key, keyAt(candidate.position)))
                return candidate.position;
        }
    }

    // Adds a key the index does not hold yet.
    void add(uint32_t hash, size_t position);
    // Takes out the key at `position` and moves each later position one down, as erasing it from
    // the list does.
    void removePosition(uint32_t hash, size_t position);
    void reserve(size_t count);
    bool isEmpty() const noexcept { return count_ == 0; }

private:
    struct Slot {
        uint32_t position;
        uint32_t hash;
    };
    static constexpr uint32_t Empty = UINT32_MAX;

    size_t home(uint32_t hash) const noexcept { return hash >> shift_; }
    size_t next(size_t slot) const noexcept { return (slot + 1) & (slots_.size() - 1); }
    void place(Slot slot);

    std::vector<Slot> slots_;
    size_t count_ = 0;
    // 32 less the table's power of two: the hash's top bits choose the first slot.
    unsigned shift_ = 32;
};
