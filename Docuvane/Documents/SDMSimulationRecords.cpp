/*
 * Stores records as rows of slots in one long array, with their keys and kinds of value kept once
 * per layout. append() takes a state apart into slots and opens a new stretch whenever the layout
 * changes; readers go from a record's index to its stretch, and from there to its layout and first
 * slot. Values that are not plain numbers stay objects in a shared list, and their slots hold the
 * position there. Whole records are rebuilt as dictionaries on demand, while ranges and columns of
 * numbers are read straight from the slots.
 */
#include "Docuvane/Documents/SDMSimulationRecords.h"

#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

void SDMSimulationRecords::append(const Dictionary& state, const Dictionary& excluded, const Object* time, float timeBase, int exponent)
{
    // The scratch entries hold bare pointers into the given state, so they are good for this call
    // only.
    scratch_.clear();
    for (const auto& [key, value] : state.entries()) {
        if (excluded.objectForKey(*key))
            continue;
        Entry entry {key.get(), Kind::Shared, {}, value.get()};
        // Only the exact class qualifies: a subclass of Number stays a shared object, so that
        // reading gives back that object and not a plain number.
        const auto* number = value->isMemberOf(Number::staticClass()) ? static_cast<const Number*>(value.get()) : nullptr;
        const TypeCode type = number ? number->objCType() : TypeCode::Object;
        // The time is recognised by identity, so another entry with an equal number is not
        // mistaken for it. This comes before the tests of type, which would otherwise file a
        // double time as an ordinary real.
        if (value.get() == time) {
            entry.kind = Kind::Time;
            auto* timeNumber = as<Number>(value.get());
            entry.slot.real = timeNumber ? timeNumber->doubleValue() : std::numeric_limits<double>::quiet_NaN();
        } else if (type == TypeCode::Double) {
            entry.kind = Kind::Real;
            entry.slot.real = number->doubleValue();
        } else if (type == TypeCode::Int || type == TypeCode::LongLong) {
            // The two integer kinds share a slot field but stay apart in the layout, so that
            // valueOf() can return the type that came in. Numbers of other types remain shared.
            entry.kind = type == TypeCode::Int ? Kind::Int : Kind::LongLong;
            entry.slot.integer = number->longLongValue();
        }
        scratch_.push_back(entry);
    }
    // Records with layouts A, A, B, A make three stretches, starting at records 0, 2 and 3, but
    // just two layouts.
    if (stretches_.empty() || !scratchHasLayout(layouts_[stretches_.back().layout], exponent)) {
        stretches_.push_back({count_, slots_.size(), layoutForScratch(exponent)});
        // The positions now belong to other keys, so what was last seen at each of them no longer
        // applies.
        lastShared_.assign(scratch_.size(), {nullptr, 0});
    }
    for (size_t index = 0; index < scratch_.size(); ++index) {
        Entry& entry = scratch_[index];
        if (entry.kind == Kind::Shared) {
            // Consecutive records holding the same object share its entry.
            if (lastShared_[index].first != entry.value) {
                // The index is read before the object is added, which makes it the object's own
                // place. Comparing addresses across calls works because the shared list holds on
                // to the object, so its address cannot pass to another one.
                lastShared_[index] = {entry.value, shared_.size()};
                shared_.emplace_back(entry.value);
            }
            entry.slot.shared = lastShared_[index].second;
        }
        slots_.push_back(entry.slot);
    }
    // Every record gets a time base, even one without a time entry, so the list can be indexed by
    // record.
    timeBases_.push_back(timeBase);
    ++count_;
}

// Keys are compared position by position, so the same keys in another order are another layout.
// The exponent belongs to the layout because valueOf() needs it to rebuild times.
bool SDMSimulationRecords::scratchHasLayout(const Layout& layout, int exponent) const
{
    if (layout.exponent != exponent || layout.keys.size() != scratch_.size())
        return false;
    for (size_t index = 0; index < scratch_.size(); ++index) {
        const Object* key = layout.keys[index].get();
        if (layout.kinds[index] != scratch_[index].kind || (key != scratch_[index].key && !key->isEqual(scratch_[index].key)))
            return false;
    }
    return true;
}

size_t SDMSimulationRecords::layoutForScratch(int exponent)
{
    // An earlier layout is used again, so states alternating between two shapes add stretches but
    // no layouts.
    const auto found = std::find_if(layouts_.begin(), layouts_.end(), [&](const Layout& layout) { return scratchHasLayout(layout, exponent); });
    if (found != layouts_.end())
        return static_cast<size_t>(found - layouts_.begin());
    Layout layout;
    layout.exponent = exponent;
    for (const Entry& entry : scratch_) {
        // The layout takes references to the keys, since it outlives the state they came from.
        layout.keys.emplace_back(const_cast<Object*>(entry.key));
        layout.kinds.push_back(entry.kind);
    }
    layouts_.push_back(std::move(layout));
    return layouts_.size() - 1;
}

const SDMSimulationRecords::Stretch& SDMSimulationRecords::stretchOf(size_t index) const
{
    // Finds the first stretch starting after the record and steps back one. With starts 0, 5 and
    // 9, record 7 finds 9 and belongs to 5. The first stretch starts at 0, so there is one to step
    // back to as soon as a record exists.
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), index, [](size_t wanted, const Stretch& stretch) { return wanted < stretch.firstRecord; });
    return *(after - 1);
}

// With a stretch starting at record 5 and slot 20 and four keys, record 7 begins at slot 20 + 2·4
// = 28. The index must be below the count, which is not checked here. Both pointers lead into
// vectors that append() may move, so they must not be kept across it.
const SDMSimulationRecords::Slot* SDMSimulationRecords::slotsOf(size_t index, const Layout*& layout) const
{
    const Stretch& stretch = stretchOf(index);
    layout = &layouts_[stretch.layout];
    return &slots_[stretch.firstSlot + (index - stretch.firstRecord) * layout->keys.size()];
}

Ref<Object> SDMSimulationRecords::valueOf(size_t index, const Slot& slot, Kind kind, int exponent) const
{
    switch (kind) {
    case Kind::Real:
        return Number::numberWithDouble(slot.real);
    case Kind::Int:
        return Number::numberWithInt(static_cast<int>(slot.integer));
    case Kind::LongLong:
        return Number::numberWithLongLong(slot.integer);
    case Kind::Time:
        // The time is made anew from the record's base and the layout's exponent; the double in
        // its slot serves the numeric readers only.
        return numberForBase(timeBases_[index], exponent);
    case Kind::Shared:
        break;
    }
    return shared_[slot.shared];
}

// Nothing comes back only for a shared object that is no number. A long integer beyond 2^53 may be
// rounded here, while valueOf() returns it exactly.
std::optional<double> SDMSimulationRecords::numberOf(const Slot& slot, Kind kind) const
{
    switch (kind) {
    case Kind::Real:
    case Kind::Time:
        return slot.real;
    case Kind::Int:
    case Kind::LongLong:
        return static_cast<double>(slot.integer);
    case Kind::Shared:
        break;
    }
    if (auto* number = as<Number>(shared_[slot.shared].get()))
        return number->doubleValue();
    return std::nullopt;
}

Ref<Dictionary> SDMSimulationRecords::recordAt(size_t index) const
{
    const Layout* layout = nullptr;
    const Slot* slots = slotsOf(index, layout);
    std::vector<Dictionary::Entry> entries;
    entries.reserve(layout->keys.size());
    for (size_t position = 0; position < layout->keys.size(); ++position)
        entries.emplace_back(layout->keys[position], valueOf(index, slots[position], layout->kinds[position], layout->exponent));
    return Dictionary::withEntries(entries);
}

Ref<Array> SDMSimulationRecords::records(size_t from, size_t to) const
{
    Array::Elements elements;
    to = std::min(to, count_);
    // The test keeps the unsigned difference from wrapping: from 10 to 4 reserves nothing and
    // gives an empty array.
    elements.reserve(to > from ? to - from : 0);
    for (size_t index = from; index < to; ++index)
        elements.emplace_back(recordAt(index));
    return Array::withElements(std::move(elements));
}

std::optional<double> SDMSimulationRecords::timeAt(size_t index) const
{
    const Layout* layout = nullptr;
    const Slot* slots = slotsOf(index, layout);
    for (size_t position = 0; position < layout->keys.size(); ++position) {
        // The time is looked up by its key and not by its kind, so a "t" stored as an ordinary
        // number is found as well.
        if (layout->keys[position]->isEqual("t"_s.get()))
            return numberOf(slots[position], layout->kinds[position]);
    }
    return std::nullopt;
}

namespace {

constexpr size_t Missing = SIZE_MAX;
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

size_t SDMSimulationRecords::positionOf(const Layout& layout, const String& key)
{
    const auto found = std::find_if(layout.keys.begin(), layout.keys.end(), [&](const Ref<Object>& each) { return each->isEqual(&key); });
    return found == layout.keys.end() ? Missing : static_cast<size_t>(found - layout.keys.begin());
}

// One pass over the records' slots, stretch by stretch, the keys' positions found once a stretch.
template <typename Visit>
void SDMSimulationRecords::forEachNumbers(size_t from, size_t to, const std::vector<const String*>& keys, const Visit& visit) const
{
    // One buffer serves all records, so a visitor has to copy the numbers it wants to keep.
    std::vector<size_t> positions(keys.size());
    std::vector<double> numbers(keys.size());
    to = std::min(to, count_);
    while (from < to) {
        const Stretch& stretch = stretchOf(from);
        const Layout& layout = layouts_[stretch.layout];
        // A stretch ends where the next one starts, and the last one at the limit. With starts 0
        // and 5, records 3 to 7 are read as 3 and 4, then 5 and 6.
        const size_t end = &stretch == &stretches_.back() ? to : std::min(to, (&stretch + 1)->firstRecord);
        for (size_t key = 0; key < keys.size(); ++key)
            positions[key] = positionOf(layout, *keys[key]);
        const size_t width = layout.keys.size();
        const Slot* slots = &slots_[stretch.firstSlot + (from - stretch.firstRecord) * width];
        for (size_t index = from; index < end; ++index, slots += width) {
            for (size_t key = 0; key < keys.size(); ++key) {
                const size_t position = positions[key];
                // A missing key and a value that is no number both become NaN, so the visitor gets
                // one number per key for every record.
                numbers[key] = position == Missing ? NotANumber : numberOf(slots[position], layout.kinds[position]).value_or(NotANumber);
            }
            visit(numbers.data());
        }
        from = end;
    }
}

std::optional<std::pair<double, double>> SDMSimulationRecords::rangeOf(const String& key, size_t from, size_t to) const
{
    return rangesOf({&key}, from, to).front();
}

SDMSimulationRecords::Ranges SDMSimulationRecords::rangesOf(const std::vector<const String*>& keys, size_t from, size_t to) const
{
    std::vector<double> lowest(keys.size(), std::numeric_limits<double>::infinity()), highest(keys.size(), -std::numeric_limits<double>::infinity());
    forEachNumbers(from, to, keys, [&](const double* numbers) {
        for (size_t key = 0; key < keys.size(); ++key) {
            if (std::isfinite(numbers[key])) {
                lowest[key] = std::min(lowest[key], numbers[key]);
                highest[key] = std::max(highest[key], numbers[key]);
            }
        }
    });
    Ranges ranges(keys.size());
    for (size_t key = 0; key < keys.size(); ++key) {
        // A key without a finite number still has its lowest at infinity and its highest at minus
        // infinity, so its range stays unset.
        if (lowest[key] <= highest[key])
            ranges[key] = std::pair {lowest[key], highest[key]};
    }
    return ranges;
}

void SDMSimulationRecords::appendNumbers(size_t from, size_t to, const std::vector<const String*>& keys, const std::vector<std::vector<double>*>& columns) const
{
    const size_t added = std::min(to, count_) > from ? std::min(to, count_) - from : 0;
    // Capacities by powers of two, so that a column grown report by report is moved seldom.
    for (std::vector<double>* column : columns)
        column->reserve(std::bit_ceil(column->size() + added));
    forEachNumbers(from, to, keys, [&](const double* numbers) {
        // NaN is appended too: all columns grow by the same count, and callers such as keep() rely
        // on one index meaning the same record in each.
        for (size_t key = 0; key < keys.size(); ++key)
            columns[key]->push_back(numbers[key]);
    });
}

void SDMSimulationRecords::visitNumbers(size_t from, size_t to, const std::vector<const String*>& keys, const NumbersVisitor& visit) const
{
    forEachNumbers(from, to, keys, visit);
}
