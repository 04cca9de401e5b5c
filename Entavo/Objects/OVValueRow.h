#pragma once

#include "Platform/Core/Runtime/Object.h"

#include <cstdint>
#include <memory>


// References by slot number: an object's attribute values or relationship carriers, indexed by
// the places its entity hands out (OVEntity::resolutionForKey). An empty row allocates nothing;
// a row grows when a slot beyond it is set, to the size its entity asks for.
class OVValueRow {
public:
    OVValueRow() = default;
    OVValueRow(const OVValueRow& other);
    OVValueRow& operator=(const OVValueRow& other);

    uint32_t size() const noexcept { return size_; }
    Object* at(uint32_t slot) const noexcept { return slot < size_ ? slots_[slot].get() : nullptr; }
    // Sets the slot; a row that must grow grows to at least fullSize slots.
    void set(uint32_t slot, Ref<Object> value, uint32_t fullSize);
    void clear() noexcept;
    bool isEmpty() const noexcept;

private:
    std::unique_ptr<Ref<Object>[]> slots_;
    uint32_t size_ = 0;
};
