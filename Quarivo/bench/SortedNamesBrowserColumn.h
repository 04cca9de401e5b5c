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

// Times column 0 of a bare browser of the names loaded and drawn in a window of the size, each
// iteration on its own (manual time); the counter "rows" is what the column shows.
void timeSortedNamesBrowserColumn(benchmark::State& state, std::vector<Ref<String>> names, Size size);
