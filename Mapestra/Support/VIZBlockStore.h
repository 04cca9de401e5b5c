#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Objects made in blocks: each keeps its address for the store's life, and one allocation serves a
// whole block. Blocks grow from 16 objects to MaxBlockSize, so a tile of a few nodes stays small.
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
            for (size_t index = 0; index < blocks_.size(); ++index) {
                const size_t used = index + 1 == blocks_.size() ? used_ : capacityOfBlock(index);
                for (size_t slot = 0; slot < used; ++slot)
                    std::launder(reinterpret_cast<T*>(&blocks_[index][slot]))->~T();
            }
        }
    }

    template <class... Arguments>
    T& emplace_back(Arguments&&... arguments)
    {
        if (blocks_.empty() || used_ == capacityOfBlock(blocks_.size() - 1)) {
            blocks_.emplace_back(new Slot[capacityOfBlock(blocks_.size())]);
            used_ = 0;
        }
        T* made = new (&blocks_.back()[used_]) T(std::forward<Arguments>(arguments)...);
        ++used_;
        return *made;
    }

private:
    static constexpr size_t capacityOfBlock(size_t index) noexcept { return index >= 16 ? MaxBlockSize : std::min(MaxBlockSize, size_t {16} << index); }

    struct alignas(T) Slot {
        std::byte bytes[sizeof(T)];
    };
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    size_t used_ = 0;
};
