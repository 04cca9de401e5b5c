#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/WeakRef.h"

class Cell;
class String;
class TableView;

// How a column's width may change (resizingMask): with the table (autoresizing) and by the user
// dragging its header edge.
enum TableColumnResizingMask : unsigned {
    TableColumnNoResizing = 0,
    TableColumnAutoresizingMask = 1,
    TableColumnUserResizingMask = 2,
};

// One column of a table: an identifier the data source knows it by, a header cell with the title,
// a data cell that draws every row's value, a width between its limits and whether its cells may
// be edited in place.
//
// Ownership: the table owns its columns; a column's table is a back link.
class TableColumn : public Object {
    OBJECT_CLASS(TableColumn)
public:
    TableColumn();
    explicit TableColumn(Object* identifier);
    ~TableColumn() override;

    Object* identifier() const { return identifier_.get(); }
    void setIdentifier(Object* identifier);
    TableView* tableView() const;
    void setTableView(TableView* tableView);

    Cell* headerCell() const { return headerCell_.get(); }
    void setHeaderCell(Cell* cell);
    Cell* dataCell() const { return dataCell_.get(); }
    void setDataCell(Cell* cell);
    // The cell that draws the row; subclasses may answer one per row.
    virtual Cell* dataCellForRow(long row) const { return dataCell(); }

    double width() const { return width_; }
    // Clamped to the limits; the table lays out again and posts the resize.
    void setWidth(double width);
    double minWidth() const { return minWidth_; }
    void setMinWidth(double width);
    double maxWidth() const { return maxWidth_; }
    void setMaxWidth(double width);
    unsigned resizingMask() const { return resizingMask_; }
    void setResizingMask(unsigned mask) { resizingMask_ = mask; }
    // Yes: user resizing only; no: no resizing.
    void setResizable(bool resizable);
    bool isResizable() const { return resizingMask_ != TableColumnNoResizing; }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    // The width of the header title, at least the minimum width.
    void sizeToFit();

private:
    friend class TableView;
    // Sets the width within the limits without telling the table; answers the width taken.
    double takeWidth(double width);

    Ref<Object> identifier_;
    WeakRef<TableView> tableView_;
    Ref<Cell> headerCell_;
    Ref<Cell> dataCell_;
    double width_ = 100;
    double minWidth_ = 10;
    double maxWidth_ = 1e6;
    unsigned resizingMask_ = TableColumnAutoresizingMask | TableColumnUserResizingMask;
    bool editable_ = true;
};
