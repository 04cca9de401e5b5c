/*
 * Answers a table's questions with values computed from row and column, and logs what was asked so
 * a test can compare it with what was shown. The window fixture joins one source to the table as
 * data source and delegate, reloads, and turns cells into points for mouse input.
 */
#include "ListsTestSupport.h"
#include "GuiTestSupport.h"

#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/TableHeaderView.h"

DEFINE_CLASS(CountingRows, Object, c.adopts<TableViewDataSource>(); c.adopts<TableViewDelegate>(););

long CountingRows::numberOfRowsInTableView(TableView*)
{
    ++rowCountQuestions;
    return rows;
}

Object* CountingRows::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    std::string identifier = as<String>(column->identifier())->utf8();
    valueQuestions.emplace_back(row, identifier);
    // A row out of range is counted but still answered.
    if (row < 0 || row >= rows)
        ++questionsBeyondRows;
    // Row 2 of column "B" gives "r2cB". The caller gets a bare pointer, so the member keeps the
    // string alive until the next question.
    lastValue_ = String::withUTF8("r" + std::to_string(row) + "c" + identifier);
    return lastValue_.get();
}

void CountingRows::tableViewSetObjectValueForTableColumnRow(TableView*, Object* value, TableColumn* column, long row)
{
    std::string text = value ? value->description()->utf8() : "nil";
    edits.push_back(text + " " + as<String>(column->identifier())->utf8() + " " + std::to_string(row));
}

void CountingRows::tableViewDidClickTableColumn(TableView*, TableColumn* column)
{
    clickedColumns.push_back(as<String>(column->identifier())->utf8());
}

// The window must come first: the scroll view's initializer reads its content bounds.
TableWindow::TableWindow(long rows, int columns, int visibleRows)
    : window(makeShownWindow(makeRect(100, 100, Width + Scroller::Width, TableHeaderView::Height + visibleRows * RowStride)))
    , scrollView(make<ScrollView>(window->contentView()->bounds()))
    , table(make<TableView>(makeRect(0, 0, Width, 100)))
    , source(make<CountingRows>())
{
    source->rows = rows;
    for (int index = 0; index < columns; ++index) {
        auto column = make<TableColumn>(String::withUTF8(std::string(1, static_cast<char>('A' + index))).get());
        column->setWidth(Width / columns);
        table->addTableColumn(*column);
    }
    scrollView->setHasVerticalScroller(true);
    scrollView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    scrollView->setDocumentView(table.get());
    window->contentView()->addSubview(*scrollView);
    table->setDataSource(source.get());
    table->setDelegate(source.get());
    table->reloadData();
}

TableWindow::~TableWindow()
{
    window->close();
}

std::pair<double, double> TableWindow::cellPoint(long column, long row) const
{
    Rect cell = table->frameOfCellAtColumnRow(column, row);
    // Scrolling is taken off: a cell centred at 66 in a table scrolled down by 38 lies at 17 + 66
    // - 38 = 45.
    Rect visible = scrollView->documentVisibleRect();
    return {cell.midX() - visible.minX(), TableHeaderView::Height + cell.midY() - visible.minY()};
}

std::pair<double, double> TableWindow::titlePoint(long column) const
{
    Rect rect = table->rectOfColumn(column);
    return {rect.midX(), TableHeaderView::Height / 2};
}
