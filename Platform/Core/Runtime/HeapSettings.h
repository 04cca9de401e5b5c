#pragma once

#include <cstddef>

// The limits the core library gives the heap when it is loaded (see HeapSettings.cpp).
namespace HeapSettings {

// Blocks this large or larger get a mapping of their own; smaller ones come from the heap.
constexpr size_t SmallestMappedBlock = 32 * 1024 * 1024;
// Free memory at the top of the heap up to this size stays with the process.
constexpr size_t FreeTopKept = 2 * SmallestMappedBlock;

} // namespace HeapSettings
