#include "Platform/Core/Runtime/HeapSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Where the block lives while it is in use, so that the compiler keeps its allocation.
void* volatile heldBlock = nullptr;

} // namespace

// A block of megabytes, below the size that gets a mapping of its own, comes from the heap, and the
// heap keeps its size when the block is freed: the next one of that size needs no new pages.
TEST(HeapSettings, ABlockOfMegabytesComesFromTheHeapAndItsPagesStayWhenFreed)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the limits are glibc's heap's; the sanitizer's allocator has its own";
#else
    constexpr size_t BlockSize = 8 * 1024 * 1024;
    static_assert(BlockSize < HeapSettings::SmallestMappedBlock && BlockSize < HeapSettings::FreeTopKept);
    // Free pages at the top go back first, so that the block most likely extends the heap.
    malloc_trim(0);
    const struct mallinfo2 before = mallinfo2();
    heldBlock = std::malloc(BlockSize);
    ASSERT_NE(heldBlock, nullptr);
    std::memset(heldBlock, 1, BlockSize);
    const struct mallinfo2 inUse = mallinfo2();
    EXPECT_EQ(inUse.hblkhd, before.hblkhd) << "the block got a mapping of its own";
    std::free(heldBlock);
    heldBlock = nullptr;
    const struct mallinfo2 after = mallinfo2();
    EXPECT_GE(after.arena, before.arena + BlockSize) << "the freed block's pages went back to the system";
#endif
}

// Many small blocks freed together, more than the heap keeps: the pages up to the kept size stay
// (glibc alone would give back all but its pad, and a large fetch would touch its pages afresh).
TEST(HeapSettings, PagesUpToTheKeptSizeStayAfterMoreThanThatWasFreed)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the limits are glibc's heap's; the sanitizer's allocator has its own";
#else
    constexpr size_t BlockSize = 64 * 1024;
    constexpr size_t BlockCount = HeapSettings::FreeTopKept / BlockSize * 3 / 2;
    std::vector<void*> blocks;
    blocks.reserve(BlockCount);
    malloc_trim(0);
    const struct mallinfo2 before = mallinfo2();
    for (size_t block = 0; block < BlockCount; ++block) {
        blocks.push_back(std::malloc(BlockSize));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 1, BlockSize);
    }
    const struct mallinfo2 inUse = mallinfo2();
    ASSERT_GE(inUse.arena - before.arena, BlockCount * BlockSize) << "the blocks did not extend the heap";
    for (void* block : blocks)
        std::free(block);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_GE(after.arena + BlockSize, before.arena + HeapSettings::FreeTopKept) << "the pages up to the kept size went back";
    EXPECT_LT(after.arena, inUse.arena) << "nothing beyond the kept size went back";
#endif
}
