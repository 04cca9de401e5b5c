#pragma once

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
