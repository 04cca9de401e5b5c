#pragma once

// The result records of a simulation run, held compactly. A record keeps one 8-byte slot per
// value: plain numbers and the time as their value (the time's single-precision base kept aside
// to make its decimal again), and other objects (the width, a start value that has not changed)
// as an index into a list where consecutive records share one entry. The keys and kinds of the slots are a layout kept once for a stretch
// of records with the same keys. A record's dictionary is made only when it is asked for, with
// the keys, order and values the run's state held; a plot reads the numbers where they are kept.

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Array;
class Dictionary;
class Object;
class String;

class SDMSimulationRecords {
public:
    // Keeps the entries of `state` whose keys `excluded` lacks. The value `time` was made from
    // `timeBase` and `exponent` by numberForBase and is kept as its number and its base.
    void append(const Dictionary& state, const Dictionary& excluded, const Object* time, float timeBase, int exponent);
    size_t count() const noexcept { return count_; }
    Ref<Dictionary> recordAt(size_t index) const;
    // The records from `from` up to, not including, `to`.
    Ref<Array> records(size_t from, size_t to) const;
    // Hands `visit`, record by record from `from` up to, not including, `to`, the numbers under
    // `keys` in their order: not-a-number where the record has no number there.
    using NumbersVisitor = std::function<void(const double* numbers)>;
    void visitNumbers(size_t from, size_t to, const std::vector<const String*>& keys, const NumbersVisitor& visit) const;
    // The same numbers key by key: appends to `columns[k]` those under `keys[k]`.
    void appendNumbers(size_t from, size_t to, const std::vector<const String*>& keys, const std::vector<std::vector<double>*>& columns) const;
    // The record's "t" as a number; none when it has no number there.
    std::optional<double> timeAt(size_t index) const;
    // The smallest and greatest finite number under the key among the records from `from` up to,
    // not including, `to`; none when there is none.
    std::optional<std::pair<double, double>> rangeOf(const String& key, size_t from, size_t to) const;
    // The same for each key, in one pass over the records.
    using Ranges = std::vector<std::optional<std::pair<double, double>>>;
    Ranges rangesOf(const std::vector<const String*>& keys, size_t from, size_t to) const;

private:
    enum class Kind : uint8_t { Real, Int, LongLong, Time, Shared };
    union Slot {
        double real;
        long long integer;
        uint64_t shared;
    };
    struct Layout {
        std::vector<Ref<Object>> keys;
        std::vector<Kind> kinds;
        int exponent = 0;
    };
    // Records from `firstRecord` on share a layout; their slots follow one another from `firstSlot`.
    struct Stretch {
        size_t firstRecord = 0;
        size_t firstSlot = 0;
        size_t layout = 0;
    };

    const Stretch& stretchOf(size_t index) const;
    const Slot* slotsOf(size_t index, const Layout*& layout) const;
    Ref<Object> valueOf(size_t index, const Slot& slot, Kind kind, int exponent) const;
    std::optional<double> numberOf(const Slot& slot, Kind kind) const;
    // Where the layout keeps the key; SIZE_MAX when nowhere.
    static size_t positionOf(const Layout& layout, const String& key);
    // What visitNumbers does, with `visit` called inline.
    template <typename Visit>
    void forEachNumbers(size_t from, size_t to, const std::vector<const String*>& keys, const Visit& visit) const;
    bool scratchHasLayout(const Layout& layout, int exponent) const;
    size_t layoutForScratch(int exponent);

    std::vector<Layout> layouts_;
    std::vector<Stretch> stretches_;
    std::vector<Slot> slots_;
    std::vector<Ref<Object>> shared_;
    std::vector<float> timeBases_;
    size_t count_ = 0;

    // The entries of the record being appended, and the objects the last record shared.
    struct Entry {
        const Object* key;
        Kind kind;
        Slot slot;
        Object* value;
    };
    std::vector<Entry> scratch_;
    std::vector<std::pair<const Object*, uint64_t>> lastShared_;
};
