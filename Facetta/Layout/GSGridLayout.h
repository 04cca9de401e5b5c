#pragma once

#include "Facetta/Layout/GSBoxLayout.h"

class GSGridAutoLayoutManager;

// One row of a grid: a horizontal box whose cells are laid over the grid's column widths. Cells
// that cannot grow vertically are centred in the row.
class GSGridRowLayout : public GSBoxLayout {
public:
    GSGridRowLayout();

    GSGridAutoLayoutManager& gridManager() const noexcept;
    size_t numberOfColumns() const noexcept { return viewInfos().size(); }
    // The row's own minimum size is computed anew; its cells keep their measurements.
    void setColumnWidths(std::vector<float> widths);
    void setExpandabilities(std::vector<float> expandabilities);
    double minimumWidthForContent() const override { return minimumWidthForContent_; }
    void setMinimumWidthForContent(double width) noexcept { minimumWidthForContent_ = width; }
    // -1 when the row has no cell at the column.
    float minimumWidthForColumn(size_t column);

    bool isForcingAlignmentForDirection(int direction) const override;
    int forcedAlignmentForDirection(int direction) const override;
    std::string layoutDescription() const override { return "gridrow"; }

private:
    double minimumWidthForContent_ = 0;
};

// A vertical box of grid rows whose columns line up: before its own minimum size it computes the
// column widths over all rows and hands them to every row.
class GSGridLayout : public GSBoxLayout {
public:
    GSGridLayout();

    // Appends a row; `content` is what its entry lays out (the row's view, or the row itself).
    GSBoxViewInfo& registerRow(GSGridRowLayout& row, GSLayoutContent& content, int horizontalAlignment, int verticalAlignment);
    GSBoxViewInfo& registerRow(GSGridRowLayout& row, int horizontalAlignment, int verticalAlignment)
    {
        return registerRow(row, row, horizontalAlignment, verticalAlignment);
    }
    size_t numberOfRows() const noexcept { return rows_.size(); }
    size_t numberOfColumns() const noexcept;
    const std::vector<GSGridRowLayout*>& gridRows() const noexcept { return rows_; }
    const std::vector<float>& columnWidths() const noexcept { return columnWidths_; }
    // True when the row has no cell at the column.
    bool isExpandableInDirection(int direction, size_t row, size_t column) const;

    Size minimumSizeForContent() override;
    std::optional<bool> expandabilityInDirection(int direction) override;
    bool setLayoutFrameAndAnswer(Rect frame) override;
    std::string layoutDescription() const override { return "grid"; }

private:
    std::vector<GSGridRowLayout*> rows_;
    std::vector<float> columnWidths_;
};

// The column widths of a grid and whether each column can grow: a column is as wide as its widest
// cell, leaving out a row's last cell where it spans further columns; a column is expandable when
// every row's cell there is (a row without a cell there counts as expandable).
struct GSGridColumns {
    std::vector<float> widths;
    std::vector<bool> expandable;
};
GSGridColumns computeGridColumns(const GSGridLayout& grid);
