#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Values/String.h"

class Array;

// One step of a sort: a key (or the name of a side-effect-free accessor) and a direction.
class SRSortOrdering : public Object {
    OBJECT_CLASS(SRSortOrdering)
public:
    SRSortOrdering(const String& key, bool ascending);
    static Ref<SRSortOrdering> sortOrderingWithKey(const String& key, bool ascending);

    const Ref<String>& key() const noexcept { return key_; }
    bool ascending() const noexcept { return ascending_; }

private:
    Ref<String> key_;
    bool ascending_;
};

// Sorting arrays of objects or dictionaries by a list of orderings. An element's value for an
// ordering is what its registered accessor of the key's name answers, else its valueForKey:; the
// null value counts as missing. Texts compare ignoring case, numbers by value, dates by their
// calendar fields (SRCalendarDateExtension.h). A missing value sorts as the empty text against a
// text, as -1 against a number and before every date; against any other kind, and for values of
// different kinds, the pair is incomparable and keeps its order. Later orderings decide between
// elements equal by the earlier ones.

// A sorted mutable copy, stable: elements that compare equal keep their order. nil orderings
// answer the receiver itself.
Ref<Array> sortedArrayUsingSortOrderings(const Array& self, const Array* sortOrderings);
// YES when the first object comes after the second by the orderings; the receiver plays no part.
bool exchange(const Array& self, Object* first, Object* second, const Array* keyOrderArray);
