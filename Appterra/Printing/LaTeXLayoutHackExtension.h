#pragma once

#include "Platform/Core/Values/String.h"

#include <cstdint>

class Array;

// Finding a heading or an environment of a LaTeX text by its occurrence.

// The position of the occurrence-th occurrence (counted from 1) of the text from the start
// position on; -1 when there are fewer. With forbidden keywords the search starts one character
// after the start, so that the heading at the start does not count, and answers -1 (logged) as
// soon as a forbidden keyword comes before the next occurrence: a table of the next section is no
// table of this one.
int32_t locationOfString(const String& self, const String& string, int32_t occurance, int32_t start, const Array* forbiddenKeywords);
