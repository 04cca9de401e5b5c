#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class VIZRoutePath;

// The node-to-path table of a route search: node primary key → the path registered there
// (nullptr once taken out). The keys of a run of 64 lie side by side on one page of the table, as
// neighbouring nodes mostly have neighbouring ids: a search that extends a path reads the slots of
// its end's neighbours from the same few cache lines. A small directory, probed linearly, finds a
// run's page. Every directory entry carries the number of the search that wrote it, so that a
// table handed to the next search is empty by that number alone: a long search registers tens of
// thousands of nodes, and neither clearing nor growing the table again comes for free. Tables go
// back to their thread for its next searches.
class VIZRoutePathTable {
public:
    struct GiveBack {
        void operator()(VIZRoutePathTable* table) const noexcept;
    };
    using Holder = std::unique_ptr<VIZRoutePathTable, GiveBack>;
    // An empty table, one the thread had before when it has one.
    static Holder take();

    // The slot of the key, entered with nullptr when the key is new.
    VIZRoutePath*& operator[](uint32_t key)
    {
        uint32_t page = existingPage(key >> pageBits);
        if (page == noPage)
            page = pageFor(key >> pageBits);
        return pages_[page + (key & pageMask)];
    }
    // The slot of the key; nullptr when no key of its run has one.
    VIZRoutePath* const* find(uint32_t key) const noexcept
    {
        const uint32_t page = existingPage(key >> pageBits);
        return page == noPage ? nullptr : &pages_[page + (key & pageMask)];
    }
    VIZRoutePath** find(uint32_t key) noexcept { return const_cast<VIZRoutePath**>(std::as_const(*this).find(key)); }
    // Asks the processor for the key's slot ahead of a lookup.
    void prefetch(uint32_t key) const noexcept
    {
        const uint32_t page = existingPage(key >> pageBits);
        if (page != noPage)
            __builtin_prefetch(&pages_[page + (key & pageMask)]);
    }
    void clear() noexcept;

private:
    static constexpr unsigned pageBits = 6;
    static constexpr uint32_t pageSize = 1U << pageBits;
    static constexpr uint32_t pageMask = pageSize - 1;
    static constexpr uint32_t noPage = UINT32_MAX;

    struct Entry {
        uint32_t run;
        uint32_t generation;
        // The index of the page's first slot.
        uint32_t page;
    };

    VIZRoutePathTable();
    size_t start(uint32_t run) const noexcept { return static_cast<size_t>((static_cast<uint64_t>(run) * 0x9E3779B97F4A7C15ULL) >> shift_); }
    uint32_t existingPage(uint32_t run) const noexcept
    {
        for (size_t index = start(run);; index = (index + 1) & mask_) {
            const Entry& entry = directory_[index];
            if (entry.generation != generation_)
                return noPage;
            if (entry.run == run)
                return entry.page;
        }
    }
    // The page of the run, a cleared one taken when the run has none.
    uint32_t pageFor(uint32_t run);
    [[gnu::noinline]] void grow();

    std::vector<Entry> directory_;
    size_t mask_ = 0;
    unsigned shift_ = 64;
    // The pages, the first pagesUsed_ of them written by this search.
    std::vector<VIZRoutePath*> pages_;
    size_t pagesUsed_ = 0;
    uint32_t generation_ = 1;
};
