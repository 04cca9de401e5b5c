#pragma once

#include <cstddef>
#include <limits>

// A range of UTF-16 code units (strings) or elements (arrays) or bytes (data).
constexpr size_t NotFound = std::numeric_limits<size_t>::max();

struct Range {
    size_t location = NotFound;
    size_t length = 0;

    constexpr size_t end() const noexcept { return location + length; }
    constexpr bool found() const noexcept { return location != NotFound; }
    constexpr bool contains(size_t index) const noexcept { return index >= location && index < end(); }
    constexpr bool operator==(const Range&) const = default;
};

constexpr Range notFoundRange() { return Range {NotFound, 0}; }
