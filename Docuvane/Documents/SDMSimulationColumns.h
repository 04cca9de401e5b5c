#pragma once

// A run's curves reduced to pixel columns, so that drawing them costs the plot's width and not the
// run's length. It keeps the time and the quantities' numbers of a run's records from the first
// on, copied from the run as they come, with the lowest and highest value of each quantity over
// blocks of 16, 256, … records; any stretch of records then has its extremes in a few steps. Of
// the kept records it shows a window: a column holding at most four records hands on all of their
// points; a fuller one its first, lowest, highest and last point per quantity, in the order of
// their records, so a line through them joins its neighbours and reaches the column's whole range.

#include "Docuvane/Documents/SDMSimulationRecords.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <cstddef>
#include <functional>
#include <vector>

class SDMDifferentialSimulationRunState;
class String;

class SDMSimulationColumns {
public:
    SDMSimulationColumns();
    ~SDMSimulationColumns();
    SDMSimulationColumns(SDMSimulationColumns&&) noexcept;
    SDMSimulationColumns& operator=(SDMSimulationColumns&&) noexcept;

    // Shows the run's records from `first` up to, not including, `last`, keeping the numbers under
    // "t" and `quantities` of every record up to `last`: only those not kept yet while the run and
    // the quantities stay the same and the run has not fewer records than kept, else all of them.
    void follow(SDMDifferentialSimulationRunState& run, const std::vector<Ref<String>>& quantities, size_t first, size_t last);
    // Keeps the records the run added since, the shown ones the same; nothing for another run.
    void extend(SDMDifferentialSimulationRunState& run);
    size_t count() const noexcept { return last_ - first_; }

    // Each quantity's smallest and greatest finite number among the shown records with a finite
    // time; none when there is none.
    SDMSimulationRecords::Ranges ranges() const;

    // Hands `visit` the points to draw of the shown records, column by column: a record's column
    // is the whole part of `xOf` its time, times rising from record to record. A quantity's points
    // come in the order of its records; records without a finite time and numbers that are not
    // finite hand on none.
    using XOf = std::function<double(double t)>;
    using PointVisitor = std::function<void(size_t quantity, double t, double value)>;
    void visitPoints(const XOf& xOf, const PointVisitor& visit) const;

private:
    struct Extremes;
    struct Quantity;

    // Keeps the run's records up to `last`, all of them again when the run has fewer than kept.
    void keep(SDMDifferentialSimulationRunState& run, size_t last);
    void forget();
    // The end of the column of record `from`: the first record after it in another column.
    size_t columnEnd(size_t from, const XOf& xOf) const;
    void visitColumn(size_t quantity, size_t from, size_t to, const PointVisitor& visit) const;

    // Weak: the run state keeps its own plot's columns.
    WeakRef<SDMDifferentialSimulationRunState> run_;
    std::vector<Ref<String>> names_;
    size_t first_ = 0;
    size_t last_ = 0;
    std::vector<double> times_;
    std::vector<Quantity> quantities_;
};
