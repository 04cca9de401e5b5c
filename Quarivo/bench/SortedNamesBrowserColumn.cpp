/*
 * Sorts names into a one-column browser and times how long the column takes to load and draw. The
 * delegate copies and sorts its names when asked for the number of rows, and then fills each cell
 * from that sorted copy, so the count has to be asked before any cell.
 * timeSortedNamesBrowserColumn sets up a window, browser and delegate and hands them to
 * timeBrowserColumnZero, which measures whatever browser it is given.
 */
#include "Quarivo/bench/SortedNamesBrowserColumn.h"

#include "Appterra/Desktop/bench/DesktopBenchSupport.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/bench/ElementCarriersBenchGround.h"

#include <algorithm>

DEFINE_CLASS(SortedNamesBrowserColumn, Object, c.adopts<BrowserDelegate>(););

long SortedNamesBrowserColumn::browserNumberOfRowsInColumn(Browser*, long)
{
    // Starts again from the unsorted names at every ask; sorting the previous result would time an
    // already ordered list.
    sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const Ref<String>& left, const Ref<String>& right) { return left->compare(*right) == ComparisonResult::Ascending; });
    return static_cast<long>(sorted.size());
}

void SortedNamesBrowserColumn::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long)
{
    // The row indexes the copy made by the last count, with no check of its range.
    cell->setStringValue(*sorted[static_cast<size_t>(row)]);
    // The cast relies on the browser handing out BrowserCells. As a leaf, a name leads to no
    // further column.
    static_cast<BrowserCell*>(cell)->setLeaf(true);
}

void timeSortedNamesBrowserColumn(benchmark::State& state, std::vector<Ref<String>> names, Size size)
{
    ensureOffscreenApplication();
    auto column = make<SortedNamesBrowserColumn>();
    column->names = std::move(names);
    auto window = make<Window>(makeRect(100, 100, size.width, size.height), TitledWindowMask);
    auto browser = make<Browser>(makeRect(0, 0, size.width, size.height));
    browser->setDelegate(column.get());
    window->contentView()->addSubview(*browser);
    window->orderFront(nullptr);
    timeBrowserColumnZero(state, *browser, *window);
    window->close();
}

void timeBrowserColumnZero(benchmark::State& state, Browser& browser, Window& window)
{
    // Runs what opening the window has queued, so that it does not fall into the first iteration.
    drainElementCarriersBenchEvents();
    for (auto _ : state) {
        const double start = elementCarriersBenchSeconds();
        browser.loadColumnZero();
        window.contentView()->display();
        // The time is taken before the queue is drained. Google Benchmark uses a time set this way
        // for benchmarks registered with UseManualTime.
        state.SetIterationTime(elementCarriersBenchSeconds() - start);
        drainElementCarriersBenchEvents();
    }
    state.counters["rows"] = static_cast<double>(browser.matrixInColumn(0)->numberOfRows());
}
