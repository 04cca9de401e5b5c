#include "Baserik/Dates/SRSortOrdering.h"

#include "Baserik/Dates/SRCalendarDateExtension.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

DEFINE_CLASS(SRSortOrdering, Object,
    c.keyAccessor("key", &SRSortOrdering::key);
    c.keyAccessor("ascending", &SRSortOrdering::ascending););

namespace {

using SortValues = std::vector<Ref<Object>>;

// 0001-01-01 00:00:00 UTC, before every date the system stores.
Ref<Date> distantPast()
{
    // Permanently retained, like the platform's shared constant values.
    static Date* const date = [] {
        Ref<Date> created = Date::dateWithTimeIntervalSinceReferenceDate(-63113904000.0);
        created->retain();
        return created.get();
    }();
    return Ref<Date>(date);
}

// A key that names a side-effect-free accessor of the object's class calls it, so that it takes
// precedence over a class's own valueForKey: (a dictionary's entries, for instance).
Ref<Object> sortValue(Object& object, const String& key)
{
    if (const Method* accessor = object.objectClass().keyAccessor(key))
        return nilForNull(accessor->invoke(object, {}));
    return nilForNull(object.valueForKey(key));
}

std::vector<const SRSortOrdering*> orderingsOf(const Array& orderings)
{
    std::vector<const SRSortOrdering*> result;
    for (const Ref<Object>& element : orderings) {
        if (auto* ordering = as<SRSortOrdering>(element.get()))
            result.push_back(ordering);
    }
    return result;
}

SortValues sortValuesOf(Object& object, const std::vector<const SRSortOrdering*>& orderings)
{
    SortValues values;
    values.reserve(orderings.size());
    for (const SRSortOrdering* ordering : orderings)
        values.push_back(sortValue(object, *ordering->key()));
    return values;
}

// What a missing value counts as next to the other value; nil where the kind has no stand-in.
Ref<Object> standInForMissingValue(const Object& other)
{
    if (as<const String>(&other))
        return String::string();
    if (as<const Number>(&other))
        return Number::numberWithInt(-1);
    if (as<const Date>(&other))
        return distantPast();
    return nullptr;
}

// nullopt when the values cannot be compared.
std::optional<ComparisonResult> compareSortValues(Ref<Object> first, Ref<Object> second)
{
    if (!first && !second)
        return ComparisonResult::Same;
    if (!first)
        first = standInForMissingValue(*second);
    else if (!second)
        second = standInForMissingValue(*first);
    if (!first || !second)
        return std::nullopt;
    if (auto* text = as<String>(first.get()); text && as<String>(second.get()))
        return text->caseInsensitiveCompare(*as<String>(second.get()));
    if (auto* number = as<Number>(first.get()); number && as<Number>(second.get()))
        return number->compare(*as<Number>(second.get()));
    if (auto* date = as<Date>(first.get()); date && as<Date>(second.get()))
        return compare(*date, second.get());
    return std::nullopt;
}

bool comesAfter(const SortValues& first, const SortValues& second, const std::vector<const SRSortOrdering*>& orderings)
{
    for (size_t index = 0; index < orderings.size(); ++index) {
        std::optional<ComparisonResult> result = compareSortValues(first[index], second[index]);
        if (!result)
            return false;
        if (*result == ComparisonResult::Same)
            continue;
        return orderings[index]->ascending() ? *result == ComparisonResult::Descending
                                             : *result == ComparisonResult::Ascending;
    }
    return false;
}

} // namespace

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
    if (!sortOrderings)
        return Ref<Array>(const_cast<Array*>(&self));
    std::vector<const SRSortOrdering*> orderings = orderingsOf(*sortOrderings);
    const Array::Elements& elements = self.elements();
    if (elements.size() < 2 || orderings.empty())
        return MutableArray::withArray(self);

    std::vector<SortValues> values;
    values.reserve(elements.size());
    for (const Ref<Object>& element : elements)
        values.push_back(sortValuesOf(*element, orderings));
    std::vector<size_t> order(elements.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](size_t left, size_t right) { return comesAfter(values[right], values[left], orderings); });

    Array::Elements sorted;
    sorted.reserve(elements.size());
    for (size_t index : order)
        sorted.push_back(elements[index]);
    return make<MutableArray>(std::move(sorted));
}

bool exchange(const Array&, Object* first, Object* second, const Array* keyOrderArray)
{
    if (!first || !second || !keyOrderArray)
        return false;
    std::vector<const SRSortOrdering*> orderings = orderingsOf(*keyOrderArray);
    return comesAfter(sortValuesOf(*first, orderings), sortValuesOf(*second, orderings), orderings);
}
