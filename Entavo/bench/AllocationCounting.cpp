/*
 * Replaces the global operator new and delete with malloc and free plus three shared atomic
 * counters. The live counters rise and fall, while the total only rises, so two readings of it
 * give the allocations made between them. The resident size comes from the kernel, independent of
 * these counters.
 */
#include "Entavo/bench/AllocationCounting.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> liveBlocks {0};
std::atomic<size_t> liveBytes {0};
std::atomic<size_t> allocatedBlocks {0};

void* countedAllocation(size_t size)
{
    // malloc(0) may return null, which would pass for a failure here.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    allocatedBlocks.fetch_add(1, std::memory_order_relaxed);
    // Relaxed updates keep each counter exact, but a reader may catch the blocks and bytes of
    // different moments.
    liveBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
    return block;
}

void countedRelease(void* block) noexcept
{
    if (!block)
        return;
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    // Read before the free, and by the same measure as was added, so that the bytes balance.
    liveBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(size_t size) { return countedAllocation(size); }
void* operator new[](size_t size) { return countedAllocation(size); }
void operator delete(void* block) noexcept { countedRelease(block); }
void operator delete[](void* block) noexcept { countedRelease(block); }
void operator delete(void* block, size_t) noexcept { countedRelease(block); }
void operator delete[](void* block, size_t) noexcept { countedRelease(block); }

AllocationCount liveAllocations()
{
    return {liveBlocks.load(std::memory_order_relaxed), liveBytes.load(std::memory_order_relaxed)};
}

size_t allocationsSoFar() { return allocatedBlocks.load(std::memory_order_relaxed); }

size_t residentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    // statm counts pages: 2,500 pages of 4,096 bytes give 10,240,000.
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}
