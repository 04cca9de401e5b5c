#pragma once

#include "Platform/Gui/Lists/TableView.h"

#include <vector>

class OutlineViewDataSource;
class OutlineViewDelegate;

// A table whose rows are the items of a tree: the data source gives each item's children, the
// outline shows the children of expanded items below them, indented by level in the outline
// column, with a disclosure triangle that expands and collapses an expandable item.
//
// The outline holds every item the data source gave it (and the items it keeps expanded) until
// the next reload, so no row points at an item that went away. A reload asks for the tree again and
// keeps expanded the items that are still in it.
//
// Ownership: as a table; the outline column is one of the table's columns.
class OutlineView : public TableView {
    OBJECT_CLASS(OutlineView)
public:
    using TableView::TableView;
    ~OutlineView() override;

    // Both must adopt their protocol (OutlineViewDataSource, OutlineViewDelegate); another object
    // is refused with a log line.
    void setDataSource(Object* dataSource);
    void setDelegate(Object* delegate);
    OutlineViewDataSource* outlineDataSource() const;
    OutlineViewDelegate* outlineDelegate() const;

    // The column that shows the tree (indented, with the triangles); the first column when none.
    TableColumn* outlineTableColumn() const;
    void setOutlineTableColumn(TableColumn* column);
    double indentationPerLevel() const { return indentationPerLevel_; }
    void setIndentationPerLevel(double indentation);

    Object* itemAtRow(long row) const;
    long rowForItem(const Object* item) const;
    int levelForRow(long row) const;
    int levelForItem(const Object* item) const;
    // The item whose children hold the item; nil at the top level and for items not in the tree.
    // An item not shown (below a collapsed item) is looked for by asking the data source for the
    // children of the collapsed items.
    Ref<Object> parentForItem(const Object* item);
    bool isExpandable(Object* item);
    bool isItemExpanded(const Object* item) const;
    // Expands the item (and with children all its descendants) when it is expandable and the
    // delegate lets it; collapsing hides its descendants.
    void expandItem(Object* item, bool expandChildren = false);
    void collapseItem(Object* item, bool collapseChildren = false);
    // Asks the data source again for the item's children (nil: the whole tree).
    void reloadItem(Object* item, bool reloadChildren = true);

    void mouseDown(Event* event) override;
    Ref<Object> objectValueForColumnRow(TableColumn& column, long row) override;
    void drawRowClipRect(long row, const Rect& clipRect) override;
    // The item and child index a drop goes to (nil: the top level; -1: onto the item), which
    // validation may change.
    Object* dropItem() const { return dropItem_.get(); }
    long dropChildIndex() const { return dropChildIndex_; }
    void setDropItemDropChildIndex(Object* item, long index);
    // Where the item's disclosure triangle is drawn (empty for items that cannot expand).
    Rect frameOfOutlineCellAtRow(long row);

protected:
    long askNumberOfRows() override;
    void setObjectValueForColumnRow(Object* value, TableColumn& column, long row) override;
    bool shouldEditColumnRow(TableColumn& column, long row) override;
    void willDisplayCell(Cell& cell, TableColumn& column, long row) override;
    double indentationOfCell(TableColumn& column, long row) const override;
    bool writeRowsToPasteboard(const std::set<long>& rows, Pasteboard& pasteboard) override;
    // A drag entering tells the data source (outlineView:updateDraggingItemsForDrag:) first.
    unsigned draggingEntered(DraggingInfo* info) override;
    unsigned draggingUpdated(DraggingInfo* info) override;
    unsigned validateDropAtPoint(DraggingInfo& info, Point point) override;
    bool acceptDrop(DraggingInfo& info) override;

private:
    struct Row {
        Ref<Object> item;
        int level;
        bool expandable;
    };
    // The rows of the item's shown children (of the expanded ones among them too), asked of the
    // data source.
    void appendChildRows(Object* item, int level, std::vector<Row>& rows);
    // The item's children as the data source gives them, each at the level.
    std::vector<Row> childRowsOf(Object* item, int level);
    // The parent of the item among the descendants of the collapsed item; each item is asked for
    // its children once (a tree that loops ends).
    struct SearchedItems;
    Ref<Object> parentBelowCollapsedItem(const Object* item, const Row& collapsed, SearchedItems& searched);
    void replaceRows(std::vector<Row> rows);
    long lastDescendantRow(long row) const;

    std::vector<Row> rows_;
    std::vector<Ref<Object>> expanded_;
    WeakRef<Object> outlineDataSource_;
    WeakRef<Object> outlineDelegate_;
    WeakRef<TableColumn> outlineColumn_;
    Ref<Object> dropItem_;
    long dropChildIndex_ = -1;
    double indentationPerLevel_ = 16;
    bool rebuilding_ = false;
};
