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

// Locations as other processes store them, in a signed 64-bit word: not found is the largest
// signed value there.
constexpr long long signedLocation(size_t location)
{
    return location == NotFound ? std::numeric_limits<long long>::max() : static_cast<long long>(location);
}
constexpr size_t locationFromSigned(long long location)
{
    return location == std::numeric_limits<long long>::max() ? NotFound : static_cast<size_t>(location);
}
