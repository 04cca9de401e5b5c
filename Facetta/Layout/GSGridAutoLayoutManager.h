#pragma once

#include "Facetta/Layout/GSAutoLayoutManager.h"

#include <utility>

// The horizontal manager of a grid row: lays the row's cells over the grid's shared column
// widths, so the columns of all rows line up. The last cell spans the columns the row lacks.
class GSGridAutoLayoutManager : public GSAutoLayoutManager {
public:
    explicit GSGridAutoLayoutManager(GSBoxProtocol& row);

    GSBoxProtocol& grid() const noexcept { return box(); }
    const std::vector<float>& cellLengths() const noexcept { return cellLengths_; }
    void setCellLengths(std::vector<float> lengths) { cellLengths_ = std::move(lengths); }
    // One number per column, greater than 0 for an expandable column; also gives each cell its
    // column range.
    void setExpandabilities(std::vector<float> expandabilities);
    int numberOfExpandables() const noexcept { return numberOfExpandables_; }

    const std::vector<GSBoxViewInfo*>& expandableViewInfos() override;
    float forceLength(float length) override;
    float minimumLength() override;

private:
    double cellLength(size_t index, GSBoxViewInfo& info);

    std::vector<float> cellLengths_;
    std::vector<float> expandabilities_;
    int numberOfExpandables_ = 0;
};
