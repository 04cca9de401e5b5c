#pragma once

#include <cstddef>

// Every allocation of the benchmark program (the libraries' included) goes through the counting
// operator new of AllocationCounting.cpp.
struct AllocationCount {
    size_t blocks = 0;
    // Usable bytes of the blocks, as the allocator hands them out.
    size_t bytes = 0;
};

// The blocks allocated and not yet freed, and their bytes.
AllocationCount liveAllocations();
// The blocks allocated so far, freed or not.
size_t allocationsSoFar();
// The process's resident bytes (/proc/self/statm).
size_t residentBytes();
