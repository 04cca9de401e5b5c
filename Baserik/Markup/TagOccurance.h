#pragma once

#include "Platform/Core/Values/String.h"

// One marker found in a text by the tag scanner's marker search: its kind (TagOccuranceKind in
// TagScanner.h) and where it lies. Occurrences order by location.
class TagOccurance : public Object {
    OBJECT_CLASS(TagOccurance)
public:
    TagOccurance(int kind, Range range) : kind_(kind), range_(range) {}

    int kind() const noexcept { return kind_; }
    Range range() const noexcept { return range_; }
    ComparisonResult compare(const TagOccurance& other) const noexcept;

private:
    int kind_;
    Range range_;
};
