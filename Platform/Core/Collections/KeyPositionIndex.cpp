#include "Platform/Core/Collections/KeyPositionIndex.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

constexpr size_t SmallestTable = 16;

} // namespace

void KeyPositionIndex::reserve(size_t count)
{
    // At most three quarters full, so that the runs the linear probes walk stay short.
    const size_t needed = std::bit_ceil(std::max(SmallestTable, count + count / 3 + 1));
    if (needed <= slots_.size())
        return;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(needed, Slot{Empty, 0}));
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(needed));
    for (const Slot& slot : old)
        if (slot.position != Empty)
            place(slot);
}

void KeyPositionIndex::place(Slot slot)
{
    size_t at = home(slot.hash);
    while (slots_[at].position != Empty)
        at = next(at);
    slots_[at] = slot;
}

void KeyPositionIndex::add(uint32_t hash, size_t position)
{
    reserve(count_ + 1);
    place({static_cast<uint32_t>(position), hash});
    ++count_;
}

void KeyPositionIndex::removePosition(uint32_t hash, size_t position)
{
    size_t hole = home(hash);
    while (slots_[hole].position != position)
        hole = next(hole);
    // Later members of the run move back into the hole unless that would put them before the slot
    // their probe starts from.
    const size_t mask = slots_.size() - 1;
    for (size_t at = next(hole); slots_[at].position != Empty; at = next(at)) {
        if (((at - home(slots_[at].hash)) & mask) >= ((at - hole) & mask)) {
            slots_[hole] = slots_[at];
            hole = at;
        }
    }
    slots_[hole].position = Empty;
    --count_;
    for (Slot& slot : slots_)
        if (slot.position != Empty && slot.position > position)
            --slot.position;
}
