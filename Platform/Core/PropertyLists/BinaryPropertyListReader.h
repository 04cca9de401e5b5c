#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <span>

class Object;

// Reads binary property lists ("bplist00"): the trailer, the offset table and the objects it
// points at: null, truth values, integers (up to 64 bits, and 128-bit ones whose value fits),
// reals, dates, data, ASCII and UTF-16 strings, arrays and dictionaries with string keys.
//
// Every count, offset and object reference is checked against the data: damaged or hostile input
// (truncation, references out of range, reference cycles, overlong counts) raises
// ParseErrorException and never reads outside the bytes. Dictionaries and arrays come back as
// MutableDictionary and MutableArray; an object referenced twice is read once and shared.
class BinaryPropertyListReader {
public:
    static bool hasSignature(std::span<const uint8_t> bytes);
    static Ref<Object> read(std::span<const uint8_t> bytes);
};
