/*
 * Flattens the data source's tree into rows_, the ordered list the table shows, in which level and
 * position alone tell a row's parent. A full count in askNumberOfRows walks the tree afresh, while
 * expanding, collapsing or reloading one item splices a copy of rows_ and hands it to replaceRows,
 * which carries the selection across. The list expanded_ remembers open items by identity and
 * steers the walk. Table questions about a row become data source or delegate questions about its
 * item, and the drop target stored during validation is the one used on acceptance.
 */
#include "Platform/Gui/Lists/OutlineView.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Lists/OutlineViewDataSource.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

#include <algorithm>
#include <map>

DEFINE_CLASS(OutlineView, TableView,
    c.method("itemAtRow:", &OutlineView::itemAtRow);
    c.method("rowForItem:", &OutlineView::rowForItem);
    c.method("levelForRow:", &OutlineView::levelForRow);
    c.method("parentForItem:", &OutlineView::parentForItem););

namespace {

// Side of the square that holds the triangle; indentationOfCell also reserves this width before
// the text of the outline column.
constexpr double disclosureSize = 9;

// Children beyond this depth are not asked for: a data source whose tree loops stops here.
constexpr int deepestOutlineLevel = 256;

} // namespace

OutlineView::~OutlineView() = default;

void OutlineView::setDataSource(Object* dataSource)
{
    // Null passes and clears the source. A refused object leaves the previous source in place, and
    // rows_ is not touched here in either case.
    if (dataSource && !dynamic_cast<OutlineViewDataSource*>(dataSource)) {
        writeLogLine(className() + ": " + dataSource->className() + " does not adopt OutlineViewDataSource and is not set as data source");
        return;
    }
    outlineDataSource_ = dataSource;
}

void OutlineView::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<OutlineViewDelegate*>(delegate)) {
        writeLogLine(className() + ": " + delegate->className() + " does not adopt OutlineViewDelegate and is not set as delegate");
        return;
    }
    outlineDelegate_ = delegate;
    // A delegate that also decides the table's questions (selection, header clicks) hears them.
    TableView::setDelegate(dynamic_cast<TableViewDelegate*>(delegate) ? delegate : nullptr);
}

OutlineViewDataSource* OutlineView::outlineDataSource() const
{
    // The reference is weak, so this gives null once the source is gone. Callers therefore test
    // the result and hold a strong reference while they call into it.
    return dynamic_cast<OutlineViewDataSource*>(outlineDataSource_.get());
}

OutlineViewDelegate* OutlineView::outlineDelegate() const
{
    return dynamic_cast<OutlineViewDelegate*>(outlineDelegate_.get());
}

TableColumn* OutlineView::outlineTableColumn() const
{
    // The chosen column counts only while it still belongs to this table; otherwise the first
    // column takes over, and the result is null when the table has no columns.
    if (TableColumn* column = outlineColumn_.get(); column && column->tableView() == this)
        return column;
    return tableColumns().empty() ? nullptr : tableColumns().front().get();
}

void OutlineView::setOutlineTableColumn(TableColumn* column)
{
    outlineColumn_ = column;
}

void OutlineView::setIndentationPerLevel(double indentation)
{
    indentationPerLevel_ = std::max(0.0, indentation);
    setNeedsDisplay(true);
}

// The tree.

std::vector<OutlineView::Row> OutlineView::childRowsOf(Object* item, int level)
{
    // A null item asks for the top level. Levels 0 to 256 are read and anything deeper comes back
    // empty, which ends the recursion of appendChildRows on a tree that contains itself.
    std::vector<Row> children;
    OutlineViewDataSource* source = outlineDataSource();
    if (!source || level > deepestOutlineLevel)
        return children;
    Ref<Object> keepSource(outlineDataSource_.get());
    // Stays 0 if the source throws, so a failed count reads as an item without children.
    long count = 0;
    runCatchingExceptions(*keepSource, "outlineView:numberOfChildrenOfItem:", [&] { count = source->outlineViewNumberOfChildrenOfItem(this, item); });
    for (long index = 0; index < count; ++index) {
        Ref<Object> child;
        runCatchingExceptions(*keepSource, "outlineView:child:ofItem:", [&] { child = source->outlineViewChildOfItem(this, index, item); });
        // A missing child is left out, so there can be fewer rows than the source counted, but no
        // row ever holds a null item.
        if (!child)
            continue;
        bool expandable = false;
        runCatchingExceptions(*keepSource, "outlineView:isItemExpandable:", [&] { expandable = source->outlineViewIsItemExpandable(this, child.get()); });
        children.push_back(Row {child, level, expandable});
    }
    return children;
}

// Walks depth first, so each item is followed directly by its visible descendants. With A
// (expanded, children B and C) and D at the top, the rows are A 0, B 1, C 1, D 0.
// lastDescendantRow and parentForItem depend on this order.
void OutlineView::appendChildRows(Object* item, int level, std::vector<Row>& rows)
{
    for (Row& child : childRowsOf(item, level)) {
        // Taken before the move below, which empties child.item; the recursion still needs the
        // item.
        Ref<Object> shown = child.item;
        bool expanded = child.expandable && isItemExpanded(shown.get());
        rows.push_back(std::move(child));
        if (expanded)
            appendChildRows(shown.get(), level + 1, rows);
    }
}

long OutlineView::askNumberOfRows()
{
    // During replaceRows the new rows are already in place, and walking the tree here would throw
    // them away and question the source again.
    if (rebuilding_)
        return static_cast<long>(rows_.size());
    std::vector<Row> rows;
    appendChildRows(nullptr, 0, rows);
    // Items no longer in the tree are no longer kept expanded.
    std::erase_if(expanded_, [&](const Ref<Object>& item) {
        // The comparison is with the visible rows, so an item remembered as expanded beneath a
        // collapsed ancestor is forgotten at this point as well.
        return std::none_of(rows.begin(), rows.end(), [&](const Row& row) { return row.item.get() == item.get(); });
    });
    rows_ = std::move(rows);
    return static_cast<long>(rows_.size());
}

void OutlineView::replaceRows(std::vector<Row> rows)
{
    // Selected indexes refer to the old rows, so they are turned into items before rows_ changes.
    // If C is selected at row 2 and A at row 0 gains two children, C is found again at row 4.
    // Selected items that are no longer shown drop out of the selection.
    std::vector<Ref<Object>> selectedItems;
    for (long row : selectedRowIndexes())
        selectedItems.push_back(rows_[static_cast<size_t>(row)].item);
    rows_ = std::move(rows);
    {
        // The table takes the new count without asking the data source again.
        TemporaryChange guard(rebuilding_, true);
        TableView::reloadData();
    }
    std::set<long> selection;
    for (const Ref<Object>& item : selectedItems) {
        if (long row = rowForItem(item.get()); row >= 0)
            selection.insert(row);
    }
    changeSelection(std::move(selection));
}

Object* OutlineView::itemAtRow(long row) const
{
    return row >= 0 && row < static_cast<long>(rows_.size()) ? rows_[static_cast<size_t>(row)].item.get() : nullptr;
}

// Compares identity, not equality, and scans from the top, so an item that appears twice is found
// at its first row. Null gives -1, because no row holds a null item.
long OutlineView::rowForItem(const Object* item) const
{
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].item.get() == item)
            return static_cast<long>(row);
    }
    return -1;
}

int OutlineView::levelForRow(long row) const
{
    return row >= 0 && row < static_cast<long>(rows_.size()) ? rows_[static_cast<size_t>(row)].level : -1;
}

int OutlineView::levelForItem(const Object* item) const
{
    // An item that is not shown has row -1, which levelForRow also answers with -1.
    return levelForRow(rowForItem(item));
}

// The items whose children were asked for, kept until the search ends.
struct OutlineView::SearchedItems {
    // Keyed by address to recognise items already searched. The reference keeps each one alive, so
    // a freed item's address cannot return as a different item in the middle of a search.
    std::map<const Object*, Ref<Object>> items;
};

Ref<Object> OutlineView::parentForItem(const Object* item)
{
    if (!item)
        return nullptr;
    if (long row = rowForItem(item); row >= 0) {
        int level = rows_[static_cast<size_t>(row)].level;
        // The nearest row above with a smaller level is the parent. With levels 0, 1, 2, 1 the
        // item at row 3 skips rows 2 and 1 and finds row 0. A top-level item finds none and gets
        // null.
        for (long above = row - 1; above >= 0; --above) {
            if (rows_[static_cast<size_t>(above)].level < level)
                return rows_[static_cast<size_t>(above)].item;
        }
        return nullptr;
    }
    // Every item not shown is a descendant of a shown item that is collapsed.
    Ref<OutlineView> keep(this);
    // The search calls the data source, which may change the outline meanwhile, so it goes through
    // a copy of the rows.
    const std::vector<Row> shown = rows_;
    SearchedItems searched;
    for (const Row& row : shown) {
        if (!row.expandable || isItemExpanded(row.item.get()))
            continue;
        if (Ref<Object> parent = parentBelowCollapsedItem(item, row, searched))
            return parent;
    }
    return nullptr;
}

Ref<Object> OutlineView::parentBelowCollapsedItem(const Object* item, const Row& collapsed, SearchedItems& searched)
{
    // An item met before has been searched or is being searched now, so it is not entered again.
    // This ends loops and spares repeated questions about shared branches.
    if (!searched.items.emplace(collapsed.item.get(), collapsed.item).second)
        return nullptr;
    const std::vector<Row> children = childRowsOf(collapsed.item.get(), collapsed.level + 1);
    // Direct children are checked before descending, so a match here needs no questions about the
    // grandchildren.
    for (const Row& child : children) {
        if (child.item.get() == item)
            return collapsed.item;
    }
    for (const Row& child : children) {
        if (!child.expandable)
            continue;
        if (Ref<Object> parent = parentBelowCollapsedItem(item, child, searched))
            return parent;
    }
    return nullptr;
}

bool OutlineView::isExpandable(Object* item)
{
    // Answers from what the source said when the rows were last read, so an item that is not shown
    // counts as not expandable.
    long row = rowForItem(item);
    return row >= 0 && rows_[static_cast<size_t>(row)].expandable;
}

bool OutlineView::isItemExpanded(const Object* item) const
{
    return std::any_of(expanded_.begin(), expanded_.end(), [&](const Ref<Object>& each) { return each.get() == item; });
}

// Descendants are the unbroken run of deeper rows after this one. With levels 0, 1, 2, 1, 0, row 0
// gives 3, and a row without visible children gives itself. The row must be valid, as it is not
// checked.
long OutlineView::lastDescendantRow(long row) const
{
    int level = rows_[static_cast<size_t>(row)].level;
    long last = row;
    while (last + 1 < static_cast<long>(rows_.size()) && rows_[static_cast<size_t>(last + 1)].level > level)
        ++last;
    return last;
}

void OutlineView::expandItem(Object* item, bool expandChildren)
{
    long row = rowForItem(item);
    if (row < 0 || !rows_[static_cast<size_t>(row)].expandable)
        return;
    // The delegate runs foreign code that could release the outline, so it is held until the
    // method ends.
    Ref<OutlineView> keep(this);
    if (OutlineViewDelegate* delegate = outlineDelegate()) {
        bool should = true;
        Ref<Object> keepDelegate(outlineDelegate_.get());
        runCatchingExceptions(*keepDelegate, "outlineView:shouldExpandItem:", [&] { should = delegate->outlineViewShouldExpandItem(this, item); });
        if (!should)
            return;
    }
    Ref<Object> keepItem(item);
    if (!isItemExpanded(item)) {
        // Marked before the children are read. Descendants still in expanded_ from earlier open up
        // again with it, since appendChildRows follows the same list.
        expanded_.push_back(keepItem);
        std::vector<Row> children;
        appendChildRows(item, rows_[static_cast<size_t>(row)].level + 1, children);
        std::vector<Row> rows = rows_;
        // The children go directly below their parent: for row 2 they start at row 3, and what
        // stood there moves down.
        rows.insert(rows.begin() + row + 1, children.begin(), children.end());
        replaceRows(std::move(rows));
    }
    if (!expandChildren)
        return;
    // Both the row and the end are looked up again on each pass, because expanding a child inserts
    // rows. The new rows then fall inside the range and are visited in turn, so one level per call
    // is enough to open the whole subtree. Where the delegate refuses, the loop moves on.
    for (long child = rowForItem(item) + 1; child <= lastDescendantRow(rowForItem(item)); ++child) {
        // The temporary reference holds the child through the call, which replaces rows_.
        if (rows_[static_cast<size_t>(child)].expandable && !isItemExpanded(rows_[static_cast<size_t>(child)].item.get()))
            expandItem(Ref<Object>(rows_[static_cast<size_t>(child)].item).get(), false);
    }
}

void OutlineView::collapseItem(Object* item, bool collapseChildren)
{
    long row = rowForItem(item);
    if (row < 0 || !isItemExpanded(item))
        return;
    Ref<OutlineView> keep(this);
    if (OutlineViewDelegate* delegate = outlineDelegate()) {
        bool should = true;
        Ref<Object> keepDelegate(outlineDelegate_.get());
        runCatchingExceptions(*keepDelegate, "outlineView:shouldCollapseItem:", [&] { should = delegate->outlineViewShouldCollapseItem(this, item); });
        if (!should)
            return;
    }
    // An edit in a row about to vanish is cancelled while the row numbers still hold. One in the
    // collapsing row itself goes on, as that row stays.
    if (editedRow() > row && editedRow() <= lastDescendantRow(row))
        cancelEditing();
    // rows_ and expanded_ may hold the last references to the item, and both are changed below.
    Ref<Object> keepItem(item);
    long last = lastDescendantRow(row);
    std::vector<Row> rows = rows_;
    // Without this step the descendants stay in expanded_, so opening the item again brings back
    // the same shape, provided no full reload comes between.
    if (collapseChildren) {
        for (long child = row + 1; child <= last; ++child)
            std::erase_if(expanded_, [&](const Ref<Object>& each) { return each.get() == rows[static_cast<size_t>(child)].item.get(); });
    }
    std::erase_if(expanded_, [&](const Ref<Object>& each) { return each.get() == item; });
    // The end of the range is exclusive: with row 2 and last 5, rows 3, 4 and 5 go.
    rows.erase(rows.begin() + row + 1, rows.begin() + last + 1);
    replaceRows(std::move(rows));
}

void OutlineView::reloadItem(Object* item, bool reloadChildren)
{
    long row = rowForItem(item);
    // Null reloads the whole tree. A collapsed item has no child rows to replace, so its row is
    // merely redrawn.
    if (!item || row < 0 || !isItemExpanded(item)) {
        if (!item)
            reloadData();
        else
            setNeedsDisplayInRect(rectOfRow(row));
        return;
    }
    std::vector<Row> children;
    // The new subtree is read in full before the old one is cut out. Descendants that are still
    // marked expanded come back open.
    appendChildRows(item, rows_[static_cast<size_t>(row)].level + 1, children);
    std::vector<Row> rows = rows_;
    rows.erase(rows.begin() + row + 1, rows.begin() + lastDescendantRow(row) + 1);
    rows.insert(rows.begin() + row + 1, children.begin(), children.end());
    replaceRows(std::move(rows));
}

// Cells.

Ref<Object> OutlineView::objectValueForColumnRow(TableColumn& column, long row)
{
    // The table asks by row and the source answers by item. Without a source or an item at that
    // row, the value is null.
    OutlineViewDataSource* source = outlineDataSource();
    Object* item = itemAtRow(row);
    if (!source || !item)
        return nullptr;
    Ref<Object> value;
    Ref<Object> keep(outlineDataSource_.get());
    runCatchingExceptions(*keep, "outlineView:objectValueForTableColumn:byItem:",
        [&] { value = source->outlineViewObjectValueForTableColumnByItem(this, &column, item); });
    return value;
}

void OutlineView::setObjectValueForColumnRow(Object* value, TableColumn& column, long row)
{
    OutlineViewDataSource* source = outlineDataSource();
    // Held for the call, because storing a value may lead the source to reload the outline and
    // drop the row's reference.
    Ref<Object> item(itemAtRow(row));
    if (!source || !item)
        return;
    Ref<Object> keep(outlineDataSource_.get());
    runCatchingExceptions(*keep, "outlineView:setObjectValue:forTableColumn:byItem:",
        [&] { source->outlineViewSetObjectValueForTableColumnByItem(this, value, &column, item.get()); });
}

bool OutlineView::shouldEditColumnRow(TableColumn& column, long row)
{
    OutlineViewDelegate* delegate = outlineDelegate();
    if (!delegate)
        return true;
    // Editing is allowed unless the delegate says no, so a delegate that throws does not block it.
    bool should = true;
    Ref<Object> keep(outlineDelegate_.get());
    runCatchingExceptions(*keep, "outlineView:shouldEditTableColumn:item:",
        [&] { should = delegate->outlineViewShouldEditTableColumnItem(this, &column, itemAtRow(row)); });
    return should;
}

void OutlineView::willDisplayCell(Cell& cell, TableColumn& column, long row)
{
    OutlineViewDelegate* delegate = outlineDelegate();
    if (!delegate)
        return;
    Ref<Object> keep(outlineDelegate_.get());
    runCatchingExceptions(*keep, "outlineView:willDisplayCell:forTableColumn:item:",
        [&] { delegate->outlineViewWillDisplayCellForTableColumnItem(this, &cell, &column, itemAtRow(row)); });
}

double OutlineView::indentationOfCell(TableColumn& column, long row) const
{
    if (&column != outlineTableColumn())
        return 0;
    // At level 2 with 16 per level this is 32 + 9 + 4 = 45: the triangle takes 32 to 41, and 4
    // remain before the text. Items that cannot expand get the same space, so siblings line up.
    return levelForRow(row) * indentationPerLevel_ + disclosureSize + 4;
}

Rect OutlineView::frameOfOutlineCellAtRow(long row)
{
    TableColumn* column = outlineTableColumn();
    // The empty rectangle means there is no triangle, and both drawing and mouseDown test for it.
    // It also covers invalid rows, such as -1 for a point below the rows.
    if (!column || row < 0 || row >= static_cast<long>(rows_.size()) || !rows_[static_cast<size_t>(row)].expandable)
        return Rect {};
    long columnIndex = columnWithIdentifier(*column->identifier());
    Rect cell = frameOfCellAtColumnRow(columnIndex < 0 ? 0 : columnIndex, row);
    // Centred on the cell's height: a cell with its middle at 20 gets a triangle from 15.5 to
    // 24.5.
    return makeRect(cell.minX() + levelForRow(row) * indentationPerLevel_, cell.midY() - disclosureSize / 2, disclosureSize, disclosureSize);
}

void OutlineView::drawRowClipRect(long row, const Rect& clipRect)
{
    // The table draws the row first, so the triangle lies on top of its background and cells.
    TableView::drawRowClipRect(row, clipRect);
    Rect triangle = frameOfOutlineCellAtRow(row);
    if (triangle.isEmpty() || !intersectsRect(triangle, clipRect))
        return;
    // Pointing right when collapsed, down when expanded (rows run from the top).
    Ref<BezierPath> path = BezierPath::bezierPath();
    if (isItemExpanded(itemAtRow(row))) {
        path->moveToPoint(Point {triangle.minX(), triangle.minY()});
        path->lineToPoint(Point {triangle.maxX(), triangle.minY()});
        path->lineToPoint(Point {triangle.midX(), triangle.maxY()});
    } else {
        path->moveToPoint(Point {triangle.minX(), triangle.minY()});
        path->lineToPoint(Point {triangle.maxX(), triangle.midY()});
        path->lineToPoint(Point {triangle.minX(), triangle.maxY()});
    }
    path->closePath();
    Color::darkGrayColor()->set();
    path->fill();
}

void OutlineView::mouseDown(Event* event)
{
    if (!event) {
        TableView::mouseDown(event);
        return;
    }
    Point point = convertPointFromView(event->locationInWindow(), nullptr);
    long row = rowAtPoint(point);
    Rect triangle = frameOfOutlineCellAtRow(row);
    // The triangle's row height, so a click beside it in the row still counts.
    Rect target = makeRect(triangle.minX() - 2, rectOfRow(row).minY(), triangle.size.width + 4, rectOfRow(row).size.height);
    if (triangle.isEmpty() || !pointInRect(point, target)) {
        TableView::mouseDown(event);
        return;
    }
    // Collapsing or expanding replaces the rows, so the item is held across the call.
    Ref<Object> item(itemAtRow(row));
    // With the Alternate key the whole subtree opens or closes, not just this item.
    bool all = (event->modifierFlags() & AlternateKeyMask) != 0;
    if (isItemExpanded(item.get()))
        collapseItem(item.get(), all);
    else
        expandItem(item.get(), all);
}

// Dragging.

void OutlineView::setDropItemDropChildIndex(Object* item, long index)
{
    // The item is held strongly, so it outlives a reload between validation and drop. The index
    // counts within its children, and -1 means onto the item itself.
    dropItem_ = item;
    dropChildIndex_ = index;
}

bool OutlineView::writeRowsToPasteboard(const std::set<long>& rows, Pasteboard& pasteboard)
{
    OutlineViewDataSource* source = outlineDataSource();
    if (!source)
        return false;
    Array::Elements items;
    // The set is sorted, so the items are written in the order they are shown; rows without an
    // item are skipped.
    for (long row : rows) {
        if (Object* item = itemAtRow(row))
            items.emplace_back(item);
    }
    Ref<Array> list = Array::withElements(std::move(items));
    bool written = false;
    Ref<Object> keep(outlineDataSource_.get());
    runCatchingExceptions(*keep, "outlineView:writeItems:toPasteboard:", [&] { written = source->outlineViewWriteItemsToPasteboard(this, list.get(), &pasteboard); });
    return written;
}

unsigned OutlineView::draggingEntered(DraggingInfo* info)
{
    OutlineViewDataSource* source = outlineDataSource();
    if (source && info) {
        Ref<Object> keep(outlineDataSource_.get());
        runCatchingExceptions(*keep, "outlineView:updateDraggingItemsForDrag:", [&] { source->outlineViewUpdateDraggingItemsForDrag(this, info); });
    }
    return TableView::draggingEntered(info);
}

// Goes straight to the table's handling of an entering drag, which avoids sending the data source
// outlineView:updateDraggingItemsForDrag: again on each move.
unsigned OutlineView::draggingUpdated(DraggingInfo* info) { return TableView::draggingEntered(info); }

unsigned OutlineView::validateDropAtPoint(DraggingInfo& info, Point point)
{
    OutlineViewDataSource* source = outlineDataSource();
    if (!source)
        return DragOperationNone;
    // In a row's middle half the drop goes onto its item, near its edges between it and its
    // neighbour, into the item's parent.
    double stride = rowHeight() + intercellSpacing().height;
    long row = rowAtPoint(point);
    if (row < 0) {
        // Away from all rows the proposal is the top level as a whole.
        setDropItemDropChildIndex(nullptr, -1);
    } else {
        double within = point.y - rectOfRow(row).minY();
        Object* item = itemAtRow(row);
        // With a stride of 20, offsets 5 to 15 drop onto the item, less than 5 goes before it and
        // more than 15 after it.
        if (within >= stride / 4 && within <= stride * 3 / 4) {
            setDropItemDropChildIndex(item, -1);
        } else {
            Ref<Object> parent = parentForItem(item);
            long index = 0;
            // Counts the siblings between the parent and this row, leaving out deeper rows. With
            // the parent at row 2, children at rows 3, 4 and 6 and a grandchild at row 5, row 6
            // gets index 2, or 3 near its lower edge. For a top-level item the parent is null,
            // rowForItem gives -1 and the count starts at row 0.
            for (long above = rowForItem(parent.get()) + 1; above < row; ++above)
                index += levelForRow(above) == levelForRow(row) ? 1 : 0;
            setDropItemDropChildIndex(parent.get(), within < stride / 4 ? index : index + 1);
        }
    }
    unsigned answer = DragOperationNone;
    Ref<Object> keep(outlineDataSource_.get());
    // The source may redirect the drop through setDropItemDropChildIndex during the call, which
    // replaces dropItem_; this reference keeps the proposed item alive until it returns.
    Ref<Object> proposed = dropItem_;
    runCatchingExceptions(*keep, "outlineView:validateDrop:proposedItem:proposedChildIndex:",
        [&] { answer = source->outlineViewValidateDropProposedItemProposedChildIndex(this, &info, proposed.get(), dropChildIndex_); });
    return answer;
}

bool OutlineView::acceptDrop(DraggingInfo& info)
{
    OutlineViewDataSource* source = outlineDataSource();
    if (!source)
        return false;
    bool accepted = false;
    Ref<Object> keep(outlineDataSource_.get());
    // Uses the target left by the last validation, including any redirection by the source. It is
    // held because accepting a drop commonly changes the tree.
    Ref<Object> item = dropItem_;
    runCatchingExceptions(*keep, "outlineView:acceptDrop:item:childIndex:",
        [&] { accepted = source->outlineViewAcceptDropItemChildIndex(this, &info, item.get(), dropChildIndex_); });
    return accepted;
}
