#pragma once

// Adopters register the selectors, which box tables, columns and notifications.
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

// What a table asks of the object that holds its rows. The table asks the row count once per
// reload and each value only for the rows and columns it shows. Every answer has a default, so an
// adopter overrides what it provides. A class adopts it by deriving from it next to Object and
// registering `c.adopts<TableViewDataSource>()`.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual long numberOfRowsInTableView(TableView* tableView) { return 0; }
    virtual Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) { return nullptr; }
    // An edited cell's new value.
    virtual void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) {}
    // Drag out: declare the types (with an owner to provide them lazily) and answer YES; NO starts
    // no drag. The rows are numbers, ascending.
    virtual bool tableViewWriteRowsToPasteboard(TableView* tableView, Array* rows, Pasteboard* pasteboard) { return false; }
    // Drop in: the operation the drop at the row (on it or above it) would take, none refusing it;
    // the answer may retarget the drop (setDropRowDropOperation). Then whether it was taken.
    virtual unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation)
    {
        return DragOperationNone;
    }
    virtual bool tableViewAcceptDropRowDropOperation(TableView* tableView, DraggingInfo* info, long row, int operation) { return false; }

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("numberOfRowsInTableView:", &TableViewDataSource::numberOfRowsInTableView);
        c.method("tableView:objectValueForTableColumn:row:", &TableViewDataSource::tableViewObjectValueForTableColumnRow);
        c.method("tableView:setObjectValue:forTableColumn:row:", &TableViewDataSource::tableViewSetObjectValueForTableColumnRow);
        c.method("tableView:writeRows:toPasteboard:", &TableViewDataSource::tableViewWriteRowsToPasteboard);
        c.method("tableView:validateDrop:proposedRow:proposedDropOperation:",
            &TableViewDataSource::tableViewValidateDropProposedRowProposedDropOperation);
        c.method("tableView:acceptDrop:row:dropOperation:", &TableViewDataSource::tableViewAcceptDropRowDropOperation);
    }
};

// What a table asks and tells its delegate. Every answer has a default. A class adopts it by
// deriving from it next to Object and registering `c.adopts<TableViewDelegate>()`.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;

    // Just before the cell draws the row's value of the column.
    virtual void tableViewWillDisplayCellForTableColumnRow(TableView* tableView, Cell* cell, TableColumn* column, long row) {}
    virtual bool tableViewShouldEditTableColumnRow(TableView* tableView, TableColumn* column, long row) { return true; }
    virtual bool tableViewShouldSelectRow(TableView* tableView, long row) { return true; }
    virtual bool selectionShouldChangeInTableView(TableView* tableView) { return true; }
    virtual void tableViewDidClickTableColumn(TableView* tableView, TableColumn* column) {}
    virtual void tableViewMouseDownInHeaderOfTableColumn(TableView* tableView, TableColumn* column) {}
    // With the table as object (and, for moves and resizes, the user info of the notification).
    virtual void tableViewSelectionDidChange(Notification* notification) {}
    virtual void tableViewColumnDidMove(Notification* notification) {}
    virtual void tableViewColumnDidResize(Notification* notification) {}

    template <class Builder>
    static void registerSelectors(Builder& c)
    {
        c.method("tableView:willDisplayCell:forTableColumn:row:", &TableViewDelegate::tableViewWillDisplayCellForTableColumnRow);
        c.method("tableView:shouldEditTableColumn:row:", &TableViewDelegate::tableViewShouldEditTableColumnRow);
        c.method("tableView:shouldSelectRow:", &TableViewDelegate::tableViewShouldSelectRow);
        c.method("selectionShouldChangeInTableView:", &TableViewDelegate::selectionShouldChangeInTableView);
        c.method("tableView:didClickTableColumn:", &TableViewDelegate::tableViewDidClickTableColumn);
        c.method("tableView:mouseDownInHeaderOfTableColumn:", &TableViewDelegate::tableViewMouseDownInHeaderOfTableColumn);
        c.method("tableViewSelectionDidChange:", &TableViewDelegate::tableViewSelectionDidChange);
        c.method("tableViewColumnDidMove:", &TableViewDelegate::tableViewColumnDidMove);
        c.method("tableViewColumnDidResize:", &TableViewDelegate::tableViewColumnDidResize);
    }
};
