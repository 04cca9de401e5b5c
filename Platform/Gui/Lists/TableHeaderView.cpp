/*
 * Draws the column titles and turns presses on them into resizes, moves or clicks. The horizontal
 * layout comes from the table, so titles and cells share x coordinates. mouseDown picks the
 * gesture, and a tracking loop then takes events from the window until the button is released. The
 * table carries out the result: it reorders columns, handles title clicks and lays out again when
 * a column's width changes.
 */
#include "Platform/Gui/Lists/TableHeaderView.h"

#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Graphics/Paths/BezierPath.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Events/Event.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Windows/Window.h"

#include <algorithm>
#include <cmath>

DEFINE_CLASS(TableHeaderView, View);

namespace {

// How far the pointer may move before a press on a title becomes a column move, and how close to
// a title's right edge a press grips the edge.
constexpr double headerDragThreshold = 4;
// Counts on both sides of the edge: an edge at x 100 is gripped from 97 to 103, so the grip
// reaches into the next title.
constexpr double headerEdgeGrip = 3;
constexpr double sortIndicatorSize = 7;

uint64_t headerTrackingMask()
{
    return eventMaskFromType(EventType::LeftMouseDragged) | eventMaskFromType(EventType::LeftMouseUp);
}

} // namespace

TableHeaderView::TableHeaderView()
    : TableHeaderView(Rect {})
{
}

TableHeaderView::TableHeaderView(Rect frame)
    : View(frame)
{
}

TableHeaderView::~TableHeaderView() = default;

TableView* TableHeaderView::tableView() const
{
    return tableView_.get();
}

void TableHeaderView::setTableView(TableView* tableView)
{
    tableView_ = tableView;
}

// Takes x and width from the table and the height from the header. An index out of range gives a
// rectangle of zero width, which trackClickOrMove relies on to find the ends of the row of titles.
Rect TableHeaderView::headerRectOfColumn(long column) const
{
    TableView* table = tableView();
    if (!table)
        return Rect {};
    Rect rect = table->rectOfColumn(column);
    return makeRect(rect.minX(), 0, rect.size.width, bounds().size.height);
}

long TableHeaderView::columnAtPoint(Point point) const
{
    TableView* table = tableView();
    return table ? table->columnAtPoint(point) : -1;
}

// The first matching column wins, so where narrow columns make two grips overlap, the left one is
// resized.
long TableHeaderView::columnEdgeAtPoint(Point point) const
{
    TableView* table = tableView();
    if (!table || !table->allowsColumnResizing())
        return -1;
    for (long column = 0; column < table->numberOfColumns(); ++column) {
        double edge = headerRectOfColumn(column).maxX();
        bool resizable = table->tableColumns()[static_cast<size_t>(column)]->resizingMask() & TableColumnUserResizingMask;
        if (resizable && std::abs(point.x - edge) <= headerEdgeGrip)
            return column;
    }
    return -1;
}

void TableHeaderView::mouseDown(Event* event)
{
    TableView* table = tableView();
    if (!event || !table)
        return;
    // Delegate calls and the events handled while tracking may release the header; this reference
    // keeps it until the press is over.
    Ref<TableHeaderView> keep(this);
    Point point = convertPointFromView(event->locationInWindow(), nullptr);
    // Edges are tested before titles because the grip lies over the titles; the other order would
    // leave no edge to catch.
    if (long edge = columnEdgeAtPoint(point); edge >= 0) {
        trackResize(edge, point);
        return;
    }
    long column = columnAtPoint(point);
    if (column < 0)
        return;
    if (TableViewDelegate* delegate = table->tableDelegate()) {
        Ref<Object> keepDelegate(table->delegate());
        TableColumn* tableColumn = table->tableColumns()[static_cast<size_t>(column)].get();
        runCatchingExceptions(*keepDelegate, "tableView:mouseDownInHeaderOfTableColumn:",
            [&] { delegate->tableViewMouseDownInHeaderOfTableColumn(table, tableColumn); });
    }
    trackClickOrMove(column, point);
}

void TableHeaderView::trackResize(long column, Point start)
{
    Window* window = this->window();
    Ref<TableView> table(tableView());
    if (!window || !table)
        return;
    // Held by reference, since each width change notifies the delegate and observers, which may
    // remove the column.
    Ref<TableColumn> tableColumn = table->tableColumns()[static_cast<size_t>(column)];
    double startWidth = tableColumn->width();
    while (Ref<Event> next = window->nextEventMatchingMask(headerTrackingMask())) {
        Point point = convertPointFromView(next->locationInWindow(), nullptr);
        // Measured from the start of the press, not from the last event, so clamping does not add
        // up. A column 100 wide gripped at x 150 becomes 130 at x 180 and 100 again back at 150.
        // The release sets a last width too.
        tableColumn->setWidth(startWidth + point.x - start.x);
        if (next->type() == EventType::LeftMouseUp)
            return;
    }
}

void TableHeaderView::trackClickOrMove(long column, Point start)
{
    Window* window = this->window();
    Ref<TableView> table(tableView());
    if (!window || !table)
        return;
    bool moved = false;
    while (Ref<Event> next = window->nextEventMatchingMask(headerTrackingMask())) {
        Point point = convertPointFromView(next->locationInWindow(), nullptr);
        if (next->type() == EventType::LeftMouseUp) {
            // A release counts as a click unless a move began, however far the pointer went while
            // reordering was off.
            if (!moved)
                table->headerClickedInColumn(column);
            return;
        }
        // The threshold holds only until the move begins; after that small steps count as well.
        if (!table->allowsColumnReordering() || (!moved && std::abs(point.x - start.x) < headerDragThreshold))
            continue;
        moved = true;
        // The column changes places with a neighbour once the pointer passes the neighbour's middle.
        long target = column;
        // With columns 100 wide, dragging the first past x 150 swaps it with the second; going
        // back takes x below 50. Each event moves the column by one place at most, and beyond
        // either end the neighbour's rectangle is empty.
        if (Rect right = headerRectOfColumn(column + 1); !right.isEmpty() && point.x > right.midX())
            target = column + 1;
        else if (Rect left = headerRectOfColumn(column - 1); !left.isEmpty() && point.x < left.midX())
            target = column - 1;
        if (target != column) {
            table->moveColumn(column, target);
            column = target;
        }
    }
}

void TableHeaderView::drawRect(const Rect& dirtyRect)
{
    TableView* table = tableView();
    Color::colorWithDeviceWhite(0.92, 1)->set();
    BezierPath::fillRect(dirtyRect);
    if (!table)
        return;
    for (long index = 0; index < table->numberOfColumns(); ++index) {
        Rect rect = headerRectOfColumn(index);
        if (!intersectsRect(rect, dirtyRect))
            continue;
        TableColumn& column = *table->tableColumns()[static_cast<size_t>(index)];
        if (table->highlightedTableColumn() == &column) {
            Color::colorWithDeviceWhite(0.8, 1)->set();
            BezierPath::fillRect(rect);
        }
        // The title is inset by 3 on each side, and a column narrower than 6 gets a title of width
        // zero rather than a negative one.
        column.headerCell()->drawWithFrame(makeRect(rect.minX() + 3, rect.minY(), std::max(0.0, rect.size.width - 6), rect.size.height), *this);
        Color::grayColor()->set();
        BezierPath::fillRect(makeRect(rect.maxX() - 1, 0, 1, rect.size.height));
        int indicator = table->sortIndicatorInTableColumn(column);
        if (indicator == TableSortIndicatorNone)
            continue;
        // A triangle at the title's right end: tip up ascending, tip down descending (rows run from the top).
        double x = rect.maxX() - sortIndicatorSize - 5;
        // In a header 17 high the triangle runs from y 5 to y 12, and it ends 5 short of the
        // title's right edge.
        double top = rect.midY() - sortIndicatorSize / 2;
        double bottom = top + sortIndicatorSize;
        Ref<BezierPath> path = BezierPath::bezierPath();
        bool ascending = indicator == TableSortIndicatorAscending;
        path->moveToPoint(Point {x, ascending ? bottom : top});
        path->lineToPoint(Point {x + sortIndicatorSize, ascending ? bottom : top});
        path->lineToPoint(Point {x + sortIndicatorSize / 2, ascending ? top : bottom});
        path->closePath();
        Color::darkGrayColor()->set();
        path->fill();
    }
    Color::grayColor()->set();
    BezierPath::fillRect(makeRect(dirtyRect.minX(), bounds().size.height - 1, dirtyRect.size.width, 1));
}
