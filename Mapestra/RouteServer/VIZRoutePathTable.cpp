#include "Mapestra/RouteServer/VIZRoutePathTable.h"

namespace {

constexpr size_t firstTableSize = 1024;
// Tables a thread keeps for its next searches: a search restarting from another knote holds one
// while it runs another.
constexpr size_t keptTablesPerThread = 4;

std::vector<std::unique_ptr<VIZRoutePathTable>>& spareTables()
{
    thread_local std::vector<std::unique_ptr<VIZRoutePathTable>> tables;
    return tables;
}

} // namespace

VIZRoutePathTable::VIZRoutePathTable() : slots_(firstTableSize, Slot {0, 0, nullptr}), mask_(firstTableSize - 1)
{
    for (size_t bits = firstTableSize; bits > 1; bits >>= 1)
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

VIZRoutePath*& VIZRoutePathTable::operator[](uint32_t key)
{
    if (2 * (count_ + 1) > slots_.size())
        grow();
    for (size_t index = start(key);; index = (index + 1) & mask_) {
        Slot& slot = slots_[index];
        if (slot.generation != generation_) {
            slot = {key, generation_, nullptr};
            ++count_;
            return slot.path;
        }
        if (slot.key == key)
            return slot.path;
    }
}

VIZRoutePath* const* VIZRoutePathTable::find(uint32_t key) const noexcept
{
    for (size_t index = start(key);; index = (index + 1) & mask_) {
        const Slot& slot = slots_[index];
        if (slot.generation != generation_)
            return nullptr;
        if (slot.key == key)
            return &slot.path;
    }
}

void VIZRoutePathTable::clear() noexcept
{
    count_ = 0;
    if (++generation_ == 0) {
        // After four billion searches the numbers come round: no slot may look written.
        for (Slot& slot : slots_)
            slot.generation = 0;
        generation_ = 1;
    }
}

void VIZRoutePathTable::grow()
{
    std::vector<Slot> old(2 * slots_.size(), Slot {0, 0, nullptr});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    --shift_;
    const uint32_t written = generation_;
    count_ = 0;
    for (const Slot& slot : old) {
        if (slot.generation == written)
            (*this)[slot.key] = slot.path;
    }
}
