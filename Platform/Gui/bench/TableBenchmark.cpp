// A table of 100,000 rows and 5 columns in a 40-row window: the time of one full redraw of the
// window beside a bare QTableView over a plain model of the same size, and the heap (mapped blocks
// included) a shown table takes with 1,000 and with 1,000,000 rows, beside the QTableView's.

#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/TableHeaderView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Windows/Window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int benchColumns = 5;
constexpr int benchVisibleRows = 40;
constexpr double benchWidth = 500;

// Makes a new string for each cell asked for, as PlainModel does, so both tables pay for producing
// their values.
class BenchRows : public Object, public TableViewDataSource {
    OBJECT_CLASS(BenchRows)
public:
    long rows = 0;
    long numberOfRowsInTableView(TableView*) override { return rows; }
    Object* tableViewObjectValueForTableColumnRow(TableView*, TableColumn*, long row) override
    {
        // The caller gets a bare pointer, so the member keeps the string alive; it holds only
        // until the next cell is asked for.
        value_ = String::withUTF8(std::to_string(row));
        return value_.get();
    }

private:
    Ref<Object> value_;
};

class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(int rows) : rows_(rows) {}
    // Qt asks for the children of a cell by passing it as the parent. A flat table has none, hence
    // 0 for any valid parent.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : benchColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Fonts, colours and the other roles get an empty QVariant, which leaves the view to its
        // defaults.
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
    }

private:
    int rows_;
};

void ensureApplication()
{
    // Must come before the application is created, because Qt picks its platform plugin then. The
    // 1 overrides a value from the environment, so the run needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application::sharedApplication();
}

size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    // glibc serves large blocks by mmap and counts them apart from the arena, so uordblks alone
    // would miss a big array that grows with the rows.
    return info.uordblks + info.hblkhd;
}

struct ShownTable {
    Ref<Window> window;
    Ref<ScrollView> scrollView;
    Ref<TableView> table;
    Ref<BenchRows> source = make<BenchRows>();

    explicit ShownTable(long rows)
    {
        // Room for the header and 40 rows of 19, which is 760. The scroller's width is added to
        // the 500 so that it does not cover the columns.
        window = make<Window>(makeRect(100, 100, benchWidth + Scroller::Width, TableHeaderView::Height + benchVisibleRows * 19), TitledWindowMask);
        scrollView = make<ScrollView>(window->contentView()->bounds());
        table = make<TableView>(makeRect(0, 0, benchWidth, 100));
        source->rows = rows;
        for (int index = 0; index < benchColumns; ++index) {
            auto column = make<TableColumn>(String::withUTF8(std::to_string(index)).get());
            // Five columns of 100 fill the 500 exactly.
            column->setWidth(benchWidth / benchColumns);
            table->addTableColumn(*column);
        }
        scrollView->setHasVerticalScroller(true);
        scrollView->setDocumentView(table.get());
        window->contentView()->addSubview(*scrollView);
        table->setDataSource(source.get());
        table->reloadData();
        window->makeKeyAndOrderFront(nullptr);
        // Lets pending layout and the first drawing finish, so that they count neither in the
        // redraw time nor as missing heap.
        for (int pass = 0; pass < 20; ++pass)
            RunLoop::main().runOnce(0.01);
    }
    // Takes the window off the screen, so the next repetition or row count does not run beside it.
    ~ShownTable() { window->close(); }
};

struct ShownQTableView {
    // Declared before the view and so destroyed after it: a QTableView does not own its model and
    // must not outlive it here.
    std::unique_ptr<PlainModel> model;
    std::unique_ptr<QTableView> view;

    explicit ShownQTableView(int rows) : model(std::make_unique<PlainModel>(rows)), view(std::make_unique<QTableView>())
    {
        view->setModel(model.get());
        view->verticalHeader()->hide();
        // The same row height and outer size as in ShownTable, so both draw about as many rows.
        view->verticalHeader()->setDefaultSectionSize(19);
        view->resize(static_cast<int>(benchWidth + Scroller::Width), static_cast<int>(TableHeaderView::Height + benchVisibleRows * 19));
        view->show();
        QApplication::processEvents();
    }
};

void BM_TableRedraw(benchmark::State& state)
{
    ensureApplication();
    // Built outside the timed loop, so only the redraws are measured.
    ShownTable shown(100000);
    for (auto _ : state)
        shown.table->display();
}

void BM_QTableViewRedraw(benchmark::State& state)
{
    ensureApplication();
    ShownQTableView shown(100000);
    // repaint() draws before it returns, whereas update() would only schedule a drawing and the
    // loop would time next to nothing. The cells are drawn by the viewport, not by the view around
    // it.
    for (auto _ : state)
        shown.view->viewport()->repaint();
}

void BM_TableHeap(benchmark::State& state)
{
    ensureApplication();
    for (auto _ : state) {
        // Read before the table exists and again while it is still shown, so the difference is
        // what the live table holds, with its window and data source.
        size_t before = heapInUse();
        ShownTable shown(state.range(0));
        state.counters["heapBytes"] = static_cast<double>(heapInUse() - before);
    }
}

void BM_QTableViewHeap(benchmark::State& state)
{
    ensureApplication();
    for (auto _ : state) {
        size_t before = heapInUse();
        ShownQTableView shown(static_cast<int>(state.range(0)));
        state.counters["heapBytes"] = static_cast<double>(heapInUse() - before);
    }
}

} // namespace

DEFINE_CLASS(BenchRows, Object, c.adopts<TableViewDataSource>(););

BENCHMARK(BM_TableRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_QTableViewRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// A single iteration for each row count: the counter is overwritten each time round, and a later
// pass would find one-time allocations already made and report less.
BENCHMARK(BM_TableHeap)->Arg(1000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_QTableViewHeap)->Arg(1000)->Arg(1000000)->Iterations(1);
