/*
 * Orders markers by location alone, so two of different kind or length at the same location
 * compare as the same.
 */
#include "Baserik/Markup/TagOccurance.h"

#include "Platform/Core/Runtime/ClassBuilder.h"

ComparisonResult TagOccurance::compare(const TagOccurance& other) const noexcept
{
    if (range_.location == other.range_.location)
        return ComparisonResult::Same;
    return range_.location < other.range_.location ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

DEFINE_CLASS(TagOccurance, Object, c.keyAccessor("kind", &TagOccurance::kind););
