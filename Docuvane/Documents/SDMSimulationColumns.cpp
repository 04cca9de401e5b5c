/*
 * Copies a run's numbers into plain columns and answers from those copies which values and points
 * lie in the shown window. follow() and extend() both go through keep(), which appends the records
 * still lacking and then completes the blocks of extremes; ranges() and visitPoints() only read
 * the result. The time column and every quantity's column have the same length and share the
 * record index. The names and the quantities run in parallel, so a change of names has to go
 * together with forget(), which makes one empty quantity for each name.
 */
#include "Docuvane/Documents/SDMSimulationColumns.h"

#include "Docuvane/Documents/SDMDifferentialSimulationRun.h"
#include "Platform/Core/Values/String.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A record's block on level k is its index shifted right by 4·(k+1): record 300 lies in block 18
// of level 0 and in block 1 of level 1.
constexpr unsigned FanoutBits = 4; // blocks of 16 records, 16 blocks, …
constexpr size_t None = SIZE_MAX;

} // namespace

// The records of a stretch holding its lowest and highest finite value (the first of equal ones),
// with those values, so that comparing blocks reads no record; None when none is finite.
struct SDMSimulationColumns::Extremes {
    size_t lowest = None;
    size_t highest = None;
    // The infinities lose against every finite value, and merging an empty stretch into another
    // changes nothing.
    double lowestValue = std::numeric_limits<double>::infinity();
    double highestValue = -std::numeric_limits<double>::infinity();
};

// A quantity's numbers, and its extremes over blocks: levels[k][j] covers the records from
// j·16^(k+1) up to, not including, (j+1)·16^(k+1), once they are all there.
struct SDMSimulationColumns::Quantity {
    std::vector<double> values;
    std::vector<std::vector<Extremes>> levels;

    // The strict comparisons keep the earlier record of equal ones, provided the stretches are
    // merged in rising order.
    static void take(Extremes& into, const Extremes& from)
    {
        if (from.lowestValue < into.lowestValue)
            into.lowest = from.lowest, into.lowestValue = from.lowestValue;
        if (from.highestValue > into.highestValue)
            into.highest = from.highest, into.highestValue = from.highestValue;
    }

    Extremes extremesOfRecord(size_t index) const
    {
        const double value = values[index];
        return std::isfinite(value) ? Extremes {index, index, value, value} : Extremes {};
    }

    // Brings the blocks up to the records from `from` on, which they lacked: each level holds its
    // full blocks, each block made from the sixteen below it.
    void extendBlocks(size_t from)
    {
        const size_t count = values.size();
        // Levels are built upwards because each one reads the level below. With 300 records, level
        // 0 has 18 blocks and level 1 has one; the last 12 records are in no block yet.
        for (size_t level = 0, bits = FanoutBits; (size_t {1} << bits) <= count; ++level, bits += FanoutBits) {
            if (level == levels.size())
                levels.emplace_back();
            std::vector<Extremes>& blocks = levels[level];
            // Capacities by powers of two, as the numbers' own, so that a level is moved seldom.
            blocks.reserve(std::bit_ceil(count >> bits));
            blocks.resize(count >> bits);
            // Starts at the first block that was not full before. Growing from 20 to 40 records
            // computes block 1 of level 0 and leaves block 0 alone.
            for (size_t block = from >> bits; block < blocks.size(); ++block) {
                const size_t begin = block << FanoutBits, end = (block + 1) << FanoutBits;
                Extremes found;
                for (size_t part = begin; part < end; ++part)
                    take(found, level == 0 ? extremesOfRecord(part) : levels[level - 1][part]);
                blocks[block] = found;
            }
        }
    }

    // From `from` on, the largest whole block that starts there and ends by `to`, else the record.
    Extremes extremes(size_t from, size_t to) const
    {
        // For records 10 to 300 this takes 6 single records, 15 blocks up to 256, 2 more up to 288
        // and 12 single records: 35 steps instead of 290. The end must not exceed the number of
        // values, or a block could be asked for that is not there.
        Extremes found;
        while (from < to) {
            unsigned bits = 0;
            const Extremes* block = nullptr;
            for (const std::vector<Extremes>& level : levels) {
                const size_t levelSpan = size_t {1} << (bits + FanoutBits);
                // A start or length that does not suit one level cannot suit a larger one, so the
                // search stops here.
                if ((from & (levelSpan - 1)) != 0 || from + levelSpan > to)
                    break;
                bits += FanoutBits;
                block = &level[from >> bits];
            }
            take(found, block ? *block : extremesOfRecord(from));
            from += size_t {1} << bits;
        }
        return found;
    }
};

// These are defined here because destroying or moving the vector of quantities needs their
// complete type, which the header only declares.
SDMSimulationColumns::SDMSimulationColumns() = default;
SDMSimulationColumns::~SDMSimulationColumns() = default;
SDMSimulationColumns::SDMSimulationColumns(SDMSimulationColumns&&) noexcept = default;
SDMSimulationColumns& SDMSimulationColumns::operator=(SDMSimulationColumns&&) noexcept = default;

void SDMSimulationColumns::follow(SDMDifferentialSimulationRunState& run, const std::vector<Ref<String>>& quantities, size_t first, size_t last)
{
    // Order and number count too: the same quantities in another order are a change and start the
    // columns anew.
    const bool sameQuantities = std::equal(names_.begin(), names_.end(), quantities.begin(), quantities.end(),
        [](const Ref<String>& known, const Ref<String>& asked) { return known->isEqual(asked.get()); });
    if (run_.get() != &run || !sameQuantities) {
        run_ = &run;
        // Copies: the run's thread reads them when it extends the columns.
        names_.clear();
        for (const Ref<String>& quantity : quantities)
            names_.emplace_back(as<String>(quantity->copy().get()));
        forget();
    }
    keep(run, last);
    // The window is cut to what was really kept. Asked for 400 to 500 of a run with 320 records,
    // both ends become 320 and the window is empty.
    last_ = std::min(last, times_.size());
    first_ = std::min(first, last_);
}

void SDMSimulationColumns::extend(SDMDifferentialSimulationRunState& run)
{
    if (run_.get() == &run)
        keep(run, SIZE_MAX);
}

void SDMSimulationColumns::forget()
{
    // The window has to go with the numbers, or its indexes would point past the emptied columns.
    // The names stay, so keep() can fill the columns again.
    first_ = last_ = 0;
    times_.clear();
    quantities_.assign(names_.size(), Quantity {});
}

void SDMSimulationColumns::keep(SDMDifferentialSimulationRunState& run, size_t last)
{
    if (run.resultCount() < times_.size())
        forget();
    const Ref<String> time = "t"_s;
    // The keys are bare pointers, kept alive by the local time string and by the names. Each key
    // belongs to the column at the same position, the time first.
    std::vector<const String*> keys {time.get()};
    std::vector<std::vector<double>*> columns {&times_};
    for (size_t index = 0; index < names_.size(); ++index) {
        keys.push_back(names_[index].get());
        columns.push_back(&quantities_[index].values);
    }
    const size_t from = times_.size();
    if (last <= from)
        return;
    run.appendResults(from, last, keys, columns);
    // A record without a time has no point.
    for (size_t index = from; index < times_.size(); ++index) {
        if (!std::isfinite(times_[index])) {
            // This must precede the building of blocks: a full block is not computed again, so a
            // value without a time would stay in its extremes.
            for (Quantity& quantity : quantities_)
                quantity.values[index] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    for (Quantity& quantity : quantities_)
        quantity.extendBlocks(from);
}

SDMSimulationRecords::Ranges SDMSimulationColumns::ranges() const
{
    SDMSimulationRecords::Ranges ranges(quantities_.size());
    for (size_t index = 0; index < quantities_.size(); ++index) {
        const Extremes found = quantities_[index].extremes(first_, last_);
        if (found.lowest != None)
            ranges[index] = std::pair {found.lowestValue, found.highestValue};
    }
    return ranges;
}

void SDMSimulationColumns::visitPoints(const XOf& xOf, const PointVisitor& visit) const
{
    for (size_t from = first_; from < last_;) {
        if (!std::isfinite(times_[from])) {
            ++from;
            continue;
        }
        // The end lies at least one record further on, so the loop advances even when a column
        // holds a single record.
        const size_t to = columnEnd(from, xOf);
        for (size_t quantity = 0; quantity < quantities_.size(); ++quantity)
            visitColumn(quantity, from, to, visit);
        from = to;
    }
}

size_t SDMSimulationColumns::columnEnd(size_t from, const XOf& xOf) const
{
    const double column = std::floor(xOf(times_[from]));
    // A binary search, which relies on the positions not falling from record to record. For
    // positions 7.2, 7.6, 7.9 and 8.1, starting at the first, it returns index 3.
    size_t low = from + 1, high = last_;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (std::floor(xOf(times_[middle])) <= column)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void SDMSimulationColumns::visitColumn(size_t quantity, size_t from, size_t to, const PointVisitor& visit) const
{
    const Quantity& numbers = quantities_[quantity];
    const auto hand = [&](size_t index) {
        if (std::isfinite(numbers.values[index]))
            visit(quantity, times_[index], numbers.values[index]);
    };
    if (to - from <= 4) {
        for (size_t index = from; index < to; ++index)
            hand(index);
        return;
    }
    const Extremes extremes = numbers.extremes(from, to);
    // One finite value is certain after this, which is what stops the two scans below inside the
    // column.
    if (extremes.lowest == None)
        return;
    size_t firstFinite = from, lastFinite = to - 1;
    while (!std::isfinite(numbers.values[firstFinite]))
        ++firstFinite;
    while (!std::isfinite(numbers.values[lastFinite]))
        --lastFinite;
    // Values 5, 1, 9, 3, 9 at records 10 to 14 give 10, 11, 12 and 14. On a steadily rising curve
    // the first is also the lowest and the last the highest, so two points remain; sorting first
    // puts such duplicates side by side for their removal.
    std::array<size_t, 4> points {firstFinite, extremes.lowest, extremes.highest, lastFinite};
    std::sort(points.begin(), points.end());
    std::for_each(points.begin(), std::unique(points.begin(), points.end()), hand);
}
