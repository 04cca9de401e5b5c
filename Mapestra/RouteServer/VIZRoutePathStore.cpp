#include "Mapestra/RouteServer/VIZRoutePathStore.h"

#include <mutex>
#include <new>

namespace {

// Blocks kept for the next searches: as many as eight long searches at once use.
constexpr size_t keptPathBlocks = 64;
// Blocks are aligned to their size: a path finds its block's number from its own address.
constexpr size_t blockBytes = VIZRoutePathStore::BlockSize * sizeof(VIZRoutePath);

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
    auto* block = static_cast<VIZRoutePath*>(::operator new(blockBytes, std::align_val_t {blockBytes}));
    try {
        new (block) VIZRoutePath::BlockHeader {VIZRoutePath::blockNumbers().add(block)};
    } catch (...) {
        ::operator delete(block, std::align_val_t {blockBytes});
        throw;
    }
    return block;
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
    VIZRoutePath::blockNumbers().remove(reinterpret_cast<const VIZRoutePath::BlockHeader*>(block)->number);
    ::operator delete(block, std::align_val_t {blockBytes});
}
