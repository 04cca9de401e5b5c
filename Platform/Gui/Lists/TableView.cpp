/*
 * Shows a data source's rows in columns and handles their selection, editing, dragging and
 * drawing. reloadData caches the row count, while cell values are asked for when a cell is drawn,
 * edited or switched. Rows and columns are plain indexes and their rectangles are computed from
 * widths, row height and spacing; tile then fits the frame, header and open editor to them.
 * Selection changes meet in changeSelection, which commits an open edit and notifies only when the
 * set differs. Calls to the data source and delegate hold a reference to the receiver while they
 * run.
 */
#include "Platform/Gui/Lists/TableView.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/ScopeGuard.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Images/BitmapImageRep.h"
#include "Platform/Graphics/Images/Image.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/ControlTextEditingDelegate.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Lists/TableHeaderView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <cmath>

DEFINE_NOTIFICATION_NAME_TEXT(TableViewSelectionDidChangeNotification, "NSTableViewSelectionDidChangeNotification");
DEFINE_NOTIFICATION_NAME_TEXT(TableViewColumnDidMoveNotification, "NSTableViewColumnDidMoveNotification");
DEFINE_NOTIFICATION_NAME_TEXT(TableViewColumnDidResizeNotification, "NSTableViewColumnDidResizeNotification");

DEFINE_CLASS(TableView, Control,
    c.adopts<DraggingSource>();
    c.adopts<DraggingDestination>();
    c.method("reloadData", &TableView::reloadData);
    c.method("selectAll:", &TableView::selectAll);
    c.method("deselectAll:", &TableView::deselectAll);
    c.keyAccessor("selectedRow", &TableView::selectedRow);
    c.keyAccessor("numberOfRows", &TableView::numberOfRows);
    c.keyAccessor("numberOfSelectedRows", &TableView::numberOfSelectedRows););

namespace {

// The text field over a cell being edited: Return, Tab and Escape belong to the table.
class TableEditingField : public TextField {
    // Works with the table that opened it: a key goes first to the editing delegate, where there
    // is one, and then to the table, which commits, moves or cancels the edit. Other keys are
    // ordinary text input.
    OBJECT_CLASS(TableEditingField)
public:
    using TextField::TextField;
    // Weak because the table holds the field as its editor and its subview; a strong link back
    // would keep both alive.
    WeakRef<TableView> table;

    void keyDown(Event* event) override
    {
        // Held through the whole key press, because committing calls the data source and delegate,
        // which may release the table.
        Ref<TableView> owner(table.get());
        if (!event || !owner || !event->isKeyEvent()) {
            TextField::keyDown(event);
            return;
        }
        const bool backwards = (event->modifierFlags() & ShiftKeyMask) != 0;
        switch (event->keyCode()) {
        case KeyCodeReturn:
            if (!delegateTookCommand("insertNewline:"))
                owner->editingFieldReturned();
            return;
        case KeyCodeTab:
            if (!delegateTookCommand(backwards ? "insertBacktab:" : "insertTab:"))
                owner->editingFieldTabbed(backwards);
            return;
        case KeyCodeEscape:
            // Escape goes straight to the table without asking the delegate.
            owner->cancelEditing();
            return;
        default:
            TextField::keyDown(event);
        }
    }

private:
    // The delegate may move the edit itself (to the next row, say) instead of the table.
    bool delegateTookCommand(const char* command)
    {
        // editColumnRow passes the table's delegate on only if it adopts
        // ControlTextEditingDelegate; without one the answer is no and the table acts itself.
        auto* editingDelegate = dynamic_cast<ControlTextEditingDelegate*>(delegate());
        if (!editingDelegate)
            return false;
        Ref<Object> keep(delegate());
        Ref<String> name = String::withUTF8(command);
        bool took = false;
        runCatchingExceptions(*keep, "control:textView:doCommandBySelector:",
            [&] { took = editingDelegate->controlTextViewDoCommandBySelector(this, currentEditor(), name.get()); });
        return took;
    }
};

// How far the pointer moves with the button held before a press on a row becomes a drag.
constexpr double rowDragThreshold = 4;
constexpr double rowDragImageSize = 32;

Ref<Number> indexNumber(long index)
{
    return Number::numberWithLongLong(index);
}

} // namespace

DEFINE_CLASS(TableEditingField, TextField);

TableView::TableView()
    : TableView(Rect {})
{
}

TableView::TableView(Rect frame)
    : Control(frame)
    , headerView_(make<TableHeaderView>(makeRect(0, 0, frame.size.width, TableHeaderView::Height)))
{
    // The header needs this link before it can answer for any column, since it takes its layout
    // from the table.
    headerView_->setTableView(this);
}

TableView::~TableView()
{
    // The header may outlive the table when something else holds it, so its link back is cut here.
    if (headerView_)
        headerView_->setTableView(nullptr);
}

void TableView::setDataSource(Object* dataSource)
{
    // An object that does not adopt the protocol is logged and turned away, and the previous data
    // source stays. Null passes and clears it.
    if (dataSource && !dynamic_cast<TableViewDataSource*>(dataSource)) {
        writeLogLine(className() + ": " + dataSource->className() + " does not adopt TableViewDataSource and is not set as data source");
        return;
    }
    dataSource_ = dataSource;
}

void TableView::setDelegate(Object* delegate)
{
    if (delegate && !dynamic_cast<TableViewDelegate*>(delegate)) {
        writeLogLine(className() + ": " + delegate->className() + " does not adopt TableViewDelegate and is not set as delegate");
        return;
    }
    tableDelegate_ = delegate;
}

TableViewDataSource* TableView::tableDataSource() const
{
    // The cast yields a pointer to a second base that owns nothing, so callers hold dataSource_ in
    // a Ref of their own while they call through it.
    return dynamic_cast<TableViewDataSource*>(dataSource_.get());
}

TableViewDelegate* TableView::tableDelegate() const
{
    return dynamic_cast<TableViewDelegate*>(tableDelegate_.get());
}

// Columns.

void TableView::addTableColumn(TableColumn& column)
{
    // Taken before the old table lets go, because that table may hold the last reference to the
    // column.
    Ref<TableColumn> keep(&column);
    if (TableView* old = column.tableView(); old && old != this)
        old->removeTableColumn(column);
    column.setTableView(this);
    columns_.push_back(keep);
    tile();
}

void TableView::removeTableColumn(TableColumn& column)
{
    auto found = std::find_if(columns_.begin(), columns_.end(), [&](const Ref<TableColumn>& each) { return each.get() == &column; });
    if (found == columns_.end())
        return;
    // The editor knows its column by index, so it is closed before the erase; what was typed is
    // dropped, as its column is going away. With no edit open the index is -1 and matches nothing.
    if (editedColumn_ == found - columns_.begin())
        cancelEditing();
    // The erase may drop the last reference, and the column is still used after it.
    Ref<TableColumn> keep(&column);
    columns_.erase(found);
    column.setTableView(nullptr);
    tile();
}

void TableView::moveColumn(long from, long to)
{
    if (from < 0 || to < 0 || from >= numberOfColumns() || to >= numberOfColumns() || from == to)
        return;
    commitEditing();
    Ref<TableColumn> column = columns_[static_cast<size_t>(from)];
    // After the erase, inserting at the target makes it the final index: moving 0 to 2 in A B C D
    // gives B C A D. The total width stays the same, so a redraw is enough and tile is not needed.
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, column);
    setNeedsDisplay(true);
    if (headerView_)
        headerView_->setNeedsDisplay(true);
    auto userInfo = Dictionary::withEntries({{"NSOldColumn"_s, Ref<Object>(indexNumber(from))}, {"NSNewColumn"_s, Ref<Object>(indexNumber(to))}});
    postNotificationToDelegate(TableViewColumnDidMoveNotification, &TableViewDelegate::tableViewColumnDidMove, userInfo.get());
}

long TableView::columnWithIdentifier(const Object& identifier) const
{
    for (size_t index = 0; index < columns_.size(); ++index) {
        // Compared with isEqual, so an equal but separate object finds the column. Columns without
        // an identifier are passed over, and the first of several equal ones is the answer.
        if (Object* own = columns_[index]->identifier(); own && own->isEqual(&identifier))
            return static_cast<long>(index);
    }
    return -1;
}

TableColumn* TableView::tableColumnWithIdentifier(const Object& identifier) const
{
    long index = columnWithIdentifier(identifier);
    return index < 0 ? nullptr : columns_[static_cast<size_t>(index)].get();
}

double TableView::totalColumnWidth() const
{
    double total = 0;
    for (const Ref<TableColumn>& column : columns_)
        total += column->width();
    return total;
}

void TableView::columnDidResize(TableColumn& column, double oldWidth)
{
    // TableColumn::setWidth calls this after storing the new width. The layout is brought up to
    // date first, so the delegate and observers already see the new rectangles; the old width
    // reaches them through the user info.
    tile();
    setNeedsDisplay(true);
    auto userInfo = Dictionary::withEntries({{"NSTableColumn"_s, Ref<Object>(&column)}, {"NSOldWidth"_s, Ref<Object>(Number::numberWithDouble(oldWidth))}});
    postNotificationToDelegate(TableViewColumnDidResizeNotification, &TableViewDelegate::tableViewColumnDidResize, userInfo.get());
}

void TableView::sizeLastColumnToFit()
{
    View* clip = superview();
    if (columns_.empty() || !clip)
        return;
    double others = totalColumnWidth() - columns_.back()->width();
    // In a clip view 500 wide whose other columns take 380, the last one is asked to be 120. The
    // column clamps that to its limits, so it may still end short of the edge or beyond it.
    columns_.back()->setWidth(clip->bounds().size.width - others);
}

// Spreads a change of the clip view's width over the columns that autoresize. It uses takeWidth
// instead of setWidth, so there is no layout or resize notification per column;
// resizeWithOldSuperviewSize tiles once afterwards.
void TableView::shareWidthChange(double delta)
{
    std::vector<TableColumn*> sharing;
    for (const Ref<TableColumn>& column : columns_) {
        if (column->resizingMask() & TableColumnAutoresizingMask)
            sharing.push_back(column.get());
    }
    if (sharing.empty())
        return;
    switch (autoresizingStyle_) {
    case TableViewLastColumnOnlyAutoresizingStyle:
        sharing = {sharing.back()};
        break;
    case TableViewFirstColumnOnlyAutoresizingStyle:
        sharing = {sharing.front()};
        break;
    case TableViewReverseSequentialColumnAutoresizingStyle:
        std::reverse(sharing.begin(), sharing.end());
        break;
    default:
        break;
    }
    // Uniform shares evenly; the others give the change to the first column that can take it.
    bool even = autoresizingStyle_ == TableViewUniformColumnAutoresizingStyle;
    double left = delta;
    for (size_t pass = 0; pass < sharing.size() && std::abs(left) > 1e-9; ++pass) {
        size_t open = sharing.size() - pass;
        for (TableColumn* column : sharing) {
            double share = even ? left / static_cast<double>(open) : left;
            double before = column->width();
            // Only what the column really took is subtracted. In the sequential styles, a change
            // of -50 meeting a column 40 wide with a minimum of 10 takes 30 there and passes -20
            // on to the next; whatever no column can take is dropped.
            left -= column->takeWidth(before + share) - before;
            if (!even && std::abs(left) <= 1e-9)
                break;
        }
        if (!even)
            break;
    }
    setNeedsDisplay(true);
}

void TableView::resizeWithOldSuperviewSize(Size oldSize)
{
    View* clip = superview();
    if (!clip)
        return;
    double delta = clip->bounds().size.width - oldSize.width;
    if (autoresizingStyle_ != TableViewNoColumnAutoresizing && delta != 0)
        shareWidthChange(delta);
    // Needed even when no column changed, since the frame is also kept at least as large as the
    // clip view.
    tile();
}

// Header.

void TableView::setHeaderView(TableHeaderView* headerView)
{
    // The old header is unlinked before the new one is linked, so a header that was replaced no
    // longer reaches this table. Null leaves the table without a header.
    if (headerView_)
        headerView_->setTableView(nullptr);
    headerView_ = headerView;
    if (headerView_)
        headerView_->setTableView(this);
    // A table inside a scroll view sits in its clip view, so the scroll view is the superview's
    // superview.
    if (auto* scrollView = superview() ? dynamic_cast<ScrollView*>(superview()->superview()) : nullptr)
        scrollView->setHeaderView(headerView_.get());
}

TableColumn* TableView::highlightedTableColumn() const
{
    return highlightedColumn_.get();
}

void TableView::setHighlightedTableColumn(TableColumn* column)
{
    highlightedColumn_ = column;
    if (headerView_)
        headerView_->setNeedsDisplay(true);
}

int TableView::sortIndicatorInTableColumn(const TableColumn& column) const
{
    // One column at a time carries the indicator; the others answer none.
    return indicatorColumn_.get() == &column ? indicator_ : TableSortIndicatorNone;
}

void TableView::setSortIndicatorInTableColumn(int indicator, TableColumn* column)
{
    indicatorColumn_ = column;
    indicator_ = column ? indicator : TableSortIndicatorNone;
    if (headerView_)
        headerView_->setNeedsDisplay(true);
}

void TableView::headerClickedInColumn(long index)
{
    if (index < 0 || index >= numberOfColumns())
        return;
    Ref<TableView> keep(this);
    Ref<TableColumn> column = columns_[static_cast<size_t>(index)];
    // Clicks on one title alternate ascending, descending, ascending; a click on another title
    // starts at ascending again. Both marks are set before the delegate is told, so it can read
    // the new direction or put another in its place. The rows are not reordered here.
    bool again = indicatorColumn_.get() == column.get() && indicator_ == TableSortIndicatorAscending;
    setHighlightedTableColumn(column.get());
    setSortIndicatorInTableColumn(again ? TableSortIndicatorDescending : TableSortIndicatorAscending, column.get());
    if (TableViewDelegate* delegate = tableDelegate()) {
        Ref<Object> keepDelegate(tableDelegate_.get());
        runCatchingExceptions(*keepDelegate, "tableView:didClickTableColumn:", [&] { delegate->tableViewDidClickTableColumn(this, column.get()); });
    }
}

// Rows and geometry.

long TableView::askNumberOfRows()
{
    TableViewDataSource* source = tableDataSource();
    if (!source)
        return 0;
    long rows = 0;
    Ref<Object> keep(dataSource_.get());
    runCatchingExceptions(*keep, "numberOfRowsInTableView:", [&] { rows = source->numberOfRowsInTableView(this); });
    // A negative answer counts as no rows, which keeps the range checks and the selection's bounds
    // valid.
    return std::max(0L, rows);
}

// Reads the row count anew and drops what no longer fits it. Selection is kept by row number, not
// by content: going from 10 rows to 4 turns a selection of 2 and 7 into 2 alone.
void TableView::reloadData()
{
    // The edit ends while the old count still stands, because setObjectValueForColumnRow ignores
    // rows beyond the count. An edit that refuses to commit is cancelled, so no editor stays over
    // a row that may be gone.
    if (!commitEditing())
        cancelEditing();
    numberOfRows_ = askNumberOfRows();
    std::set<long> kept(selectedRows_.begin(), selectedRows_.lower_bound(numberOfRows_));
    tile();
    setNeedsDisplay(true);
    // Comes last, so a selection notification finds the new count and layout in place.
    changeSelection(std::move(kept));
}

void TableView::setRowHeight(double height)
{
    // At least 1, because finding the row at a point divides by the row height plus the spacing.
    rowHeight_ = std::max(1.0, height);
    tile();
    setNeedsDisplay(true);
}

void TableView::setIntercellSpacing(Size spacing)
{
    intercellSpacing_ = spacing;
    tile();
    setNeedsDisplay(true);
}

// A row's rectangle includes its spacing, so rows touch without gaps: with height 16 and spacing
// 2, row 3 covers y 54 to 72. A row out of range gives an empty rectangle, which callers use as
// their check.
Rect TableView::rectOfRow(long row) const
{
    double stride = rowHeight_ + intercellSpacing_.height;
    if (row < 0 || row >= numberOfRows_)
        return Rect {};
    return makeRect(0, static_cast<double>(row) * stride, bounds().size.width, stride);
}

Rect TableView::rectOfColumn(long column) const
{
    if (column < 0 || column >= numberOfColumns())
        return Rect {};
    double x = 0;
    for (long index = 0; index < column; ++index)
        x += columns_[static_cast<size_t>(index)]->width();
    return makeRect(x, 0, columns_[static_cast<size_t>(column)]->width(), bounds().size.height);
}

Rect TableView::frameOfCellAtColumnRow(long column, long row) const
{
    Rect columnRect = rectOfColumn(column);
    Rect rowRect = rectOfRow(row);
    if (columnRect.isEmpty() || rowRect.isEmpty())
        return Rect {};
    // Half the spacing goes on each side. With spacing 3 by 2 and row height 16, the cell of a 100
    // wide first column in row 3 starts at 1.5, 55 and measures 97 by 16.
    return makeRect(columnRect.minX() + intercellSpacing_.width / 2, rowRect.minY() + intercellSpacing_.height / 2,
        std::max(0.0, columnRect.size.width - intercellSpacing_.width), rowHeight_);
}

long TableView::rowAtPoint(Point point) const
{
    double stride = rowHeight_ + intercellSpacing_.height;
    if (point.y < 0)
        return -1;
    // A point on the line between two rows belongs to the lower one. Only y is looked at; points
    // above the first row or below the last give -1.
    auto row = static_cast<long>(std::floor(point.y / stride));
    return row < numberOfRows_ ? row : -1;
}

long TableView::columnAtPoint(Point point) const
{
    double x = 0;
    for (size_t index = 0; index < columns_.size(); ++index) {
        double width = columns_[index]->width();
        // Each column owns its left edge but not its right one, so neighbours never both match and
        // a column of zero width is never hit. y is ignored, which lets the header pass its own
        // points.
        if (point.x >= x && point.x < x + width)
            return static_cast<long>(index);
        x += width;
    }
    return -1;
}

// Answers the first row and a count, not an end. With a stride of 18, y 30 to 75 gives first 1 and
// end 5, so four rows, 1 to 4. An area below the last row gives a count of zero.
std::pair<long, long> TableView::rowsInRect(const Rect& rect) const
{
    double stride = rowHeight_ + intercellSpacing_.height;
    if (rect.isEmpty())
        return {0, 0};
    long first = std::max(0L, static_cast<long>(std::floor(rect.minY() / stride)));
    long end = std::min(numberOfRows_, static_cast<long>(std::ceil(rect.maxY() / stride)));
    return {first, std::max(0L, end - first)};
}

// Scrolls by the least distance: a row above the visible part comes to its top, one below to its
// bottom. With 100 visible from y 0, a row from 90 to 108 moves the origin to 8; a row in full
// view moves nothing.
void TableView::scrollRowToVisible(long row)
{
    auto* clip = dynamic_cast<ClipView*>(superview());
    Rect rowRect = rectOfRow(row);
    if (!clip || rowRect.isEmpty())
        return;
    Rect visible = clip->bounds();
    Point origin = visible.origin;
    if (rowRect.minY() < visible.minY())
        origin.y = rowRect.minY();
    else if (rowRect.maxY() > visible.maxY())
        origin.y = rowRect.maxY() - visible.size.height;
    else
        return;
    clip->scrollToPoint(clip->constrainScrollPoint(origin));
    if (auto* scrollView = dynamic_cast<ScrollView*>(clip->superview()))
        scrollView->reflectScrolledClipView(*clip);
}

// Must follow each change to the row count, row height, spacing or column widths. The frame covers
// all rows and columns but never less than the clip view, so the background and clicks reach the
// empty part below the last row.
void TableView::tile()
{
    double stride = rowHeight_ + intercellSpacing_.height;
    Size size {totalColumnWidth(), static_cast<double>(numberOfRows_) * stride};
    if (View* clip = superview()) {
        size.width = std::max(size.width, clip->bounds().size.width);
        size.height = std::max(size.height, clip->bounds().size.height);
    }
    setFrameSize(size);
    if (headerView_) {
        // In a scroll view the header spans the clip view and scrolls sideways with it.
        if (!headerView_->superview())
            headerView_->setFrameSize(Size {size.width, TableHeaderView::Height});
        headerView_->setNeedsDisplay(true);
    }
    // The editor is a subview with a frame of its own, so it has to be moved along with its cell.
    if (editingField_)
        editingField_->setFrame(frameOfCellAtColumnRow(editedColumn_, editedRow_));
}

void TableView::viewDidMoveToSuperview()
{
    // The header is handed over here as well, because a table placed in a scroll view later was
    // not inside one when its header was made.
    if (auto* scrollView = superview() ? dynamic_cast<ScrollView*>(superview()->superview()) : nullptr)
        scrollView->setHeaderView(headerView_.get());
    tile();
}

// Grid and colours.

void TableView::setDrawsGrid(bool draws)
{
    drawsGrid_ = draws;
    setNeedsDisplay(true);
}

Color* TableView::gridColor() const
{
    // Made on first use. Setting a null colour therefore brings the default back at the next call;
    // the cast is there because the getter is const.
    if (!gridColor_)
        const_cast<TableView*>(this)->gridColor_ = Color::lightGrayColor();
    return gridColor_.get();
}

void TableView::setGridColor(Color* color)
{
    gridColor_ = color;
    setNeedsDisplay(true);
}

Color* TableView::backgroundColor() const
{
    if (!backgroundColor_)
        const_cast<TableView*>(this)->backgroundColor_ = Color::whiteColor();
    return backgroundColor_.get();
}

void TableView::setBackgroundColor(Color* color)
{
    backgroundColor_ = color;
    setNeedsDisplay(true);
}

// Selection.

long TableView::selectedRow() const
{
    if (selectedRows_.empty())
        return -1;
    // The row last clicked or selected is the answer while it is still selected. After a
    // Command-click takes it out, the highest remaining row is given instead.
    return selectedRows_.count(lastSelectedRow_) ? lastSelectedRow_ : *selectedRows_.rbegin();
}

void TableView::changeSelection(std::set<long> rows)
{
    // An equal set stops here, so selecting the same rows again neither ends an edit nor posts a
    // notification.
    if (rows == selectedRows_)
        return;
    // An edit that refuses to end blocks the change, and the old selection stays.
    if (editingField_ && !commitEditing())
        return;
    selectedRows_ = std::move(rows);
    setNeedsDisplay(true);
    postNotificationToDelegate(TableViewSelectionDidChangeNotification, &TableViewDelegate::tableViewSelectionDidChange, nullptr);
}

void TableView::selectRowIndexes(const std::set<long>& rows, bool extend)
{
    std::set<long> valid(rows.begin(), rows.lower_bound(numberOfRows_));
    // The set is sorted, so both cuts are simple ranges: of -1, 2 and 9 in a table of 5 rows, only
    // 2 is left.
    valid.erase(valid.begin(), valid.lower_bound(0));
    std::set<long> next = extend ? selectedRows_ : std::set<long> {};
    next.insert(valid.begin(), valid.end());
    // With single selection the highest new row wins; if no new row was valid, the highest of
    // those already selected stays.
    if (!allowsMultipleSelection_ && next.size() > 1)
        next = valid.empty() ? std::set<long> {*next.rbegin()} : std::set<long> {*valid.rbegin()};
    if (!valid.empty())
        lastSelectedRow_ = anchorRow_ = *valid.rbegin();
    // The delegate is not asked on this path; callers acting for the user ask it first. When no
    // given row is valid and the selection is not extended, it is cleared.
    changeSelection(std::move(next));
}

void TableView::selectRow(long row, bool extend)
{
    selectRowIndexes({row}, extend);
}

void TableView::deselectRow(long row)
{
    std::set<long> next = selectedRows_;
    next.erase(row);
    changeSelection(std::move(next));
}

void TableView::deselectAll(Object* sender)
{
    if (allowsEmptySelection_)
        changeSelection({});
}

void TableView::selectAll(Object* sender)
{
    if (!allowsMultipleSelection_)
        return;
    std::set<long> all;
    // Rows come in ascending order, so the hint at the end lets each insertion take constant time.
    for (long row = 0; row < numberOfRows_; ++row)
        all.insert(all.end(), row);
    changeSelection(std::move(all));
}

bool TableView::shouldSelectRow(long row)
{
    TableViewDelegate* delegate = tableDelegate();
    if (!delegate)
        return true;
    // Starts as yes and is replaced only once the delegate has answered.
    bool should = true;
    Ref<Object> keep(tableDelegate_.get());
    runCatchingExceptions(*keep, "tableView:shouldSelectRow:", [&] { should = delegate->tableViewShouldSelectRow(this, row); });
    return should;
}

// Asks the delegate twice, first whether the selection may change at all and then about the
// clicked row; a no to either leaves everything as it was. The modifier keys then decide how the
// new set is built from the old one.
void TableView::selectRowForClick(long row, uint64_t modifierFlags)
{
    if (TableViewDelegate* delegate = tableDelegate()) {
        bool may = true;
        Ref<Object> keep(tableDelegate_.get());
        runCatchingExceptions(*keep, "selectionShouldChangeInTableView:", [&] { may = delegate->selectionShouldChangeInTableView(this); });
        if (!may)
            return;
    }
    if (!shouldSelectRow(row))
        return;
    bool command = (modifierFlags & CommandKeyMask) != 0;
    bool shift = (modifierFlags & ShiftKeyMask) != 0;
    std::set<long> next = selectedRows_;
    if (command && isRowSelected(row)) {
        // The last selected row stays when the selection may not be empty.
        if (next.size() > 1 || allowsEmptySelection_)
            next.erase(row);
    } else if (command && allowsMultipleSelection_) {
        next.insert(row);
        anchorRow_ = row;
    } else if (shift && allowsMultipleSelection_ && anchorRow_ >= 0 && anchorRow_ < numberOfRows_) {
        // The range runs from the anchor in either direction and is added to the selection. The
        // anchor stays put, so with anchor 2 a Shift-click on 5 adds 2 to 5, and a later one on 0
        // adds 0 to 2.
        for (long each = std::min(anchorRow_, row); each <= std::max(anchorRow_, row); ++each)
            next.insert(each);
    } else {
        // Also reached by Command and Shift clicks when only one row may be selected, or by Shift
        // without a valid anchor.
        next = {row};
        anchorRow_ = row;
    }
    lastSelectedRow_ = row;
    changeSelection(std::move(next));
}

// Events.

void TableView::mouseDown(Event* event)
{
    if (!event)
        return;
    // Actions, delegate calls and tracked events below may release the table.
    Ref<TableView> keep(this);
    Point point = convertPointFromView(event->locationInWindow(), nullptr);
    clickedRow_ = rowAtPoint(point);
    clickedColumn_ = columnAtPoint(point);
    if (event->clickCount() >= 2) {
        if (clickedRow_ >= 0 && clickedColumn_ >= 0 && columns_[static_cast<size_t>(clickedColumn_)]->isEditable()) {
            editColumnRow(clickedColumn_, clickedRow_, event, true);
            // An open editor ends the double click here, be it the new one or an earlier one that
            // refused to close. Only when none is open is the double action sent.
            if (editingField_)
                return;
        }
        sendAction(doubleAction_, target());
        return;
    }
    if (clickedRow_ < 0) {
        // Asked here and not left to deselectAll, which does nothing when the selection may not be
        // empty and would leave the edit open.
        if (!commitEditing())
            return;
        deselectAll(nullptr);
        return;
    }
    selectRowForClick(clickedRow_, event->modifierFlags());
    // The button's release ends the click; moving far enough first drags the selected rows.
    if (Window* window = this->window()) {
        Ref<Event> down(event);
        uint64_t mask = eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);
        while (Ref<Event> next = window->nextEventMatchingMask(mask)) {
            if (next->type() == EventType::LeftMouseUp)
                break;
            Point moved = next->locationInWindow();
            Point start = down->locationInWindow();
            // Straight distance in window coordinates: 3 across and 3 down is about 4.2 and starts
            // a drag, 2 and 3 is about 3.6 and does not. Once a drag was tried, the press no
            // longer counts as a click and sends no action.
            if (std::hypot(moved.x - start.x, moved.y - start.y) >= rowDragThreshold && !selectedRows_.empty()) {
                dragRows(*down, *next);
                return;
            }
        }
    }
    flipClickedSwitch();
    sendAction(action(), target());
}

// A click on a check box of an editable column turns the row's value on or off.
void TableView::flipClickedSwitch()
{
    // The row is checked again, because delegate calls and events since the press may have
    // reloaded the table with fewer rows.
    if (clickedColumn_ < 0 || clickedRow_ < 0 || clickedRow_ >= numberOfRows_)
        return;
    TableColumn& column = *columns_[static_cast<size_t>(clickedColumn_)];
    auto* cell = dynamic_cast<ButtonCell*>(column.dataCellForRow(clickedRow_));
    // The order matters: an open edit is committed only once the cell is known to be a check box
    // that keeps its state, and the delegate is asked last.
    if (!column.isEditable() || !cell || !cell->keepsState() || !commitEditing() || !shouldEditColumnRow(column, clickedRow_))
        return;
    auto* current = as<Number>(objectValueForColumnRow(column, clickedRow_).get());
    // A number other than zero becomes 0; zero, no value or something that is not a number becomes
    // 1. The data source stores the result, and the redraw asks it for the value again.
    setObjectValueForColumnRow(Number::numberWithInt(current && current->intValue() ? 0 : 1).get(), column, clickedRow_);
    setNeedsDisplay(true);
}

// One call sets one of the two masks, for drags within the application or for those to others, and
// leaves the other as it was.
void TableView::setDraggingSourceOperationMaskForLocal(unsigned mask, bool local)
{
    (local ? localDragMask_ : otherDragMask_) = mask;
}

bool TableView::writeRowsToPasteboard(const std::set<long>& rows, Pasteboard& pasteboard)
{
    TableViewDataSource* source = tableDataSource();
    if (!source)
        return false;
    Array::Elements numbers;
    // The set is sorted, so the data source gets the row numbers in ascending order.
    for (long row : rows)
        numbers.push_back(indexNumber(row));
    Ref<Array> rowNumbers = Array::withElements(std::move(numbers));
    bool written = false;
    Ref<Object> keep(dataSource_.get());
    runCatchingExceptions(*keep, "tableView:writeRows:toPasteboard:", [&] { written = source->tableViewWriteRowsToPasteboard(this, rowNumbers.get(), &pasteboard); });
    return written;
}

Ref<Image> TableView::dragImageForRows(const std::set<long>& rows, Event& dragEvent, Point* imageLocation)
{
    Point pointer = convertPointFromView(dragEvent.locationInWindow(), nullptr);
    // The bottom-left corner, rows running from the top: half the size left of and below the pointer.
    *imageLocation = makePoint(pointer.x - std::trunc(rowDragImageSize / 2), pointer.y + std::trunc(rowDragImageSize / 2));
    return Image::imageWithSize(Size {rowDragImageSize, rowDragImageSize});
}

void TableView::dragRows(Event& mouseDown, Event& dragEvent)
{
    Ref<Pasteboard> pasteboard = Pasteboard::pasteboardWithName(*String::withUTF8(PasteboardName::Drag));
    // A copy, because the data source may change the selection while it writes the rows.
    std::set<long> rows = selectedRows_;
    // The data source must agree by writing the rows; otherwise no drag begins.
    if (!writeRowsToPasteboard(rows, *pasteboard))
        return;
    Point imageLocation {};
    Ref<Image> image = dragImageForRows(rows, dragEvent, &imageLocation);
    dragImage(*image, imageLocation, Size {}, &dragEvent, *pasteboard, this, true);
}

// Holds the drop target between validation and acceptance. The data source may call it while
// validating to choose another place, and acceptDrop passes on whatever was stored last.
void TableView::setDropRowDropOperation(long row, int operation)
{
    dropRow_ = row;
    dropOperation_ = operation;
}

unsigned TableView::validateDropAtPoint(DraggingInfo& info, Point point)
{
    TableViewDataSource* source = tableDataSource();
    if (!source)
        return DragOperationNone;
    // Near a row's edge the drop goes between rows, in its middle onto it.
    double stride = rowHeight_ + intercellSpacing_.height;
    // The number of rows itself is allowed as a result and stands for the place after the last
    // row.
    long row = std::clamp(static_cast<long>(std::floor(point.y / stride)), 0L, numberOfRows_);
    double within = point.y - static_cast<double>(row) * stride;
    // With a stride of 20, y 43 is 3 into row 2 and drops above row 2, y 57 is 17 into it and
    // drops above row 3, and y 50 drops onto row 2.
    if (row >= numberOfRows_ || within < stride / 4)
        setDropRowDropOperation(row, TableViewDropAbove);
    else if (within > stride * 3 / 4)
        setDropRowDropOperation(row + 1, TableViewDropAbove);
    else
        setDropRowDropOperation(row, TableViewDropOn);
    unsigned answer = DragOperationNone;
    Ref<Object> keep(dataSource_.get());
    runCatchingExceptions(*keep, "tableView:validateDrop:proposedRow:proposedDropOperation:",
        [&] { answer = source->tableViewValidateDropProposedRowProposedDropOperation(this, &info, dropRow_, dropOperation_); });
    return answer;
}

bool TableView::acceptDrop(DraggingInfo& info)
{
    TableViewDataSource* source = tableDataSource();
    if (!source)
        return false;
    bool accepted = false;
    Ref<Object> keep(dataSource_.get());
    runCatchingExceptions(*keep, "tableView:acceptDrop:row:dropOperation:",
        [&] { accepted = source->tableViewAcceptDropRowDropOperation(this, &info, dropRow_, dropOperation_); });
    return accepted;
}

unsigned TableView::draggingEntered(DraggingInfo* info)
{
    if (!info)
        return DragOperationNone;
    return validateDropAtPoint(*info, convertPointFromView(info->draggingLocation(), nullptr));
}

void TableView::draggingExited(DraggingInfo* info)
{
    // Forgets the target, so no row of this drag is left behind once it has gone elsewhere.
    setDropRowDropOperation(-1, TableViewDropOn);
}

bool TableView::performDragOperation(DraggingInfo* info)
{
    return info && acceptDrop(*info);
}

void TableView::keyDown(Event* event)
{
    if (!event || !event->isKeyEvent() || numberOfRows_ == 0) {
        Control::keyDown(event);
        return;
    }
    uint16_t key = event->keyCode();
    if (key != KeyCodeUpArrow && key != KeyCodeDownArrow) {
        Control::keyDown(event);
        return;
    }
    long current = selectedRow();
    // With nothing selected the current row is -1, so either arrow picks row 0. At the first and
    // last row the result stays where it is.
    long next = key == KeyCodeUpArrow ? std::max(0L, current - 1) : std::min(numberOfRows_ - 1, current + 1);
    if (!shouldSelectRow(next))
        return;
    bool extend = allowsMultipleSelection_ && (event->modifierFlags() & ShiftKeyMask);
    selectRow(next, extend);
    scrollRowToVisible(next);
}

// Drawing.

Ref<Object> TableView::objectValueForColumnRow(TableColumn& column, long row)
{
    TableViewDataSource* source = tableDataSource();
    // A row out of range is never passed to the data source, so it need not check against the
    // count reported to the table.
    if (!source || row < 0 || row >= numberOfRows_)
        return nullptr;
    Ref<Object> value;
    Ref<Object> keep(dataSource_.get());
    runCatchingExceptions(*keep, "tableView:objectValueForTableColumn:row:",
        [&] { value = source->tableViewObjectValueForTableColumnRow(this, &column, row); });
    return value;
}

void TableView::willDisplayCell(Cell& cell, TableColumn& column, long row)
{
    TableViewDelegate* delegate = tableDelegate();
    if (!delegate)
        return;
    Ref<Object> keep(tableDelegate_.get());
    runCatchingExceptions(*keep, "tableView:willDisplayCell:forTableColumn:row:",
        [&] { delegate->tableViewWillDisplayCellForTableColumnRow(this, &cell, &column, row); });
}

void TableView::drawRect(const Rect& dirtyRect)
{
    // Limited to the visible part, so a long table asks the data source only for rows that can be
    // seen.
    Rect area = intersectionRect(dirtyRect, visibleRect());
    if (area.isEmpty())
        return;
    backgroundColor()->set();
    BezierPath::fillRect(area);
    auto [first, count] = rowsInRect(area);
    for (long row = first; row < first + count; ++row)
        drawRowClipRect(row, area);
    if (!drawsGrid_)
        return;
    gridColor()->set();
    double stride = rowHeight_ + intercellSpacing_.height;
    // One line more than there are rows, to close the last one at its bottom. Each line is centred
    // on the boundary: with a stride of 20, the one above row 2 covers y 39.5 to 40.5.
    for (long row = first; row <= first + count; ++row)
        BezierPath::fillRect(makeRect(area.minX(), static_cast<double>(row) * stride - 0.5, area.size.width, 1));
    for (long column = 0; column < numberOfColumns(); ++column) {
        Rect columnRect = rectOfColumn(column);
        if (columnRect.maxX() >= area.minX() && columnRect.maxX() <= area.maxX())
            BezierPath::fillRect(makeRect(columnRect.maxX() - 0.5, area.minY(), 1, area.size.height));
    }
}

void TableView::drawRowClipRect(long row, const Rect& clipRect)
{
    bool selected = isRowSelected(row);
    if (selected) {
        Color::colorWithDeviceRed(0.22, 0.46, 0.84, 1)->set();
        BezierPath::fillRect(intersectionRect(rectOfRow(row), clipRect));
    }
    for (long index = 0; index < numberOfColumns(); ++index) {
        // The editor covers this cell, and drawing the stored value as well would show it around
        // or behind the field.
        if (row == editedRow_ && index == editedColumn_)
            continue;
        Rect frame = frameOfCellAtColumnRow(index, row);
        if (!intersectsRect(frame, clipRect))
            continue;
        TableColumn& column = *columns_[static_cast<size_t>(index)];
        // Held by reference, because a column subclass may answer a different cell for each row.
        // Null leaves the place blank.
        Ref<Cell> cell(column.dataCellForRow(row));
        if (!cell)
            continue;
        Ref<Object> value = objectValueForColumnRow(column, row);
        cell->setObjectValue(value.get());
        cell->setHighlighted(selected);
        // Comes after the value and the highlight, so the delegate has the last word. By default
        // one cell draws all the rows, and only those two are reset here; anything else the
        // delegate changes carries over until it sets it back.
        willDisplayCell(*cell, column, row);
        double indent = indentationOfCell(column, row);
        frame.origin.x += indent;
        // An indentation of 20 turns a cell 97 wide into one of 77, with its right edge unmoved;
        // one wider than the cell leaves no width.
        frame.size.width = std::max(0.0, frame.size.width - indent);
        cell->drawWithFrame(frame, *this);
    }
}

// Editing.

bool TableView::shouldEditColumnRow(TableColumn& column, long row)
{
    TableViewDelegate* delegate = tableDelegate();
    if (!delegate)
        return true;
    bool should = true;
    Ref<Object> keep(tableDelegate_.get());
    runCatchingExceptions(*keep, "tableView:shouldEditTableColumn:row:", [&] { should = delegate->tableViewShouldEditTableColumnRow(this, &column, row); });
    return should;
}

void TableView::setObjectValueForColumnRow(Object* value, TableColumn& column, long row)
{
    TableViewDataSource* source = tableDataSource();
    if (!source || row < 0 || row >= numberOfRows_)
        return;
    Ref<Object> keep(dataSource_.get());
    runCatchingExceptions(*keep, "tableView:setObjectValue:forTableColumn:row:",
        [&] { source->tableViewSetObjectValueForTableColumnRow(this, value, &column, row); });
}

// Opens a text field over the cell. An earlier edit must commit first, and then the column, its
// kind of cell and the delegate must all allow the new one; otherwise it returns with no editor
// open.
void TableView::editColumnRow(long columnIndex, long row, Event* event, bool select)
{
    if (columnIndex < 0 || columnIndex >= numberOfColumns() || row < 0 || row >= numberOfRows_)
        return;
    if (!commitEditing())
        return;
    Ref<TableColumn> column = columns_[static_cast<size_t>(columnIndex)];
    Cell* dataCell = column->dataCellForRow(row);
    if (!column->isEditable() || !dynamic_cast<TextFieldCell*>(dataCell) || !shouldEditColumnRow(*column, row))
        return;
    // Selected before the new field exists, because changeSelection would otherwise commit the
    // edit that is just starting.
    if (!isRowSelected(row))
        selectRow(row, false);
    scrollRowToVisible(row);
    auto field = make<TableEditingField>(frameOfCellAtColumnRow(columnIndex, row));
    field->table = this;
    field->setBezeled(false);
    field->setBordered(true);
    field->setFont(dataCell->font());
    field->setAlignment(dataCell->alignment());
    field->setFormatter(dataCell->formatter());
    // Set after the formatter, so the value is there to be formatted by it.
    field->setObjectValue(objectValueForColumnRow(*column, row).get());
    if (auto* editingDelegate = dynamic_cast<ControlTextEditingDelegate*>(tableDelegate_.get()); editingDelegate)
        field->Control::setDelegate(tableDelegate_.get());
    // The field and its indexes are stored before it joins the view and takes the focus, so
    // anything called from there already finds the edit in place.
    editingField_ = field;
    editedRow_ = row;
    editedColumn_ = columnIndex;
    addSubview(*field);
    setNeedsDisplayInRect(rectOfRow(row));
    if (Window* window = this->window()) {
        window->makeFirstResponder(field.get());
        if (!select) {
            // An empty range at the end of the text puts the caret behind the last character. With
            // select set, the selection stays as the field made it on taking the focus.
            if (FieldEditor* editor = field->currentEditor())
                editor->setSelectedRange(Range {editor->string()->length(), 0});
        }
    }
}

// Answers yes when no edit stands in the way, whether none was open or it has just ended, and no
// when the field refused to give up its text. On no the editor stays open, and a caller about to
// change rows or selection has to stop or cancel.
bool TableView::commitEditing()
{
    if (!editingField_ || endingEdit_)
        return true;
    Ref<TextField> field = editingField_;
    Window* window = this->window();
    // Leaving the field ends its edit through the formatter and the delegate, which may refuse.
    if (window && window->firstResponder() == field.get()) {
        if (!window->makeFirstResponder(this))
            return false;
    } else if (!field->validateEditing()) {
        return false;
    }
    // Value, row and column are read now, as endEditingField resets the indexes and lets the field
    // go. The data source is told afterwards, so if it reloads the table from that call it finds
    // no editor open.
    Ref<Object> value(field->objectValue());
    long row = editedRow_;
    Ref<TableColumn> column = columns_[static_cast<size_t>(editedColumn_)];
    endEditingField();
    setObjectValueForColumnRow(value.get(), *column, row);
    setNeedsDisplayInRect(rectOfRow(row));
    return true;
}

void TableView::cancelEditing()
{
    if (!editingField_)
        return;
    // Drops what was typed; the data source is not called, and the cell shows its stored value
    // again.
    editingField_->abortEditing();
    endEditingField();
}

void TableView::endEditingField()
{
    // Moving the focus can lead back into commitEditing; while this flag is set it answers yes at
    // once and does not commit a second time.
    TemporaryChange guard(endingEdit_, true);
    // Moving the field out empties the member first, so code called from here sees no open edit,
    // while the local reference keeps the field alive until it has left the view.
    Ref<TextField> field = std::move(editingField_);
    long row = editedRow_;
    editedRow_ = editedColumn_ = -1;
    if (Window* window = this->window(); window && window->firstResponder() == field.get())
        window->makeFirstResponder(this);
    field->removeFromSuperview();
    setNeedsDisplayInRect(rectOfRow(row));
}

void TableView::editingFieldReturned()
{
    // Return ends the edit and leaves the selection alone; if the text is refused, the field stays
    // open.
    commitEditing();
}

// Looks one step at a time and does not wrap round. With only columns 0 and 2 editable, going
// right from 0 gives 2, and from 2 it gives -1.
long TableView::nextEditableColumn(long from, int step) const
{
    for (long index = from + step; index >= 0 && index < numberOfColumns(); index += step) {
        if (columns_[static_cast<size_t>(index)]->isEditable())
            return index;
    }
    return -1;
}

void TableView::editingFieldTabbed(bool backwards)
{
    // Row and next column are worked out before the commit, which sets both edit indexes to -1.
    long row = editedRow_;
    long next = nextEditableColumn(editedColumn_, backwards ? -1 : 1);
    if (!commitEditing())
        return;
    // Past the last editable column the edit simply ends. Otherwise editColumnRow makes its own
    // checks, so the delegate can still refuse the next cell.
    if (next >= 0)
        editColumnRow(next, row, nullptr, true);
}

// Tells the delegate directly and then posts the same notification object to the default centre,
// so the delegate hears of a change before other observers and need not register for it.
void TableView::postNotificationToDelegate(const Key& name, void (TableViewDelegate::*method)(Notification*), Dictionary* userInfo)
{
    auto notification = make<Notification>(Ref<String>(const_cast<Key*>(&name)), Ref<Object>(this), Ref<Dictionary>(userInfo));
    if (TableViewDelegate* delegate = tableDelegate()) {
        Ref<Object> keep(tableDelegate_.get());
        runCatchingExceptions(*keep, name.utf8().c_str(), [&] { (delegate->*method)(notification.get()); });
    }
    NotificationCenter::defaultCenter().postNotification(notification);
}
