#include "Mapestra/Tiles/VIZTileLoaderPool.h"

#include "Mapestra/Support/VIZWorkerPool.h"

void VIZTileLoaderPool::submit(std::function<void()> work)
{
    // Made once and never destroyed: its threads wait on it for the life of the process.
    static auto* pool = new VIZWorkerPool(4);
    pool->submit(std::move(work));
}
