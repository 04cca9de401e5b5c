/*
 * Keeps a table column's cells and width and tells the table when a change concerns it. Width
 * changes pass through takeWidth, which clamps and stores without a word to the table. setWidth
 * adds the table's new layout and notification, and the limit setters and sizeToFit go through
 * setWidth.
 */
#include "Platform/Gui/Lists/TableColumn.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableView.h"

#include <algorithm>

DEFINE_CLASS(TableColumn, Object,
    c.keyAccessor("identifier", &TableColumn::identifier);
    c.keyAccessor("width", &TableColumn::width);
    c.keySetter("setWidth:", &TableColumn::setWidth);
    c.keyAccessor("isEditable", &TableColumn::isEditable);
    c.keySetter("setEditable:", &TableColumn::setEditable);
    c.keySetter("setResizable:", &TableColumn::setResizable););

TableColumn::TableColumn()
    : TableColumn(nullptr)
{
}

TableColumn::TableColumn(Object* identifier)
    : identifier_(identifier)
    , headerCell_(make<TextFieldCell>())
    , dataCell_(make<TextFieldCell>())
{
}

TableColumn::~TableColumn() = default;

TableView* TableColumn::tableView() const
{
    return tableView_.get();
}

void TableColumn::setTableView(TableView* tableView)
{
    tableView_ = tableView;
}

void TableColumn::setIdentifier(Object* identifier)
{
    identifier_ = identifier;
}

void TableColumn::setHeaderCell(Cell* cell)
{
    // A null cell is replaced by a new text cell, so the column still has one to draw with.
    headerCell_ = cell ? Ref<Cell>(cell) : Ref<Cell>(make<TextFieldCell>());
}

void TableColumn::setDataCell(Cell* cell)
{
    dataCell_ = cell ? Ref<Cell>(cell) : Ref<Cell>(make<TextFieldCell>());
    if (TableView* table = tableView())
        table->setNeedsDisplay(true);
}

double TableColumn::takeWidth(double width)
{
    // std::clamp needs ordered bounds, so the minimum wins when the limits cross: with minimum 50
    // and maximum 30, each width becomes 50.
    width_ = std::clamp(width, minWidth_, std::max(minWidth_, maxWidth_));
    return width_;
}

void TableColumn::setWidth(double width)
{
    double oldWidth = width_;
    // The comparison uses the clamped width: at a maximum of 200, asking for 300 changes and posts
    // nothing.
    if (takeWidth(width) == oldWidth)
        return;
    if (TableView* table = tableView())
        table->columnDidResize(*this, oldWidth);
}

void TableColumn::setMinWidth(double width)
{
    minWidth_ = std::max(0.0, width);
    if (width_ < minWidth_)
        setWidth(minWidth_);
}

void TableColumn::setMaxWidth(double width)
{
    maxWidth_ = std::max(0.0, width);
    if (width_ > maxWidth_)
        setWidth(maxWidth_);
}

void TableColumn::setResizable(bool resizable)
{
    resizingMask_ = resizable ? TableColumnUserResizingMask : TableColumnNoResizing;
}

void TableColumn::sizeToFit()
{
    setWidth(headerCell_->cellSize().width);
}
