/*
 * Keeps a grid of cells in one row-by-row vector and handles their layout, selection, clicks and
 * drawing. A click is converted to the matrix's coordinates, resolved to a row and column, applied
 * to the cell by the mode, and then sent as an action. The selected row and column name the
 * current cell and are both -1 without one; they are kept apart from the cells' own state and
 * highlight. Code that changes the grid must keep the vector's size at rows times columns.
 */
#include "Platform/Gui/Controls/Matrix.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Gui/Events/Event.h"

#include <fmt/format.h>

DEFINE_CLASS(Matrix, Control,
    c.keyAccessor("selectedTag", &Matrix::selectedTag);
    c.keyAccessor("selectedRow", &Matrix::selectedRow);
    c.method("selectCellWithTag:", &Matrix::selectCellWithTag););

Matrix::Matrix()
    : Matrix(Rect {}, RadioModeMatrix, nullptr, 0, 0)
{
}

Matrix::Matrix(Rect frame, int mode, Cell* prototype, long rows, long columns)
    : Control(frame)
    , prototype_(prototype ? Ref<Cell>(prototype) : Ref<Cell>(make<ActionCell>()))
    , mode_(mode)
{
    // Runs after the initializers because newCell() copies prototype_. The grid still counts as 0
    // × 0, so every cell is made new.
    renewRowsColumns(rows, columns);
}

Matrix::~Matrix() = default;

void Matrix::setEnabled(bool enabled)
{
    for (const Ref<Cell>& cell : cells_)
        cell->setEnabled(enabled);
    Control::setEnabled(enabled);
}

void Matrix::setMode(int mode)
{
    if (mode < RadioModeMatrix || mode > TrackModeMatrix)
        throw InvalidArgumentException(fmt::format("setMode: {} is no matrix mode (0 to 3)", mode));
    mode_ = mode;
}

Ref<Cell> Matrix::newCell() const
{
    return as<Cell>(prototype_->copy());
}

size_t Matrix::indexOf(long row, long column) const
{
    // Uses the current columns_: with 3 columns, row 1, column 2 is index 5. Callers check the
    // bounds first.
    return static_cast<size_t>(row * columns_ + column);
}

void Matrix::renewRowsColumns(long rows, long columns)
{
    if (rows < 0 || columns < 0)
        throw InvalidArgumentException(fmt::format("renewRows:columns: {} × {} is no grid", rows, columns));
    // The new grid is built aside while rows_ and columns_ still describe the old one, as
    // indexOf() needs them to find the kept cells. Going from 2 × 2 to 2 × 3, the cell at (1, 0)
    // moves from index 2 to 3.
    std::vector<Ref<Cell>> cells;
    for (long row = 0; row < rows; ++row) {
        for (long column = 0; column < columns; ++column) {
            bool kept = row < rows_ && column < columns_;
            cells.push_back(kept ? cells_[indexOf(row, column)] : newCell());
        }
    }
    cells_ = std::move(cells);
    rows_ = rows;
    columns_ = columns;
    // A selection outside the new grid is dropped; one inside stays on the same kept cell.
    if (selectedRow_ >= rows_ || selectedColumn_ >= columns_)
        selectedRow_ = selectedColumn_ = -1;
    setNeedsDisplay(true);
}

void Matrix::addRow()
{
    // A matrix without columns gets one, as a row of no cells would show nothing: 0 × 0 becomes 1
    // × 1.
    renewRowsColumns(rows_ + 1, std::max(columns_, 1L));
}

void Matrix::removeRow(long row)
{
    if (row < 0 || row >= rows_)
        throw RangeException(fmt::format("removeRow: row {} beyond {} rows", row, rows_));
    auto first = cells_.begin() + static_cast<std::ptrdiff_t>(indexOf(row, 0));
    cells_.erase(first, first + columns_);
    --rows_;
    // The selection follows its cell: after removing row 1, a selection in row 3 moves to row 2.
    // If its own row went, nothing is selected.
    if (selectedRow_ == row)
        selectedRow_ = selectedColumn_ = -1;
    else if (selectedRow_ > row)
        --selectedRow_;
    setNeedsDisplay(true);
}

void Matrix::putCellAtRowColumn(Cell& cell, long row, long column)
{
    if (!cellAtRowColumn(row, column))
        throw RangeException(fmt::format("putCell:atRow:column: ({}, {}) outside {} × {}", row, column, rows_, columns_));
    cells_[indexOf(row, column)] = Ref<Cell>(&cell);
    setNeedsDisplay(true);
}

Cell* Matrix::cellAtRowColumn(long row, long column) const
{
    // The selection's -1 values end here too, which is how selectedCell() answers null when
    // nothing is selected.
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_)
        return nullptr;
    return cells_[indexOf(row, column)].get();
}

Cell* Matrix::cellWithTag(int tag) const
{
    for (const Ref<Cell>& cell : cells_) {
        if (cell->tag() == tag)
            return cell.get();
    }
    return nullptr;
}

void Matrix::setCellSize(Size size)
{
    cellSize_ = size;
    setNeedsDisplay(true);
}

void Matrix::setIntercellSpacing(Size spacing)
{
    spacing_ = spacing;
    setNeedsDisplay(true);
}

Rect Matrix::cellFrameAtRowColumn(long row, long column) const
{
    // At the default 100 × 18 cells with a spacing of 1, row 2, column 1 starts at (101, 38).
    return makeRect(column * (cellSize_.width + spacing_.width), row * (cellSize_.height + spacing_.height), cellSize_.width,
        cellSize_.height);
}

bool Matrix::getRowColumnForPoint(long* row, long* column, Point point) const
{
    // The casts below round toward zero, so without this check a point at -0.5 would count as row
    // or column 0.
    if (point.x < 0 || point.y < 0)
        return false;
    // Each cell is taken with the spacing after it: at the default sizes, (150, 40) gives column 1
    // and row 2. A point at x 100.5 gives column 0 but lies past its frame, so it is refused
    // below. The results are written only on success.
    long foundColumn = static_cast<long>(point.x / (cellSize_.width + spacing_.width));
    long foundRow = static_cast<long>(point.y / (cellSize_.height + spacing_.height));
    if (foundRow >= rows_ || foundColumn >= columns_)
        return false;
    // The spacing between cells belongs to no cell.
    if (!pointInRect(point, cellFrameAtRowColumn(foundRow, foundColumn)))
        return false;
    *row = foundRow;
    *column = foundColumn;
    return true;
}

void Matrix::sizeToCells()
{
    // Spacing counts between cells, not after the last: 3 rows by 2 columns at the default sizes
    // take 201 × 56.
    setFrameSize(Size {columns_ * cellSize_.width + std::max(0L, columns_ - 1) * spacing_.width,
        rows_ * cellSize_.height + std::max(0L, rows_ - 1) * spacing_.height});
}

Cell* Matrix::selectedCell() const
{
    return cellAtRowColumn(selectedRow_, selectedColumn_);
}

int Matrix::selectedTag() const
{
    Cell* cell = selectedCell();
    return cell ? cell->tag() : -1;
}

std::vector<Ref<Cell>> Matrix::selectedCells() const
{
    std::vector<Ref<Cell>> selected;
    for (const Ref<Cell>& cell : cells_) {
        if (mode_ == ListModeMatrix ? cell->isHighlighted() : cell->state() == OnState)
            selected.push_back(cell);
    }
    // The current cell may be off, for example after a click in highlight mode switched it off. It
    // is then returned alone if no other cell qualifies.
    if (selected.empty() && selectedCell())
        selected.push_back(Ref<Cell>(selectedCell()));
    return selected;
}

void Matrix::selectCellAtRowColumn(long row, long column)
{
    Cell* cell = cellAtRowColumn(row, column);
    // A place outside the grid means no selection, though deselectAllCells() may refuse that in
    // radio mode.
    if (!cell) {
        deselectAllCells();
        return;
    }
    // Radio mode switches all cells off, this one included, before switching it on below, so
    // exactly one ends up on.
    if (mode_ == RadioModeMatrix) {
        for (const Ref<Cell>& other : cells_)
            other->setState(OffState);
    }
    if (mode_ == ListModeMatrix) {
        for (const Ref<Cell>& other : cells_)
            other->setHighlighted(false);
        cell->setHighlighted(true);
    } else {
        cell->setState(OnState);
    }
    selectedRow_ = row;
    selectedColumn_ = column;
    setNeedsDisplay(true);
}

bool Matrix::selectCellWithTag(int tag)
{
    for (long row = 0; row < rows_; ++row) {
        for (long column = 0; column < columns_; ++column) {
            // Rows are searched from the top, so the first of several cells with the same tag
            // wins. Without a match the selection stays as it was.
            if (cells_[indexOf(row, column)]->tag() == tag) {
                selectCellAtRowColumn(row, column);
                return true;
            }
        }
    }
    return false;
}

void Matrix::deselectAllCells()
{
    // A radio matrix keeps its one cell on unless it may be empty.
    if (mode_ == RadioModeMatrix && !allowsEmptySelection_ && selectedCell())
        return;
    // In highlight mode each cell's state is its own, like a check box, so only the highlight and
    // the selection are cleared.
    for (const Ref<Cell>& cell : cells_) {
        if (mode_ != HighlightModeMatrix)
            cell->setState(OffState);
        cell->setHighlighted(false);
    }
    selectedRow_ = selectedColumn_ = -1;
    setNeedsDisplay(true);
}

void Matrix::mouseDown(Event* event)
{
    if (!event || !isEnabled())
        return;
    long row = -1;
    long column = -1;
    Point point = convertPointFromView(event->locationInWindow(), nullptr);
    if (!getRowColumnForPoint(&row, &column, point)) {
        // A click between or beyond the cells clears a list's selection; in the other modes it
        // does nothing.
        if (mode_ == ListModeMatrix)
            deselectAllCells();
        return;
    }
    clickCell(row, column);
}

void Matrix::clickCell(long row, long column)
{
    // The action's receiver may release the last other reference to the matrix, so this one keeps
    // it alive until the call returns.
    Ref<Matrix> keep(this);
    // Not checked for null: the caller must pass a row and column inside the grid, as mouseDown()
    // does.
    Cell* cell = cellAtRowColumn(row, column);
    if (!cell->isEnabled())
        return;
    // These modes advance only the clicked cell and leave the others alone. The selection must
    // still move, because sendAction() takes its action from the selected cell.
    if (mode_ == HighlightModeMatrix || mode_ == TrackModeMatrix) {
        cell->setNextState();
        selectedRow_ = row;
        selectedColumn_ = column;
        setNeedsDisplay(true);
    } else {
        selectCellAtRowColumn(row, column);
    }
    sendAction(action(), target());
}

bool Matrix::sendAction(std::optional<Selector> action, Object* target)
{
    Cell* cell = selectedCell();
    std::optional<Selector> cellAction = cell ? cell->action() : std::nullopt;
    Object* cellTarget = cell ? cell->target() : nullptr;
    // Action and target are chosen as a pair: a cell with its own action uses its own target, even
    // a null one, and never the matrix's.
    return Control::sendAction(cellAction ? cellAction : action, cellAction ? cellTarget : target);
}

void Matrix::drawRect(const Rect& dirtyRect)
{
    for (long row = 0; row < rows_; ++row) {
        for (long column = 0; column < columns_; ++column) {
            Rect frame = cellFrameAtRowColumn(row, column);
            // Cells outside the dirty area are skipped, so a small update in a large grid draws
            // few cells.
            if (intersectsRect(frame, dirtyRect))
                cells_[indexOf(row, column)]->drawWithFrame(frame, *this);
        }
    }
}
