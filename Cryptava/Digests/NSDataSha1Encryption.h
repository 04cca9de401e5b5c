#pragma once

#include "Platform/Core/Values/Data.h"
#include "Platform/Core/Values/String.h"

// The SHA-1 digest of all bytes of the data as 40 lower-case hexadecimal digits, two per byte in
// digest order.
Ref<String> sha1String(const Data& self);
