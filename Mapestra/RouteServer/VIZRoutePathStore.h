#pragma once

#include "Mapestra/RouteServer/VIZRoutePath.h"

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

// The paths of one search, made in numbered blocks at fixed addresses (VIZRoutePath: a block's
// first slot holds its number, the others paths). Blocks come from and go back to a pool that the
// searches of the process share (up to a bound), so that a search writes its paths into memory
// that earlier searches already mapped and touched, not into pages the system first has to
// provide: a long search makes tens of thousands of paths.
class VIZRoutePathStore {
public:
    static constexpr size_t BlockSize = VIZRoutePath::blockSlots;

    VIZRoutePathStore() = default;
    ~VIZRoutePathStore();
    VIZRoutePathStore(const VIZRoutePathStore&) = delete;
    VIZRoutePathStore& operator=(const VIZRoutePathStore&) = delete;

    template <class... Arguments>
    VIZRoutePath& emplace_back(Arguments&&... arguments)
    {
        if (blocks_.empty() || used_ == BlockSize) {
            blocks_.push_back(takeBlock());
            used_ = 1;
        }
        return *new (blocks_.back() + used_++) VIZRoutePath(std::forward<Arguments>(arguments)...);
    }

private:
    static_assert(std::is_trivially_destructible_v<VIZRoutePath>, "blocks are handed on without destroying their paths");
    static VIZRoutePath* takeBlock();
    static void giveBackBlock(VIZRoutePath* block);

    std::vector<VIZRoutePath*> blocks_;
    size_t used_ = 0;
};
