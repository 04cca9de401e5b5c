#pragma once

#include <cstdint>

// Counts the changes of models that what keys resolve to depends on: attributes and relationships
// added or removed, parent entities set, attribute traits changed. A resolution remembered in one
// generation is stale in the next. Models are built and changed on the main thread, like every
// use of their objects.
struct OVModelGeneration {
    static uint64_t current() noexcept { return generation_; }
    static void advance() noexcept { ++generation_; }

private:
    static inline uint64_t generation_ = 1;
};
