/*
 * Gives grids and their rows the box behaviour with layouts of their own, and passes column
 * questions on to those layouts. When a view is added to a grid, the inherited registration ends
 * in registerContent, which hands a row's layout to the grid layout along with the row's content.
 * That link lets the grid layout work with the cells inside its rows.
 */
#include "Facetta/LayoutViews/GSGridViews.h"

#include "Facetta/Layout/GSGridLayout.h"
#include "Facetta/LayoutViews/GSViewLayoutContent.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(GSGridRow, GSHBox, );
DEFINE_CLASS(GSGrid, GSVBox, );

GSGridRow::GSGridRow()
    : GSHBox(std::make_unique<GSGridRowLayout>())
{
}

// The cast holds because the constructor always installs a GSGridRowLayout; a subclass that
// supplied another layout would break it.
GSGridRowLayout& GSGridRow::rowLayout() const noexcept { return static_cast<GSGridRowLayout&>(layout()); }

void GSGridRow::setColumnWidths(std::vector<float> widths) { rowLayout().setColumnWidths(std::move(widths)); }

void GSGridRow::setExpandabilities(std::vector<float> expandabilities) { rowLayout().setExpandabilities(std::move(expandabilities)); }

double GSGridRow::minimumWidthForContent() const noexcept { return rowLayout().minimumWidthForContent(); }

void GSGridRow::setMinimumWidthForContent(double width) noexcept { rowLayout().setMinimumWidthForContent(width); }

float GSGridRow::minimumWidthForColumn(size_t column) { return rowLayout().minimumWidthForColumn(column); }

GSGrid::GSGrid()
    : GSVBox(std::make_unique<GSGridLayout>())
{
}

GSGridLayout& GSGrid::gridLayout() const noexcept { return static_cast<GSGridLayout&>(layout()); }

const std::vector<float>& GSGrid::columnWidths() const noexcept { return gridLayout().columnWidths(); }

size_t GSGrid::numberOfColumns() const noexcept { return gridLayout().numberOfColumns(); }

// Entries that are not rows are left out, so a position here can differ from the entry index: for
// a row, a plain view and a row, the second row is at 1 here but at 2 for rowAtIndex.
std::vector<GSGridRow*> GSGrid::gridRows() const
{
    std::vector<GSGridRow*> rows;
    for (size_t index = 0; index < numberOfViews(); ++index) {
        if (auto* row = rowAtIndex(index))
            rows.push_back(row);
    }
    return rows;
}

// Null both for an index out of range and for an entry that is not a row.
GSGridRow* GSGrid::rowAtIndex(size_t index) const noexcept { return dynamic_cast<GSGridRow*>(viewAtIndex(index)); }

float GSGrid::minimumWidthForRow(size_t row, size_t column) const
{
    return gridLayout().gridRows().at(row)->minimumWidthForColumn(column);
}

bool GSGrid::isExpandableInDirection(int direction, size_t row, size_t column) const
{
    return gridLayout().isExpandableInDirection(direction, row, column);
}

GSBoxViewInfo& GSGrid::registerContent(GSViewLayoutContent& content, int horizontalAlignment, int verticalAlignment)
{
    if (auto* row = dynamic_cast<GSGridRow*>(&content.view()))
        return gridLayout().registerRow(row->rowLayout(), content, horizontalAlignment, verticalAlignment);
    return GSVBox::registerContent(content, horizontalAlignment, verticalAlignment);
}
