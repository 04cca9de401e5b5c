#pragma once

// A run's curves reduced to pixel columns, so that drawing them costs the plot's width and not the
// run's length. It keeps the time and the quantities' numbers of the records a plot shows, copied
// from the run as they come, with the lowest and highest value of each quantity over blocks of 16,
// 256, … records; any stretch of records then has its extremes in a few steps. A column holding at
// most four records hands on all of their points; a fuller one its first, lowest, highest and last
// point per quantity, in the order of their records, so a line through them joins its neighbours
// and reaches the column's whole range.

#include "Platform/Core/Runtime/Class.h"

#include <cstddef>
#include <functional>
#include <vector>

class SDMDifferentialSimulationRunState;
class String;

class SDMSimulationColumns {
public:
    SDMSimulationColumns();
    ~SDMSimulationColumns();

    // Keeps the numbers under "t" and `quantities` of the run's records from `first` up to, not
    // including, `last`: only those added since the last call when the run, the quantities and
    // the first record are the same and the run kept its records, else all of them.
    void follow(SDMDifferentialSimulationRunState& run, const std::vector<Ref<String>>& quantities, size_t first, size_t last);
    size_t count() const noexcept { return times_.size(); }

    // Hands `visit` the points to draw of the kept records, column by column: a record's column is
    // the whole part of `xOf` its time, times rising from record to record. A quantity's points
    // come in the order of its records; records without a finite time and numbers that are not
    // finite hand on none.
    using XOf = std::function<double(double t)>;
    using PointVisitor = std::function<void(size_t quantity, double t, double value)>;
    void visitPoints(const XOf& xOf, const PointVisitor& visit) const;

private:
    struct Extremes;
    struct Quantity;

    void reset(SDMDifferentialSimulationRunState& run, const std::vector<Ref<String>>& quantities, size_t first);
    // The end of the column of record `from`: the first record after it in another column.
    size_t columnEnd(size_t from, const XOf& xOf) const;
    void visitColumn(size_t quantity, size_t from, size_t to, const PointVisitor& visit) const;

    Ref<SDMDifferentialSimulationRunState> run_;
    std::vector<Ref<String>> names_;
    size_t first_ = 0;
    std::vector<double> times_;
    std::vector<Quantity> quantities_;
};
