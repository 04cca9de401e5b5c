#include "Mapestra/Drawing/VIZCoveredRects.h"
#include "Mapestra/tests/SyntheticMapSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// The rule as the map view states it, for every rectangle: grown by 4, it must not overlap the
// candidate with an intersection of positive width.
bool freeByScanningAll(const std::vector<Rect>& covered, const Rect& candidate)
{
    for (const Rect& rect : covered) {
        const Rect grown = makeRect(rect.minX() - 4, rect.minY() - 4, rect.size.width + 8, rect.size.height + 8);
        const bool apart = grown.maxX() <= candidate.minX() || candidate.maxX() <= grown.minX() || grown.maxY() <= candidate.minY()
            || candidate.maxY() <= grown.minY();
        if (!apart)
            return false;
    }
    return true;
}

} // namespace

TEST(CoveredRects, TheGridAnswersAsAScanOfAllRectangles)
{
    SyntheticRandom random(29);
    auto randomRect = [&]() {
        const uint32_t shape = random.below(20);
        const double x = static_cast<double>(random.below(1400)) - 60 + random.jitter(1);
        const double y = static_cast<double>(random.below(900)) - 60 + random.jitter(1);
        if (shape == 0)
            return makeRect(x, y, static_cast<double>(random.below(40)), 0.0);
        if (shape == 1)
            return makeRect(x - 1e6, y, 3e6, 20.0);
        return makeRect(x, y, 1 + static_cast<double>(random.below(150)) + random.jitter(1), 1 + static_cast<double>(random.below(30)));
    };
    VIZCoveredRects grid;
    std::vector<Rect> covered;
    size_t refused = 0;
    for (int step = 0; step < 4000; ++step) {
        const Rect candidate = randomRect();
        const bool expected = freeByScanningAll(covered, candidate);
        ASSERT_EQ(grid.isFree(candidate), expected) << "step " << step;
        refused += expected ? 0 : 1;
        if (expected && candidate.size.width > 0 && candidate.size.height > 0) {
            grid.add(candidate);
            covered.push_back(candidate);
        }
    }
    EXPECT_GT(refused, 1000U);
    EXPECT_GT(covered.size(), 50U);

    // Touching the grown rectangle is free, coming closer is not; a rectangle whose coordinates
    // are no numbers stays out of the grid and is compared directly.
    grid.clear();
    grid.add(makeRect(100, 100, 50, 10));
    EXPECT_TRUE(grid.isFree(makeRect(154, 100, 20, 10)));
    EXPECT_FALSE(grid.isFree(makeRect(153.9, 100, 20, 10)));
    EXPECT_TRUE(grid.isFree(makeRect(100, 114, 20, 10)));
    grid.add(makeRect(std::numeric_limits<double>::quiet_NaN(), 0, 10, 10));
    EXPECT_EQ(grid.count(), 2U);
    EXPECT_TRUE(grid.isFree(makeRect(300, 300, 10, 10)));
}
