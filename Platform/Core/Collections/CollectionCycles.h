#pragma once

// Hashing and comparing collections that may contain themselves, directly or through other
// collections (mutable collections can be made to). Included by the collection classes only.

#include <cstddef>

class Object;

// What an element adds to its collection's hash: a nested array, dictionary or set adds nothing,
// so hashing never descends into nested collections (and ends for every collection), and a
// collection's hash does not change when a collection nested in it changes.
size_t elementHash(const Object& element);

// Marks a pair of collections as being compared on this thread while it lives. A comparison of
// the same pair (in either order) met again inside counts as equal: two collections are equal
// unless a finite walk through them tells them apart, which also ends for collections that
// contain themselves.
class CollectionComparison {
public:
    CollectionComparison(const Object& left, const Object& right);
    ~CollectionComparison();
    CollectionComparison(const CollectionComparison&) = delete;
    CollectionComparison& operator=(const CollectionComparison&) = delete;

    // Whether the pair was already being compared when this comparison began.
    bool isRepeated() const noexcept { return repeated_; }

private:
    bool repeated_;
};
