#pragma once

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

// The "crc" of a file sent to a vehicle: the SHA-1 digest of the bytes as 40 lower-case
// hexadecimal digits.
Ref<String> navConceptChecksum(const Data& data);
