/*
 * Lines up the columns of a grid by measuring the cells of all rows together. Measuring the grid
 * computes widths and expandable flags per column, hands them to the rows, and only then measures
 * the rows as entries of a vertical box; at the end each row learns the common row width. Layout
 * and expandability queries run that measurement first, since the rows depend on what it hands
 * out.
 */
#include "Facetta/Layout/GSGridLayout.h"

#include "Facetta/Layout/GSBoxViewInfo.h"
#include "Facetta/Layout/GSGridAutoLayoutManager.h"
#include "Facetta/Layout/GSLayoutGeometry.h"

#include <algorithm>

GSGridRowLayout::GSGridRowLayout()
    : GSBoxLayout(GSLayoutHorizontal)
{
    // The base constructor has made a plain horizontal manager; the static_cast in gridManager()
    // relies on this replacement.
    replaceHLayoutManager(std::make_unique<GSGridAutoLayoutManager>(*this));
}

GSGridAutoLayoutManager& GSGridRowLayout::gridManager() const noexcept
{
    return static_cast<GSGridAutoLayoutManager&>(hLayoutManager());
}

void GSGridRowLayout::setColumnWidths(std::vector<float> widths)
{
    gridManager().setCellLengths(std::move(widths));
    // New widths change the row's minimum size but not what its cells measure, so the cells are
    // not invalidated.
    invalidateOwnMinimumSize();
}

void GSGridRowLayout::setExpandabilities(std::vector<float> expandabilities)
{
    gridManager().setExpandabilities(std::move(expandabilities));
}

float GSGridRowLayout::minimumWidthForColumn(size_t column)
{
    return gridManager().minimumLengthForObjectAtIndex(static_cast<long>(column));
}

bool GSGridRowLayout::isForcingAlignmentForDirection(int direction) const
{
    return direction == GSLayoutVertical;
}

int GSGridRowLayout::forcedAlignmentForDirection(int direction) const
{
    return GSAutoLayoutAlignCenter;
}

GSGridLayout::GSGridLayout()
    : GSBoxLayout(GSLayoutVertical)
{
}

GSBoxViewInfo& GSGridLayout::registerRow(GSGridRowLayout& row, GSLayoutContent& content, int horizontalAlignment, int verticalAlignment)
{
    // The grid keeps a plain pointer, so the row has to outlive it. Row and entry are appended
    // together, which keeps their indexes equal as long as rows are added only here.
    rows_.push_back(&row);
    return registerContent(content, horizontalAlignment, verticalAlignment);
}

size_t GSGridLayout::numberOfColumns() const noexcept
{
    size_t columns = 0;
    for (auto* row : rows_)
        columns = std::max(columns, row->numberOfColumns());
    return columns;
}

bool GSGridLayout::isExpandableInDirection(int direction, size_t row, size_t column) const
{
    auto* cell = rows_[row]->viewInfoAtIndex(column);
    // A missing cell does not hold the column back. The row index is not checked and has to be
    // below numberOfRows().
    return !cell || cell->isExpandableInDirection(direction);
}

GSGridColumns computeGridColumns(const GSGridLayout& grid)
{
    GSGridColumns columns;
    auto count = grid.numberOfColumns();
    auto& rows = grid.gridRows();
    for (size_t column = 0; column < count; ++column) {
        float width = 0;
        bool expandable = true;
        for (size_t index = 0; index < rows.size(); ++index) {
            auto& row = *rows[index];
            expandable = expandable && grid.isExpandableInDirection(GSLayoutHorizontal, index, column);
            // A negative width at the next column means the row ends here or earlier. In a grid of
            // 3 columns, a row of two cells with a last cell 90 wide therefore does not widen
            // column 1, though that cell still counts for its expandability.
            bool spansFurther = column + 1 < count && row.minimumWidthForColumn(column + 1) < 0;
            if (spansFurther)
                continue;
            width = std::max(width, row.minimumWidthForColumn(column));
        }
        columns.widths.push_back(width);
        columns.expandable.push_back(expandable);
    }
    return columns;
}

Size GSGridLayout::minimumSizeForContent()
{
    if (minimumSizeForContentValid())
        return GSBoxLayout::minimumSizeForContent();
    // This zero size is not cached, so rows added later are measured at the next call.
    if (rows_.empty() || numberOfColumns() == 0)
        return Size {};
    auto columns = computeGridColumns(*this);
    std::vector<float> flags;
    for (bool expandable : columns.expandable)
        flags.push_back(expandable ? 1.0f : 0.0f);
    for (auto* row : rows_) {
        row->setColumnWidths(columns.widths);
        row->setExpandabilities(flags);
    }
    columnWidths_ = std::move(columns.widths);
    // The rows must have their widths by now, because measuring them here reads those widths.
    auto size = makeSize(crossManager().minimumOtherLength(), mainManager().minimumLength());
    storeMinimumSize(size);
    // Rows lie inside the window margins: a grid 220 wide with margins of 10 on each side leaves
    // 200 as the base from which rows compute their surplus.
    double rowWidth = size.width - (hLayoutManager().hasWindowMargin() ? 2 * GSAutoLayoutWindowMargin : 0);
    for (auto* row : rows_)
        row->setMinimumWidthForContent(rowWidth);
    return size;
}

std::optional<bool> GSGridLayout::expandabilityInDirection(int direction)
{
    minimumSizeForContent();
    return GSBoxLayout::expandabilityInDirection(direction);
}

bool GSGridLayout::setLayoutFrameAndAnswer(Rect frame)
{
    minimumSizeForContent();
    return GSBoxLayout::setLayoutFrameAndAnswer(frame);
}
