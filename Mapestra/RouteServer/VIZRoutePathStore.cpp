#include "Mapestra/RouteServer/VIZRoutePathStore.h"

#include <mutex>
#include <new>

namespace {

// Blocks kept for the next searches: as many as eight long searches at once use.
constexpr size_t keptPathBlocks = 64;

struct PathBlockPool {
    std::mutex lock;
    std::vector<VIZRoutePath*> blocks;
};

PathBlockPool& pathBlockPool()
{
    // Made once and never released: stores on any thread may give blocks back until the end.
    static auto* pool = new PathBlockPool;
    return *pool;
}

} // namespace

VIZRoutePathStore::~VIZRoutePathStore()
{
    for (VIZRoutePath* block : blocks_)
        giveBackBlock(block);
}

VIZRoutePath* VIZRoutePathStore::takeBlock()
{
    PathBlockPool& pool = pathBlockPool();
    {
        std::lock_guard guard(pool.lock);
        if (!pool.blocks.empty()) {
            VIZRoutePath* block = pool.blocks.back();
            pool.blocks.pop_back();
            return block;
        }
    }
    return static_cast<VIZRoutePath*>(::operator new(BlockSize * sizeof(VIZRoutePath), std::align_val_t {alignof(VIZRoutePath)}));
}

void VIZRoutePathStore::giveBackBlock(VIZRoutePath* block)
{
    PathBlockPool& pool = pathBlockPool();
    {
        std::lock_guard guard(pool.lock);
        if (pool.blocks.size() < keptPathBlocks) {
            pool.blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block, std::align_val_t {alignof(VIZRoutePath)});
}
