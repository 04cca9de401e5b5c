/*
 * Holds an object's values in an array that grows on demand, with null for a slot without value.
 * Copies get their own array but share the objects in it.
 */
#include "Entavo/Objects/OVValueRow.h"

#include "Platform/Core/Runtime/Object.h"

#include <algorithm>

OVValueRow::OVValueRow(const OVValueRow& other)
    : slots_(other.size_ ? std::make_unique<Ref<Object>[]>(other.size_) : nullptr)
    , size_(other.size_)
{
    std::copy(other.slots_.get(), other.slots_.get() + size_, slots_.get());
}

OVValueRow& OVValueRow::operator=(const OVValueRow& other)
{
    // Copying before the swap keeps the old row intact if allocation throws, and makes
    // self-assignment harmless.
    OVValueRow copied(other);
    std::swap(slots_, copied.slots_);
    std::swap(size_, copied.size_);
    return *this;
}

void OVValueRow::set(uint32_t slot, Ref<Object> value, uint32_t fullSize)
{
    if (slot >= size_) {
        if (!value)
            return;
        // Slot 2 with a full size of 10 allocates 10 at once, sparing later growth; slot 5 with a
        // full size of 3 still gets 6.
        const uint32_t grownSize = std::max(slot + 1, fullSize);
        auto grown = std::make_unique<Ref<Object>[]>(grownSize);
        std::move(slots_.get(), slots_.get() + size_, grown.get());
        slots_ = std::move(grown);
        size_ = grownSize;
    }
    slots_[slot] = std::move(value);
}

void OVValueRow::clear() noexcept
{
    slots_.reset();
    size_ = 0;
}

bool OVValueRow::isEmpty() const noexcept
{
    return std::none_of(slots_.get(), slots_.get() + size_, [](const Ref<Object>& value) { return bool(value); });
}
