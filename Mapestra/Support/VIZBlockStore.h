#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Objects made in blocks: each keeps its address for the store's life, and one allocation serves a
// whole block. Blocks grow from 16 objects to MaxBlockSize, so a tile of a few nodes stays small,
// unless the first block is reserved at the size needed.
// Tiles keep their nodes here, searches their paths; a std::deque would allocate every few
// hundred bytes.
template <class T, size_t MaxBlockSize = 1024>
class VIZBlockStore {
public:
    VIZBlockStore() = default;
    VIZBlockStore(const VIZBlockStore&) = delete;
    VIZBlockStore& operator=(const VIZBlockStore&) = delete;
    ~VIZBlockStore()
    {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (Block& block : blocks_) {
                for (size_t slot = 0; slot < block.used; ++slot)
                    std::launder(reinterpret_cast<T*>(&block.slots[slot]))->~T();
            }
        }
    }

    // Room for so many objects in one block, when the store is still empty: a reader that knows
    // how many objects come wastes nothing.
    void reserve(size_t count)
    {
        if (blocks_.empty() && count > 0)
            addBlock(count);
    }

    template <class... Arguments>
    T& emplace_back(Arguments&&... arguments)
    {
        if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity)
            addBlock(blocks_.empty() ? 16 : std::min(MaxBlockSize, 2 * blocks_.back().capacity));
        Block& block = blocks_.back();
        T* made = new (&block.slots[block.used]) T(std::forward<Arguments>(arguments)...);
        ++block.used;
        return *made;
    }

    // Whether the object was made by this store.
    bool contains(const T* object) const noexcept
    {
        const auto* slot = reinterpret_cast<const Slot*>(object);
        return std::any_of(blocks_.begin(), blocks_.end(), [slot](const Block& block) {
            return std::less_equal<const Slot*>()(block.slots.get(), slot) && std::less<const Slot*>()(slot, block.slots.get() + block.used);
        });
    }

private:
    struct alignas(T) Slot {
        std::byte bytes[sizeof(T)];
    };
    struct Block {
        std::unique_ptr<Slot[]> slots;
        size_t capacity;
        size_t used;
    };

    void addBlock(size_t capacity) { blocks_.push_back({std::unique_ptr<Slot[]>(new Slot[capacity]), capacity, 0}); }

    std::vector<Block> blocks_;
};
