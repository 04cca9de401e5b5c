#pragma once

// The anchor of the benchmarks of browser columns: names sorted into a bare browser column at every
// ask, as the lists of keys and classes sort theirs, and drawn.

#include "Platform/Gui/Lists/Browser.h"

#include <benchmark/benchmark.h>

#include <vector>

class SortedNamesBrowserColumn : public Object, public BrowserDelegate {
    OBJECT_CLASS(SortedNamesBrowserColumn)
public:
    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;

    std::vector<Ref<String>> names;
    std::vector<Ref<String>> sorted;
};

class Window;

// Times column 0 of the browser loaded and the window's content drawn, each iteration on its own
// (manual time); what it leaves queued runs untimed. The counter "rows" is what the column shows.
void timeBrowserColumnZero(benchmark::State& state, Browser& browser, Window& window);
// The same for a bare browser of the names in a window of the size.
void timeSortedNamesBrowserColumn(benchmark::State& state, std::vector<Ref<String>> names, Size size);
