#include "Mapestra/Support/VIZBlockStore.h"
#include "Mapestra/Support/VIZFlatIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

TEST(GraphContainers, FlatIndexKeepsEveryKeyThroughGrowth)
{
    // Runs of neighbouring ids (one group of eight after another), ids 2^32 apart and negative
    // ids, far beyond the first array: every growth must carry every entry over.
    std::map<int64_t, int> expected;
    for (int64_t id = 0; id < 3000; ++id)
        expected[(int64_t {1} << 32) + 1000 + id] = static_cast<int>(id);
    for (int64_t id = 0; id < 3000; ++id)
        expected[id << 32] = static_cast<int>(id + 3000);
    for (int64_t id = 1; id < 3000; ++id)
        expected[-id * 7] = static_cast<int>(id + 6000);
    VIZFlatIndex<int64_t, int> index;
    for (const auto& [key, value] : expected) {
        bool isNew = false;
        index.emplace(key, isNew) = value;
        ASSERT_TRUE(isNew) << key;
    }
    EXPECT_EQ(index.size(), expected.size());
    for (const auto& [key, value] : expected) {
        const int* found = index.find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, value) << key;
    }
    for (int64_t absent : {int64_t {999}, (int64_t {1} << 32) + 999, int64_t {-1}, int64_t {3000} << 32})
        EXPECT_EQ(index.find(absent), nullptr) << absent;

    // An existing key keeps its entry: emplace answers it, and only a write changes it.
    bool isNew = true;
    EXPECT_EQ(index.emplace(-7, isNew), expected[-7]);
    EXPECT_FALSE(isNew);
    index[-7] = 42;
    EXPECT_EQ(*index.find(-7), 42);
    EXPECT_EQ(index.size(), expected.size());
}

namespace {

struct CountedObject {
    static inline int alive = 0;
    explicit CountedObject(int value) : value(value) { ++alive; }
    ~CountedObject() { --alive; }
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;
    int value;
};

} // namespace

TEST(GraphContainers, BlockStoreKeepsAddressesAndDestroysEachObjectOnce)
{
    {
        VIZBlockStore<CountedObject, 64> store;
        std::vector<CountedObject*> made;
        // Past the growing blocks (16, 32, 64) and a few full ones, ending inside a block.
        for (int value = 0; value < 1000; ++value)
            made.push_back(&store.emplace_back(value));
        EXPECT_EQ(CountedObject::alive, 1000);
        for (int value = 0; value < 1000; ++value)
            EXPECT_EQ(made[static_cast<size_t>(value)]->value, value);

        // A reserved first block, then blocks growing from it.
        VIZBlockStore<CountedObject, 64> reserved;
        reserved.reserve(100);
        for (int value = 0; value < 250; ++value)
            made.push_back(&reserved.emplace_back(value));
        EXPECT_EQ(CountedObject::alive, 1250);
        for (int value = 0; value < 250; ++value)
            EXPECT_EQ(made[1000 + static_cast<size_t>(value)]->value, value);
    }
    EXPECT_EQ(CountedObject::alive, 0);
}
