#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Gui/Controls/Control.h"
#include "Platform/Gui/Pasteboard/Dragging.h"

#include <set>
#include <vector>

class Color;
class Dictionary;
class TableColumn;
class TableHeaderView;
class TableViewDataSource;
class TableViewDelegate;
class TextField;

// Object: the table. The selection's change, after it happened.
DECLARE_NOTIFICATION_NAME(TableViewSelectionDidChangeNotification);
// Object: the table; "NSOldColumn" and "NSNewColumn": the column's index before and after.
DECLARE_NOTIFICATION_NAME(TableViewColumnDidMoveNotification);
// Object: the table; "NSTableColumn": the column, "NSOldWidth": its width before.
DECLARE_NOTIFICATION_NAME(TableViewColumnDidResizeNotification);

// How the columns share a change of the table's width (columnAutoresizingStyle); only columns
// with the autoresizing mask take part.
enum TableViewColumnAutoresizingStyle : int {
    TableViewNoColumnAutoresizing = 0,
    TableViewUniformColumnAutoresizingStyle = 1,
    TableViewSequentialColumnAutoresizingStyle = 2,
    TableViewReverseSequentialColumnAutoresizingStyle = 3,
    TableViewLastColumnOnlyAutoresizingStyle = 4,
    TableViewFirstColumnOnlyAutoresizingStyle = 5,
};

// Where a drop lands in a table: onto the row or above it (between rows).
enum TableViewDropOperation : int {
    TableViewDropOn = 0,
    TableViewDropAbove = 1,
};

// The sort indicator a header shows in a column.
enum TableSortIndicator : int {
    TableSortIndicatorNone = 0,
    TableSortIndicatorAscending = 1,
    TableSortIndicatorDescending = 2,
};

// Rows of values in columns, read from a data source. The table asks the row count once per
// reload and draws only the rows and columns that are visible, each with its column's data cell,
// so a list of a million rows costs what forty do. Rows run from the top: the table is flipped and
// normally the document of a scroll view, which shows its header view above it.
//
// A double click on a cell of an editable column edits it in place in a text field over the cell
// (the window's field editor): Return writes the value back through the data source, Escape drops
// it, Tab moves to the next editable column. An edit in progress is taken before a reload or a
// change of selection.
//
// Dragging the pointer from a row drags the selected rows when the data source writes them to the
// drag pasteboard; a drag over a table registered for its types asks the data source where and how
// it may drop.
//
// Ownership: the table owns its columns and header view; data source and delegate are back links.
class TableView : public Control, public DraggingSource, public DraggingDestination {
    OBJECT_CLASS(TableView)
public:
    TableView();
    explicit TableView(Rect frame);
    ~TableView() override;

    // Both must adopt their protocol (TableViewDataSource, TableViewDelegate); another object is
    // refused with a log line.
    Object* dataSource() const { return dataSource_.get(); }
    void setDataSource(Object* dataSource);
    Object* delegate() const { return tableDelegate_.get(); }
    void setDelegate(Object* delegate);
    TableViewDataSource* tableDataSource() const;
    TableViewDelegate* tableDelegate() const;

    // Columns.
    const std::vector<Ref<TableColumn>>& tableColumns() const { return columns_; }
    long numberOfColumns() const { return static_cast<long>(columns_.size()); }
    void addTableColumn(TableColumn& column);
    void removeTableColumn(TableColumn& column);
    // Moves the column and posts TableViewColumnDidMoveNotification with both indexes.
    void moveColumn(long from, long to);
    long columnWithIdentifier(const Object& identifier) const;
    TableColumn* tableColumnWithIdentifier(const Object& identifier) const;
    int columnAutoresizingStyle() const { return autoresizingStyle_; }
    void setColumnAutoresizingStyle(int style) { autoresizingStyle_ = style; }
    void sizeLastColumnToFit();
    bool allowsColumnReordering() const { return allowsColumnReordering_; }
    void setAllowsColumnReordering(bool allows) { allowsColumnReordering_ = allows; }
    bool allowsColumnResizing() const { return allowsColumnResizing_; }
    void setAllowsColumnResizing(bool allows) { allowsColumnResizing_ = allows; }
    bool allowsColumnSelection() const { return allowsColumnSelection_; }
    void setAllowsColumnSelection(bool allows) { allowsColumnSelection_ = allows; }

    // Header.
    TableHeaderView* headerView() const { return headerView_.get(); }
    void setHeaderView(TableHeaderView* headerView);
    TableColumn* highlightedTableColumn() const;
    void setHighlightedTableColumn(TableColumn* column);
    int sortIndicatorInTableColumn(const TableColumn& column) const;
    void setSortIndicatorInTableColumn(int indicator, TableColumn* column);
    // A click on the column's header (from the header view): the delegate hears it, the column
    // becomes highlighted and its indicator turns (ascending first).
    void headerClickedInColumn(long column);

    // Rows and geometry.
    long numberOfRows() const { return numberOfRows_; }
    // Asks the data source for the row count once and shows the rows again; an edit under way is
    // taken first.
    void reloadData();
    void noteNumberOfRowsChanged() { reloadData(); }
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    Size intercellSpacing() const { return intercellSpacing_; }
    void setIntercellSpacing(Size spacing);
    Rect rectOfRow(long row) const;
    Rect rectOfColumn(long column) const;
    Rect frameOfCellAtColumnRow(long column, long row) const;
    // The row or column under the point (in the table's coordinates); -1 outside.
    long rowAtPoint(Point point) const;
    long columnAtPoint(Point point) const;
    // First row and count of the rows meeting the rectangle.
    std::pair<long, long> rowsInRect(const Rect& rect) const;
    void scrollRowToVisible(long row);
    // Sizes the frame to the rows and columns.
    void tile();

    // Grid and colours.
    bool drawsGrid() const { return drawsGrid_; }
    void setDrawsGrid(bool draws);
    Color* gridColor() const;
    void setGridColor(Color* color);
    Color* backgroundColor() const;
    void setBackgroundColor(Color* color);

    // Selection. Changes from code obey the multiple-selection flag as clicks do; deselectRow may
    // empty a selection the user may not, deselectAll only when an empty selection is allowed.
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool allows) { allowsEmptySelection_ = allows; }
    const std::set<long>& selectedRowIndexes() const { return selectedRows_; }
    long numberOfSelectedRows() const { return static_cast<long>(selectedRows_.size()); }
    // The row selected last, -1 without selection.
    long selectedRow() const;
    bool isRowSelected(long row) const { return selectedRows_.count(row) != 0; }
    void selectRowIndexes(const std::set<long>& rows, bool extend);
    void selectRow(long row, bool extend);
    void deselectRow(long row);
    void deselectAll(Object* sender);
    void selectAll(Object* sender);

    // Editing in place.
    long editedRow() const { return editedRow_; }
    long editedColumn() const { return editedColumn_; }
    // Starts editing the cell when its column is editable and the delegate lets it; the text is
    // selected when select is YES.
    void editColumnRow(long column, long row, Event* event, bool select);
    // Writes the edited value back (once) and ends the edit; NO when the field refused the text.
    bool commitEditing();
    // Ends the edit without writing it.
    void cancelEditing();
    TextField* editingField() const { return editingField_.get(); }

    std::optional<Selector> doubleAction() const { return doubleAction_; }
    void setDoubleAction(std::optional<Selector> action) { doubleAction_ = action; }
    // The row and column of the last click; -1 outside.
    long clickedRow() const { return clickedRow_; }
    long clickedColumn() const { return clickedColumn_; }

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    bool acceptsFirstResponder() override { return true; }
    void mouseDown(Event* event) override;
    void keyDown(Event* event) override;
    void drawRect(const Rect& dirtyRect) override;
    void viewDidMoveToSuperview() override;
    void resizeWithOldSuperviewSize(Size oldSize) override;

    // Draws the row's cells of the columns meeting the rectangle.
    virtual void drawRowClipRect(long row, const Rect& clipRect);
    // The object value the data source gives for the cell (nil beyond the rows).
    virtual Ref<Object> objectValueForColumnRow(TableColumn& column, long row);
    // Called by a column whose width changed.
    void columnDidResize(TableColumn& column, double oldWidth);

    // Dragging rows out: the operations allowed for this process (copy, link, generic and private
    // by default) and elsewhere (copy).
    void setDraggingSourceOperationMaskForLocal(unsigned mask, bool local);
    unsigned draggingSourceOperationMaskForLocal(bool local) override { return local ? localDragMask_ : otherDragMask_; }
    // The image of a drag of the rows and where its bottom-left corner goes (a 32-point square
    // centred on the pointer by default).
    virtual Ref<Image> dragImageForRows(const std::set<long>& rows, Event& dragEvent, Point* imageLocation);
    // Dropping in: the row and operation the drop would take, which validation may change.
    long dropRow() const { return dropRow_; }
    int dropOperation() const { return dropOperation_; }
    void setDropRowDropOperation(long row, int operation);
    unsigned draggingEntered(DraggingInfo* info) override;
    void draggingExited(DraggingInfo* info) override;
    bool performDragOperation(DraggingInfo* info) override;

    // Called by the editing field.
    void editingFieldReturned();
    void editingFieldTabbed(bool backwards);

protected:
    // The row count of the data source; an outline answers its visible items.
    virtual long askNumberOfRows();
    // Sends the selection notifications when the set changed.
    void changeSelection(std::set<long> rows);
    // A click on a row with the modifier flags: the selection rules of lists.
    void selectRowForClick(long row, uint64_t modifierFlags);
    // Writes the value of an edited cell; an outline passes it with its item.
    virtual void setObjectValueForColumnRow(Object* value, TableColumn& column, long row);
    virtual bool shouldEditColumnRow(TableColumn& column, long row);
    virtual void willDisplayCell(Cell& cell, TableColumn& column, long row);
    virtual bool shouldSelectRow(long row);
    // The x where the cell's content starts (an outline indents its outline column).
    virtual double indentationOfCell(TableColumn& column, long row) const { return 0; }
    void postNotificationToDelegate(const Key& name, void (TableViewDelegate::*method)(Notification*), Dictionary* userInfo);
    // Asks the data source to write the rows to the pasteboard; an outline writes its items.
    virtual bool writeRowsToPasteboard(const std::set<long>& rows, Pasteboard& pasteboard);
    // Proposes the drop for the point (table coordinates) and asks the data source.
    virtual unsigned validateDropAtPoint(DraggingInfo& info, Point point);
    virtual bool acceptDrop(DraggingInfo& info);

private:
    void endEditingField();
    void shareWidthChange(double delta);
    double totalColumnWidth() const;
    long nextEditableColumn(long from, int step) const;
    void dragRows(Event& mouseDown, Event& dragEvent);
    void flipClickedSwitch();

    std::vector<Ref<TableColumn>> columns_;
    Ref<TableHeaderView> headerView_;
    WeakRef<Object> dataSource_;
    WeakRef<Object> tableDelegate_;
    WeakRef<TableColumn> highlightedColumn_;
    WeakRef<TableColumn> indicatorColumn_;
    Ref<TextField> editingField_;
    Ref<Color> gridColor_;
    Ref<Color> backgroundColor_;
    std::set<long> selectedRows_;
    std::optional<Selector> doubleAction_;
    long numberOfRows_ = 0;
    long lastSelectedRow_ = -1;
    long anchorRow_ = -1;
    long editedRow_ = -1;
    long editedColumn_ = -1;
    long clickedRow_ = -1;
    long clickedColumn_ = -1;
    long dropRow_ = -1;
    int dropOperation_ = TableViewDropOn;
    unsigned localDragMask_ = DragOperationCopy | DragOperationLink | DragOperationGeneric | DragOperationPrivate;
    unsigned otherDragMask_ = DragOperationCopy;
    double rowHeight_ = 17;
    Size intercellSpacing_ {3, 2};
    int autoresizingStyle_ = TableViewLastColumnOnlyAutoresizingStyle;
    int indicator_ = TableSortIndicatorNone;
    bool allowsMultipleSelection_ = false;
    bool allowsEmptySelection_ = true;
    bool allowsColumnReordering_ = true;
    bool allowsColumnResizing_ = true;
    bool allowsColumnSelection_ = false;
    bool drawsGrid_ = false;
    bool endingEdit_ = false;
};
