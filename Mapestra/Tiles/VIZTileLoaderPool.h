#pragma once

#include <functional>

// The loader threads that fill tiles from their files: a fixed, small number of threads shared by
// the process (at most four), fed in the order the work came. Tiles wait in the queue rather than
// each getting a thread of its own.
namespace VIZTileLoaderPool {

void submit(std::function<void()> work);

} // namespace VIZTileLoaderPool
