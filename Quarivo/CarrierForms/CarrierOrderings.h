#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Values/String.h"

#include <cstddef>
#include <utility>
#include <vector>

// Sorts the items by an ordering that need not be a strict weak ordering (the element carriers' row
// orderings are not transitive, and `compare` is not even symmetric): a stable insertion sort that
// compares only items inside the range and assumes nothing of the answers, so any ordering ends in
// a permutation of the items. An item moves before its predecessor only while the ordering puts it
// first (Ascending).
template <class Item, class Ordering>
void sortByOrdering(std::vector<Item>& items, Ordering ordering)
{
    for (size_t next = 1; next < items.size(); ++next)
        for (size_t place = next; place > 0 && ordering(items[place], items[place - 1]) == ComparisonResult::Ascending; --place)
            std::swap(items[place], items[place - 1]);
}

// The order of two positions on one axis: Ascending when mine is the smaller.
inline ComparisonResult comparePositions(double mine, double other)
{
    if (mine < other)
        return ComparisonResult::Ascending;
    if (mine > other)
        return ComparisonResult::Descending;
    return ComparisonResult::Same;
}

// Rows of the tolerance (the other's y more than it below mine: mine first), left to right within a
// row. Not transitive: sort with sortByOrdering.
inline ComparisonResult compareRows(const Rect& mine, const Rect& other, double tolerance)
{
    if (other.origin.y - mine.origin.y > tolerance)
        return ComparisonResult::Ascending;
    if (mine.origin.y - other.origin.y > tolerance)
        return ComparisonResult::Descending;
    return comparePositions(mine.origin.x, other.origin.x);
}

// The tolerance of the rows that place views on a surface (carriers, desktop items).
inline constexpr double significantVerticalDistance = 7.0;
