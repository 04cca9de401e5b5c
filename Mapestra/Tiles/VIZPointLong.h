#pragma once

#include <cstdint>

// A position as two signed 64-bit integers, east then north.
struct VIZPointLong {
    int64_t east = 0;
    int64_t north = 0;
};
