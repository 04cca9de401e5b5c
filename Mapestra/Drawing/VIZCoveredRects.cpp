/*
 * Keeps the grown rectangles in one list and files their indexes under the grid cells they touch,
 * so isFree reads only the lists of the candidate's cells. Rectangles without a cell range go to
 * outsideGrid_, which isFree compares first. add does not check for overlaps itself; a caller that
 * wants none asks isFree before.
 */
#include "Mapestra/Drawing/VIZCoveredRects.h"

#include <cmath>

namespace {

constexpr double cellSize = 64;
// More cells than this and the rectangle is compared directly.
constexpr int64_t maximumCellsPerSide = 256;

// Going through uint32_t keeps the sign bits of a negative y out of the half that holds x.
uint64_t cellKey(int64_t x, int64_t y) { return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y); }

// Overlap with an intersection of positive width: rectangles that only touch do not overlap.
bool overlapsWithPositiveWidth(const Rect& a, const Rect& b)
{
    return !(a.maxX() <= b.minX() || b.maxX() <= a.minX() || a.maxY() <= b.minY() || b.maxY() <= a.minY());
}

} // namespace

bool VIZCoveredRects::cellsOf(const Rect& rect, CellRange& range)
{
    if (!std::isfinite(rect.minX()) || !std::isfinite(rect.minY()) || !std::isfinite(rect.maxX()) || !std::isfinite(rect.maxY()))
        return false;
    const double cellsWide = (rect.maxX() - rect.minX()) / cellSize;
    const double cellsHigh = (rect.maxY() - rect.minY()) / cellSize;
    // 256 cells are 16384 units. The bound of 1e9 keeps cell numbers near 15.6 million at most,
    // which fits the 32 bits cellKey keeps.
    if (cellsWide > maximumCellsPerSide || cellsHigh > maximumCellsPerSide || std::fabs(rect.minX()) > 1e9 || std::fabs(rect.minY()) > 1e9)
        return false;
    // floor, unlike truncation, puts -4 into cell -1 rather than 0. Both ends are inclusive: 60 to
    // 130 gives cells 0 to 2.
    range = {static_cast<int64_t>(std::floor(rect.minX() / cellSize)), static_cast<int64_t>(std::floor(rect.minY() / cellSize)),
        static_cast<int64_t>(std::floor(rect.maxX() / cellSize)), static_cast<int64_t>(std::floor(rect.maxY() / cellSize))};
    return true;
}

bool VIZCoveredRects::overlapsAny(const Rect& candidate, const std::vector<uint32_t>& indexes) const
{
    for (uint32_t index : indexes) {
        if (overlapsWithPositiveWidth(grown_[index], candidate))
            return true;
    }
    return false;
}

bool VIZCoveredRects::isFree(const Rect& candidate) const
{
    if (overlapsAny(candidate, outsideGrid_))
        return false;
    CellRange range {};
    if (!cellsOf(candidate, range)) {
        // A candidate without a cell range cannot use the grid, so it is compared with each
        // rectangle.
        for (const Rect& covered : grown_) {
            if (overlapsWithPositiveWidth(covered, candidate))
                return false;
        }
        return true;
    }
    for (int64_t x = range.minX; x <= range.maxX; ++x) {
        for (int64_t y = range.minY; y <= range.maxY; ++y) {
            auto found = cells_.find(cellKey(x, y));
            if (found != cells_.end() && overlapsAny(candidate, found->second))
                return false;
        }
    }
    return true;
}

void VIZCoveredRects::add(const Rect& covered)
{
    const Rect grown = makeRect(covered.minX() - margin, covered.minY() - margin, covered.size.width + 2 * margin,
        covered.size.height + 2 * margin);
    const auto index = static_cast<uint32_t>(grown_.size());
    grown_.push_back(grown);
    CellRange range {};
    if (!cellsOf(grown, range)) {
        outsideGrid_.push_back(index);
        return;
    }
    for (int64_t x = range.minX; x <= range.maxX; ++x) {
        for (int64_t y = range.minY; y <= range.maxY; ++y)
            cells_[cellKey(x, y)].push_back(index);
    }
}

void VIZCoveredRects::clear()
{
    // The indexes in the other two containers point into grown_, so all three are emptied
    // together.
    grown_.clear();
    cells_.clear();
    outsideGrid_.clear();
}
