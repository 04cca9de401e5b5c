#pragma once

#include "Platform/Gui/Controls/Control.h"

#include <vector>

// How a matrix's cells answer clicks (setMode).
enum MatrixMode : int {
    RadioModeMatrix = 0,     // exactly one cell on (none only when empty selection is allowed)
    HighlightModeMatrix = 1, // each cell changes its own state
    ListModeMatrix = 2,      // cells are selected like the rows of a list
    TrackModeMatrix = 3,     // the cell under the mouse follows it (sliders)
};

// A grid of cells drawn without a widget each: radio buttons, check boxes, a column of fields.
// New cells are copies of the prototype cell. A click acts on the cell under the pointer by the
// mode and sends the cell's action (else the matrix's) to the cell's target (else the matrix's).
// Rows run from the top: the matrix is flipped.
//
// Ownership: the matrix owns its cells and the prototype.
class Matrix : public Control {
    OBJECT_CLASS(Matrix)
public:
    Matrix();
    Matrix(Rect frame, int mode, Cell* prototype, long rows, long columns);
    ~Matrix() override;

    int mode() const { return mode_; }
    void setMode(int mode);
    Cell* prototype() const { return prototype_.get(); }
    void setPrototype(Cell* prototype) { prototype_ = prototype; }
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool allows) { allowsEmptySelection_ = allows; }

    long numberOfRows() const { return rows_; }
    long numberOfColumns() const { return columns_; }
    // Makes the grid rows × columns, keeping the cells that still fit and filling with copies of
    // the prototype.
    void renewRowsColumns(long rows, long columns);
    void addRow();
    void removeRow(long row);
    void putCellAtRowColumn(Cell& cell, long row, long column);
    const std::vector<Ref<Cell>>& cells() const { return cells_; }
    Cell* cellAtRowColumn(long row, long column) const;
    Cell* cellWithTag(int tag) const;

    Size cellSize() const { return cellSize_; }
    void setCellSize(Size size);
    Size intercellSpacing() const { return spacing_; }
    void setIntercellSpacing(Size spacing);
    Rect cellFrameAtRowColumn(long row, long column) const;
    // The row and column of the cell at the point (in the matrix's coordinates); NO outside.
    bool getRowColumnForPoint(long* row, long* column, Point point) const;
    void sizeToCells();

    Cell* selectedCell() const;
    long selectedRow() const { return selectedRow_; }
    long selectedColumn() const { return selectedColumn_; }
    // The tag of the selected cell; -1 without one.
    int selectedTag() const;
    std::vector<Ref<Cell>> selectedCells() const;
    void selectCellAtRowColumn(long row, long column);
    bool selectCellWithTag(int tag);
    void deselectAllCells();

    // Enables or disables every cell, so that each draws as the matrix answers clicks.
    void setEnabled(bool enabled) override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() override { return false; }
    void mouseDown(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;
    // Sends the selected cell's action (else the matrix's) to its target (else the matrix's).
    bool sendAction(std::optional<Selector> action, Object* target) override;

private:
    Ref<Cell> newCell() const;
    size_t indexOf(long row, long column) const;
    void clickCell(long row, long column);

    std::vector<Ref<Cell>> cells_;
    Ref<Cell> prototype_;
    long rows_ = 0;
    long columns_ = 0;
    Size cellSize_ {100, 18};
    Size spacing_ {1, 1};
    long selectedRow_ = -1;
    long selectedColumn_ = -1;
    int mode_ = RadioModeMatrix;
    bool allowsEmptySelection_ = false;
};
