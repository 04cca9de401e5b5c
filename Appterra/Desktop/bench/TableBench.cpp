// A table bound to a display group of 100,000 objects in a 40-row window: its first display and
// the display after one object's value changed, each beside the same table over a bare data
// source of 100,000 structs (the anchor), with the cell values the table asked for per display
// (goal: at most (visible rows + 2) x columns, times within 2x of the anchor). Also a header-click
// sort of the 100,000 objects through to the display, beside a sort of the structs.

#include "DesktopBenchSupport.h"

#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Appterra/Desktop/Tables/FBTableViewAssociation.h"
#include "Baserik/Logging/SRLogSink.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Colors/Color.h"
#include "Platform/Core/RunLoop/RunLoop.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Key.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableHeaderView.h"
#include "Platform/Gui/Windows/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr long benchObjects = 100000;
// Sets both the height of the window and the goal for cell requests, so the two stay in step.
constexpr int benchVisibleRows = 40;
constexpr double benchWidth = 450;
const char* const benchKeys[] = {"name", "code", "stock"};
// Has to equal the number of entries in benchKeys: the column width and the goal are computed from
// it, while the columns themselves are made from the keys.
constexpr int benchColumnCount = 3;

// An FBTableView that counts the cell values it asks for.
class CountingFBTableView : public FBTableView {
    OBJECT_CLASS(CountingFBTableView)
public:
    using FBTableView::FBTableView;
    // Counts the request and passes it on unchanged, so the counting table shows what a plain
    // FBTableView would.
    Ref<Object> objectValueForColumnRow(TableColumn& column, long row) override
    {
        ++requests;
        return FBTableView::objectValueForColumnRow(column, row);
    }
    void drawRect(const Rect& dirtyRect) override
    {
        ++draws;
        FBTableView::drawRect(dirtyRect);
    }
    // Both counters also run while a window is being built, so the benchmarks set them to 0 just
    // before their timed loop.
    long requests = 0;
    long draws = 0;
};

struct Article {
    std::string name;
    std::string code;
    long stock;
};

std::vector<Article> benchArticles()
{
    std::vector<Article> articles;
    articles.reserve(benchObjects);
    // The codes are distinct but out of index order, because 7919 and 100,000 share no factor:
    // index 1 gives C-7919, and index 13 gives 102,947 % 100,000, so C-2947. That leaves a sort by
    // code real work to do. The stock runs from 0 to 12 and repeats.
    for (long index = 0; index < benchObjects; ++index)
        articles.push_back({"Article " + std::to_string(index), "C-" + std::to_string((index * 7919) % benchObjects), index % 13});
    return articles;
}

// The anchor: rows of plain structs, each value made when asked.
class StructRows : public Object, public TableViewDataSource {
    OBJECT_CLASS(StructRows)
public:
    // Each data source owns its articles, so a benchmark can change a row without touching
    // another's data.
    std::vector<Article> articles = benchArticles();
    long numberOfRowsInTableView(TableView*) override { return static_cast<long>(articles.size()); }
    // The result is a raw pointer kept alive by value_ alone, so it is valid only until the next
    // request replaces that value.
    Object* tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row) override
    {
        const Article& article = articles[static_cast<size_t>(row)];
        // The cast relies on the column identifiers being strings, as BenchWindow makes them.
        const auto& identifier = static_cast<String&>(*column->identifier());
        if (identifier.isEqualToASCII("stock"))
            value_ = Number::numberWithLongLong(article.stock);
        else
            value_ = String::withUTF8(identifier.isEqualToASCII("name") ? article.name : article.code);
        return value_.get();
    }

private:
    Ref<Object> value_;
};

Ref<OVDisplayGroup> benchGroup()
{
    // Built on the first call and then shared by the bound-table benchmarks. They fetch it before
    // their loops, which keeps the making of 100,000 dictionaries out of the timings; a change one
    // of them makes to an object is still there for the next.
    static const Ref<OVDisplayGroup> group = [] {
        Array::Elements objects;
        objects.reserve(benchObjects);
        for (const auto& article : benchArticles()) {
            auto object = MutableDictionary::dictionary();
            object->setObjectForKey(String::withUTF8(article.name).get(), "name");
            object->setObjectForKey(String::withUTF8(article.code).get(), "code");
            object->setObjectForKey(Number::numberWithLongLong(article.stock).get(), "stock");
            objects.push_back(object);
        }
        auto made = make<OVDisplayGroup>();
        made->setAutoSelect(false);
        made->setObjectArray(Array::withElements(std::move(objects)).get());
        // Gives work scheduled by setObjectArray a chance to run now rather than inside the first
        // measured display.
        RunLoop::main().runOnce(0);
        return made;
    }();
    return group;
}

// Passes of the run loop until it has nothing left: the delayed refreshes are due a tenth of a
// millisecond after they were scheduled.
void settle()
{
    // Each pass waits up to 1 ms, ten times the delay of a refresh, so a refresh that is due is
    // not mistaken for an idle loop. The cap of 20 passes bounds the wait.
    for (int pass = 0; pass < 20 && RunLoop::main().runOnce(0.001); ++pass) {
    }
}

// A shown 40-row window around a counting table of the three columns.
struct BenchWindow {
    Ref<Window> window;
    Ref<ScrollView> scrollView;
    Ref<CountingFBTableView> table;

    BenchWindow()
    {
        // Counts 19 points per row, so 40 rows take 760 points below the header. The goal for cell
        // requests holds only while this matches the height the table gives a row.
        const double height = TableHeaderView::Height + benchVisibleRows * 19;
        // The scroller's width is added on top, which leaves the full 450 points to the columns.
        window = make<Window>(makeRect(100, 100, benchWidth + Scroller::Width, height), TitledWindowMask);
        scrollView = make<ScrollView>(window->contentView()->bounds());
        table = make<CountingFBTableView>(makeRect(0, 0, benchWidth, 100));
        for (const char* key : benchKeys) {
            auto column = make<TableColumn>(String::withUTF8(key).get());
            column->setDataCell(make<TextFieldCell>().get());
            // 450 / 3 gives each column 150 points.
            column->setWidth(benchWidth / benchColumnCount);
            table->addTableColumn(*column);
        }
        scrollView->setHasVerticalScroller(true);
        scrollView->setDocumentView(table.get());
        window->contentView()->addSubview(*scrollView);
        window->makeKeyAndOrderFront(nullptr);
        // Lets the empty table have its first display here, before a benchmark resets the
        // counters.
        settle();
    }
    ~BenchWindow() { window->close(); }

    void bind(OVDisplayGroup& group)
    {
        // Each column gets its own association with the group, and its identifier doubles as the
        // key it shows: the column "stock" shows the value under "stock".
        for (const auto& column : table->tableColumns()) {
            auto association = FBAssociation::associationWithObject<FBColumnAssociation>(column.get());
            association->bindAspect(&"value"_key, &group, static_cast<String*>(column->identifier()));
            association->establishConnection();
        }
        // Announces a change of the group once the columns are connected, so that the table is
        // refreshed from it in the next passes of the run loop.
        OVObserverCenter::notifyObserversObjectWillChange(&group);
    }
    void unbind() { destroyAssociations(*table); }
};

// The cell values asked per iteration and per drawing of the table.
void reportRequests(benchmark::State& state, const CountingFBTableView& table, long iterations)
{
    // The loop may have run no iteration, and then 0 is reported instead of dividing by it.
    state.counters["cellRequestsPerIteration"] = iterations ? static_cast<double>(table.requests) / static_cast<double>(iterations) : 0;
    state.counters["drawsPerIteration"] = iterations ? static_cast<double>(table.draws) / static_cast<double>(iterations) : 0;
    // (40 + 2) x 3 = 126 cell values for one display. It stands beside the measured counters for
    // comparison and is not enforced.
    state.counters["goalPerDisplay"] = (benchVisibleRows + 2) * benchColumnCount;
}

// Each display is the one the run loop makes of what changed, as a person sees it.
void BM_BoundTableFirstDisplay(benchmark::State& state)
{
    ensureOffscreenApplication();
    Ref<OVDisplayGroup> group = benchGroup();
    BenchWindow shown;
    long iterations = 0;
    // Drops what the building of the window counted, so the figures cover the loop only.
    shown.table->requests = shown.table->draws = 0;
    for (auto _ : state) {
        shown.bind(*group);
        settle();
        ++iterations;
        // Unbinding brings the table back to its empty state for the next first display without
        // being timed. The counters do not pause with the clock: a drawing made in this part still
        // adds to drawsPerIteration.
        state.PauseTiming();
        shown.unbind();
        settle();
        state.ResumeTiming();
    }
    reportRequests(state, *shown.table, iterations);
}

void BM_StructTableFirstDisplay(benchmark::State& state)
{
    ensureOffscreenApplication();
    auto rows = make<StructRows>();
    BenchWindow shown;
    long iterations = 0;
    shown.table->requests = shown.table->draws = 0;
    for (auto _ : state) {
        shown.table->setDataSource(rows.get());
        // A bare data source announces nothing, so the table has to be told to ask again.
        shown.table->reloadData();
        settle();
        ++iterations;
        state.PauseTiming();
        // The same untimed return to an empty table as in the bound benchmark, so that the two can
        // be compared.
        shown.table->setDataSource(nullptr);
        shown.table->reloadData();
        settle();
        state.ResumeTiming();
    }
    reportRequests(state, *shown.table, iterations);
}

void BM_BoundTableValueChange(benchmark::State& state)
{
    ensureOffscreenApplication();
    Ref<OVDisplayGroup> group = benchGroup();
    BenchWindow shown;
    // The first display is done before the loop, which then measures the changes alone.
    shown.bind(*group);
    settle();
    // Index 5 lies within the 40 rows shown from the top, so the change has to reach the screen.
    auto* changed = static_cast<MutableDictionary*>(group->displayedObjectAtIndex(5));
    // Two alternating values make each iteration store something other than the one before it.
    const Ref<Object> values[] = {Number::numberWithInt(1), Number::numberWithInt(2)};
    long iterations = 0;
    shown.table->requests = shown.table->draws = 0;
    for (auto _ : state) {
        // The change is bracketed by the two notifications: observers hear of it before the value
        // is replaced and again afterwards.
        OVObserverCenter::notifyObserversObjectWillChange(group.get(), 2);
        changed->setObjectForKey(values[iterations % 2].get(), "stock");
        OVObserverCenter::notifyObserversObjectDidChange(group.get(), 2);
        settle();
        ++iterations;
    }
    reportRequests(state, *shown.table, iterations);
    shown.unbind();
    settle();
}

void BM_StructTableValueChange(benchmark::State& state)
{
    ensureOffscreenApplication();
    auto rows = make<StructRows>();
    BenchWindow shown;
    shown.table->setDataSource(rows.get());
    shown.table->reloadData();
    settle();
    long iterations = 0;
    shown.table->requests = shown.table->draws = 0;
    for (auto _ : state) {
        // Gives 1, 2, 1, 2 and so on, the same values the bound benchmark stores.
        rows->articles[5].stock = iterations % 2 + 1;
        // Plain structs have no way to report one changed value, so the anchor reloads the whole
        // table.
        shown.table->reloadData();
        settle();
        ++iterations;
    }
    reportRequests(state, *shown.table, iterations);
    shown.table->setDataSource(nullptr);
}

void BM_BoundTableHeaderClickSort(benchmark::State& state)
{
    ensureOffscreenApplication();
    Ref<OVDisplayGroup> group = benchGroup();
    BenchWindow shown;
    shown.bind(*group);
    settle();
    for (auto _ : state) {
        // Column 1 is "code", the field whose texts are out of index order and the one
        // BM_StructSort compares.
        shown.table->headerClickedInColumn(1);
        settle();
    }
    shown.unbind();
    settle();
}

void BM_StructSort(benchmark::State& state)
{
    std::vector<Article> articles = benchArticles();
    bool ascending = true;
    for (auto _ : state) {
        // The direction flips each time. From the second iteration on, the input is fully sorted
        // the opposite way, so no iteration gets data already in its target order. The codes
        // compare as text: "C-10" comes before "C-2".
        std::sort(articles.begin(), articles.end(),
            [ascending](const Article& a, const Article& b) { return ascending ? a.code < b.code : b.code < a.code; });
        ascending = !ascending;
        benchmark::DoNotOptimize(articles.data());
    }
}

} // namespace

DEFINE_CLASS(CountingFBTableView, FBTableView);
DEFINE_CLASS(StructRows, Object, c.adopts<TableViewDataSource>(););

BENCHMARK(BM_BoundTableFirstDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructTableFirstDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundTableValueChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructTableValueChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundTableHeaderClickSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructSort)->Unit(benchmark::kMillisecond);
