#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The rectangles that the labels and shields of one picture cover, each grown by 4 on every side,
// and whether a new label's rectangle stays clear of them: it does unless one of them overlaps it
// with an intersection of positive width. Rectangles are looked up in a grid of square cells, so
// that a picture of thousands of labels does not compare each with all before it.
class VIZCoveredRects {
public:
    static constexpr double margin = 4;

    bool isFree(const Rect& candidate) const;
    void add(const Rect& covered);
    void clear();
    size_t count() const noexcept { return grown_.size(); }

private:
    struct CellRange {
        int64_t minX, minY, maxX, maxY;
    };
    // The cells a rectangle lies in; none for a rectangle too large or not finite, which is kept
    // apart and compared with every candidate.
    static bool cellsOf(const Rect& rect, CellRange& range);
    bool overlapsAny(const Rect& candidate, const std::vector<uint32_t>& indexes) const;

    std::vector<Rect> grown_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
    std::vector<uint32_t> outsideGrid_;
};
