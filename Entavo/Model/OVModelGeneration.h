#pragma once

#include <cstdint>

// The clock of the model changes that what keys resolve to depends on: attributes and
// relationships added or removed, parent entities set, attribute traits changed. Each change
// stamps the entity it touches with the next tick (OVEntity::noteResolutionChange); what an
// entity's keys resolved to is stale once a stamp in its lineage is newer than the one it was
// worked out under, so building one entity leaves the others' resolutions standing. Models are
// built and changed on the main thread, like every use of their objects.
struct OVModelGeneration {
    static uint64_t advance() noexcept { return ++generation_; }
    // The last tick: while it stands, no resolution anywhere has gone stale.
    static uint64_t current() noexcept { return generation_; }

private:
    static inline uint64_t generation_ = 0;
};
