/*
 * Sorts arrays by handing the orderings to an SRSorter, which turns each element into a key and
 * answers the sorted indexes; the elements are then copied out in that order.
 */
#include "Baserik/Dates/SRSortOrdering.h"

#include "Baserik/Dates/SRSorter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

#include <vector>

DEFINE_CLASS(SRSortOrdering, Object,
    c.keyAccessor("key", &SRSortOrdering::key);
    c.keyAccessor("ascending", &SRSortOrdering::ascending););

SRSortOrdering::SRSortOrdering(const String& key, bool ascending)
    : key_(as<String>(key.copy()))
    , ascending_(ascending)
{
}

Ref<SRSortOrdering> SRSortOrdering::sortOrderingWithKey(const String& key, bool ascending)
{
    return make<SRSortOrdering>(key, ascending);
}

Ref<Array> sortedArrayUsingSortOrderings(const Array& self, const Array* sortOrderings)
{
    // Hands out the receiver itself, so the caller shares it; the other paths answer a new mutable
    // array.
    if (!sortOrderings)
        return Ref<Array>(const_cast<Array*>(&self));
    const SRSorter sorter(sortOrderings);
    const Array::Elements& elements = self.elements();
    if (elements.size() < 2 || !sorter.ordersElements())
        return MutableArray::withArray(self);

    std::vector<SRSorter::Key> keys;
    keys.reserve(elements.size());
    // Keys are taken once, before sorting, so accessors run once per element and not per
    // comparison.
    for (const Ref<Object>& element : elements)
        keys.push_back(sorter.keyOf(*element));
    Array::Elements sorted;
    sorted.reserve(elements.size());
    for (size_t index : sorter.stableOrder(keys))
        sorted.push_back(elements[index]);
    return make<MutableArray>(std::move(sorted));
}

bool exchange(const Array&, Object* first, Object* second, const Array* keyOrderArray)
{
    if (!first || !second || !keyOrderArray)
        return false;
    const SRSorter sorter(keyOrderArray);
    // Equal and incomparable pairs both answer NO, as does a nil argument above.
    return sorter.comesAfter(sorter.keyOf(*first), sorter.keyOf(*second));
}
