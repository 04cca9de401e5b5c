/*
 * Turns elements into keys of comparable values and orders those keys. The constructor reads the
 * orderings and prepares what a missing value counts as; keyOf then fills one slot per ordering,
 * and comesAfter walks two keys slot by slot until one decides. Keys match orderings by position,
 * so a key may only be compared by a sorter with the same orderings that made it.
 */
#include "Baserik/Dates/SRSorter.h"

#include "Baserik/Dates/SRSortOrdering.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/StringSearch.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// 0001-01-01 00:00:00 UTC, before every date the system stores.
Ref<Date> distantPast()
{
    // Permanently retained, like the platform's shared constant values.
    static Date* const date = [] {
        // The reference date is 1 January 2001, and 2000 Gregorian years are 730485 days of 86400
        // seconds. The object is never released, so it outlives other static objects at exit.
        Ref<Date> created = Date::dateWithTimeIntervalSinceReferenceDate(-63113904000.0);
        return created.leak();
    }();
    return Ref<Date>(date);
}

std::array<int, 6> calendarFieldsOf(const Date& date)
{
    return {date.yearOfCommonEra(), date.monthOfYear(), date.dayOfMonth(), date.hourOfDay(), date.minuteOfHour(),
        date.secondOfMinute()};
}

// A key that names a side-effect-free accessor of the object's class calls it, so that it takes
// precedence over a class's own valueForKey: (a dictionary's entries, for instance).
Ref<Object> sortValue(Object& object, const String& key)
{
    if (const Method* accessor = object.objectClass().keyAccessor(key))
        return nilForNull(accessor->invoke(object, {}));
    return nilForNull(object.valueForKey(key));
}

template <class T>
ComparisonResult orderOf(const T& left, const T& right)
{
    return left < right ? ComparisonResult::Ascending : right < left ? ComparisonResult::Descending : ComparisonResult::Same;
}

} // namespace

SRSorter::SRSorter(const Array* sortOrderings)
{
    if (sortOrderings) {
        for (const Ref<Object>& element : *sortOrderings) {
            if (auto* ordering = as<SRSortOrdering>(element.get()))
                orderings_.push_back({ordering->key(), ordering->ascending()});
        }
    }
    missingText_.kind = Value::Kind::Text;
    missingNumber_.kind = Value::Kind::Number;
    // A missing number therefore sorts before 0, equal to -1 and after -5.
    missingNumber_.object = Number::numberWithInt(-1);
    missingDate_.kind = Value::Kind::Date;
    missingDate_.dateFields = calendarFieldsOf(*distantPast());
}

SRSorter::Key SRSorter::keyOf(Object& element) const
{
    Key key(orderings_.size());
    for (size_t index = 0; index < orderings_.size(); ++index) {
        Value& value = key[index];
        Ref<Object> found = sortValue(element, *orderings_[index].key);
        // The slot keeps its initial kind, Missing, and its place, so later values still line up
        // with their orderings.
        if (!found)
            continue;
        if (auto* text = as<String>(found.get())) {
            value.kind = Value::Kind::Text;
            // Folded here once, so that comparing two texts later is a plain comparison of code
            // units.
            value.foldedText = foldedCase(text->characters());
        } else if (as<Number>(found.get())) {
            value.kind = Value::Kind::Number;
            value.object = std::move(found);
        } else if (auto* date = as<Date>(found.get())) {
            value.kind = Value::Kind::Date;
            value.dateFields = calendarFieldsOf(*date);
        } else {
            value.kind = Value::Kind::Other;
            value.object = std::move(found);
        }
    }
    return key;
}

// The pointer leads to a member of the sorter and is valid as long as the sorter lives.
const SRSorter::Value* SRSorter::standInForMissingValue(const Value& other) const
{
    switch (other.kind) {
    case Value::Kind::Text:
        return &missingText_;
    case Value::Kind::Number:
        return &missingNumber_;
    case Value::Kind::Date:
        return &missingDate_;
    case Value::Kind::Missing:
    case Value::Kind::Other:
        break;
    }
    return nullptr;
}

std::optional<ComparisonResult> SRSorter::compareValues(const Value& first, const Value& second) const
{
    const Value* left = &first;
    const Value* right = &second;
    if (left->kind == Value::Kind::Missing && right->kind == Value::Kind::Missing)
        return ComparisonResult::Same;
    if (left->kind == Value::Kind::Missing)
        left = standInForMissingValue(*right);
    else if (right->kind == Value::Kind::Missing)
        right = standInForMissingValue(*left);
    // A null pointer here means a missing value met one of kind Other. Equal kinds are also what
    // makes the casts to Number below valid.
    if (!left || !right || left->kind != right->kind)
        return std::nullopt;
    switch (left->kind) {
    case Value::Kind::Text:
        return orderOf(left->foldedText, right->foldedText);
    case Value::Kind::Number:
        return static_cast<const Number&>(*left->object).compare(static_cast<const Number&>(*right->object));
    case Value::Kind::Date:
        return orderOf(left->dateFields, right->dateFields);
    case Value::Kind::Missing:
    case Value::Kind::Other:
        break;
    }
    return std::nullopt;
}

bool SRSorter::comesAfter(const Key& first, const Key& second) const
{
    for (size_t index = 0; index < orderings_.size(); ++index) {
        const std::optional<ComparisonResult> result = compareValues(first[index], second[index]);
        // An incomparable pair ends the walk, so later orderings are not asked; equal values go on
        // to the next one.
        if (!result)
            return false;
        if (*result == ComparisonResult::Same)
            continue;
        // For "b" against "a" the result is Descending, so "b" comes after when ascending and
        // before when descending.
        return orderings_[index].ascending ? *result == ComparisonResult::Descending : *result == ComparisonResult::Ascending;
    }
    return false;
}

std::vector<size_t> SRSorter::stableOrder(const std::vector<Key>& keys) const
{
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort asks whether left goes before right, which is comesAfter with the arguments
    // swapped. Indexes start in ascending order, so ties keep it: the texts "b", "a", "B" give 1,
    // 0, 2.
    if (ordersElements())
        std::stable_sort(order.begin(), order.end(), [&](size_t left, size_t right) { return comesAfter(keys[right], keys[left]); });
    return order;
}
