/*
 * Lends each search a table from a per-thread list of spares and maps runs of keys to pages of
 * slots. A run new to the search gets the next page in order of arrival. Clearing only resets the
 * page count and moves to a new generation, so both vectors keep their size for the next search.
 */
#include "Mapestra/RouteServer/VIZRoutePathTable.h"

#include <algorithm>

namespace {

constexpr size_t firstDirectorySize = 256;
// Tables a thread keeps for its next searches: a search restarting from another knote holds one
// while it runs another.
constexpr size_t keptTablesPerThread = 4;

std::vector<std::unique_ptr<VIZRoutePathTable>>& spareTables()
{
    thread_local std::vector<std::unique_ptr<VIZRoutePathTable>> tables;
    return tables;
}

} // namespace

VIZRoutePathTable::VIZRoutePathTable() : directory_(firstDirectorySize, Entry {0, 0, 0}), mask_(firstDirectorySize - 1)
{
    // Leaves the top bits of the hash as index: 256 entries take eight steps, from 64 to 56.
    for (size_t bits = firstDirectorySize; bits > 1; bits >>= 1)
        --shift_;
}

VIZRoutePathTable::Holder VIZRoutePathTable::take()
{
    auto& spare = spareTables();
    if (spare.empty())
        return Holder(new VIZRoutePathTable);
    Holder table(spare.back().release());
    spare.pop_back();
    return table;
}

void VIZRoutePathTable::GiveBack::operator()(VIZRoutePathTable* table) const noexcept
{
    std::unique_ptr<VIZRoutePathTable> owned(table);
    auto& spare = spareTables();
    if (spare.size() < keptTablesPerThread) {
        owned->clear();
        spare.push_back(std::move(owned));
    }
}

uint32_t VIZRoutePathTable::pageFor(uint32_t run)
{
    // At most half the entries are current, so every probe meets a free one and ends; with 256
    // entries the 129th run doubles them.
    if (2 * (pagesUsed_ + 1) > directory_.size())
        grow();
    for (size_t index = start(run);; index = (index + 1) & mask_) {
        Entry& entry = directory_[index];
        if (entry.generation == generation_) {
            if (entry.run == run)
                return entry.page;
            continue;
        }
        const size_t first = pagesUsed_++ * pageSize;
        // Resizing moves the slots: references from operator[] or find end here, while entries
        // hold indexes and stay right.
        if (pages_.size() < first + pageSize)
            pages_.resize(std::max(2 * pages_.size(), first + pageSize));
        // A reused page still holds an earlier search's paths.
        std::fill_n(pages_.begin() + static_cast<std::ptrdiff_t>(first), pageSize, nullptr);
        entry = {run, generation_, static_cast<uint32_t>(first)};
        return entry.page;
    }
}

void VIZRoutePathTable::clear() noexcept
{
    pagesUsed_ = 0;
    if (++generation_ == 0) {
        // After four billion searches the numbers come round: no entry may look written.
        for (Entry& entry : directory_)
            entry.generation = 0;
        // Zero stays reserved for entries never written.
        generation_ = 1;
    }
}

void VIZRoutePathTable::grow()
{
    std::vector<Entry> old(2 * directory_.size(), Entry {0, 0, 0});
    old.swap(directory_);
    mask_ = directory_.size() - 1;
    --shift_;
    for (const Entry& entry : old) {
        if (entry.generation != generation_)
            continue;
        size_t index = start(entry.run);
        while (directory_[index].generation == generation_)
            index = (index + 1) & mask_;
        directory_[index] = entry;
    }
}
