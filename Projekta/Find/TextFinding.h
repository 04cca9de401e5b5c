#pragma once

#include "Platform/Core/Values/Range.h"

class String;

// -[NSString(NSStringTextFinding) findString:selectedRange:options:wrap:]: the next occurrence of
// the string after the selection (before it with BackwardsSearch among the options), on to the
// other side of the selection when wrap is set. The selection itself is never searched. Answers
// the occurrence, else a range of length 0 at NotFound; an empty string is found nowhere.
Range findString(const String& self, const String& string, Range selectedRange, unsigned options, bool wrap);
