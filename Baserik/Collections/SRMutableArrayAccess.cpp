/*
 * Replaces a stretch of a mutable array by one object, after checks that leave the array untouched
 * when they throw.
 */
#include "Baserik/Collections/SRMutableArrayAccess.h"

#include "Platform/Core/Runtime/Exception.h"

#include <fmt/format.h>

void replaceObjectsInRange(MutableArray& self, Range range, Object* object)
{
    if (!object)
        throw InvalidArgumentException("replaceObjectsInRange: the replacing object is nil");
    // The last test catches a location plus length that wraps around to a small end.
    if (!range.found() || range.end() > self.count() || range.end() < range.location) {
        throw RangeException(fmt::format("replaceObjectsInRange: range {{{}, {}}} lies beyond the end of an array of {} elements",
            range.location, range.length, self.count()));
    }
    auto& elements = self.mutableElements();
    auto first = elements.begin() + static_cast<std::ptrdiff_t>(range.location);
    // A range of length 0 erases nothing, so the object is purely inserted at the location.
    first = elements.erase(first, first + static_cast<std::ptrdiff_t>(range.length));
    elements.insert(first, Ref<Object>(object));
}
