#pragma once

#include "Facetta/LayoutViews/GSBoxView.h"

class GSGridLayout;
class GSGridRowLayout;

// One row of a grid: a horizontal box whose cells are laid over the grid's shared column widths.
class GSGridRow : public GSHBox {
    OBJECT_CLASS(GSGridRow)
public:
    GSGridRow();

    GSGridRowLayout& rowLayout() const noexcept;
    size_t numberOfColumns() const noexcept { return numberOfViews(); }
    void setColumnWidths(std::vector<float> widths);
    void setExpandabilities(std::vector<float> expandabilities);
    double minimumWidthForContent() const noexcept;
    void setMinimumWidthForContent(double width) noexcept;
    // -1 when the row has no cell at the column.
    float minimumWidthForColumn(size_t column);
};

// A vertical box of grid rows whose cells line up in columns.
class GSGrid : public GSVBox {
    OBJECT_CLASS(GSGrid)
public:
    GSGrid();

    GSGridLayout& gridLayout() const noexcept;
    // The widths of the last column computation.
    const std::vector<float>& columnWidths() const noexcept;
    size_t numberOfRows() const noexcept { return numberOfViews(); }
    size_t numberOfColumns() const noexcept;
    std::vector<GSGridRow*> gridRows() const;
    GSGridRow* rowAtIndex(size_t index) const noexcept;
    float minimumWidthForRow(size_t row, size_t column) const;
    // True when the row has no cell at the column.
    bool isExpandableInDirection(int direction, size_t row, size_t column) const;
    using GSBoxView::isExpandableInDirection;

protected:
    // Rows take part in the column computation; any other view is a plain entry.
    GSBoxViewInfo& registerContent(GSViewLayoutContent& content, int horizontalAlignment, int verticalAlignment) override;
};
