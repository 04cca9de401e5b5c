#pragma once

#include "Platform/Core/Runtime/Ref.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Array;
class Object;
class String;
enum class ComparisonResult;

// Orders elements by a list of sort orderings (SRSortOrdering.h) the way
// sortedArrayUsingSortOrderings does, with each element's values taken once into a key: texts
// case-folded, dates broken into their calendar fields. Comparing two keys allocates nothing, so a
// sort costs one key per element and a list kept sorted can place newcomers by binary search.
class SRSorter {
public:
    // What an element has under one ordering.
    struct Value {
        enum class Kind : uint8_t { Missing, Text, Number, Date, Other };
        Kind kind = Kind::Missing;
        // The number (Number), the value itself (Other); nil otherwise.
        Ref<Object> object;
        // Text: the case-folded text.
        std::u16string foldedText;
        // Date: year, month, day, hour, minute and second in the date's own time zone.
        std::array<int, 6> dateFields {};
    };
    // An element's values, one per ordering; the first is kept inline, since most sorts have one.
    class Key {
    public:
        Key() = default;
        explicit Key(size_t count) : further_(count > 1 ? count - 1 : 0) {}
        const Value& operator[](size_t index) const { return index == 0 ? first_ : further_[index - 1]; }
        Value& operator[](size_t index) { return index == 0 ? first_ : further_[index - 1]; }

    private:
        Value first_;
        std::vector<Value> further_;
    };

    // Orderings that are no SRSortOrdering are skipped; nil sorts nothing.
    explicit SRSorter(const Array* sortOrderings);

    // NO when there is no ordering: elements then keep their order.
    bool ordersElements() const noexcept { return !orderings_.empty(); }
    Key keyOf(Object& element) const;
    // The key of an element without a value for any ordering.
    Key keyWithoutValues() const { return Key(orderings_.size()); }
    // YES when an element of the first key belongs after one of the second. Values of kinds that
    // cannot be compared leave the pair in its order (both answers NO).
    bool comesAfter(const Key& first, const Key& second) const;
    // The indexes of the keys in sorted order; equal keys keep their order.
    std::vector<size_t> stableOrder(const std::vector<Key>& keys) const;

private:
    struct Ordering {
        Ref<String> key;
        bool ascending;
    };
    // The value a missing one counts as next to the other value; nil where its kind has none.
    const Value* standInForMissingValue(const Value& other) const;
    // nullopt when the values cannot be compared.
    std::optional<ComparisonResult> compareValues(const Value& first, const Value& second) const;

    std::vector<Ordering> orderings_;
    // A missing value counts as the empty text, as -1 or as the distant past.
    Value missingText_;
    Value missingNumber_;
    Value missingDate_;
};
