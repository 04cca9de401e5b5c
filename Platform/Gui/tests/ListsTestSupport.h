#pragma once

// Support for tests of tables and outlines: a data source of numbered rows that counts what the
// table asks, and a table in a scroll view of a shown window.

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Windows/Window.h"

#include <string>
#include <utility>
#include <vector>

// Rows "r<row>c<column identifier>"; records every question and edit.
class CountingRows : public Object, public TableViewDataSource, public TableViewDelegate {
    OBJECT_CLASS(CountingRows)
public:
    long rows = 0;
    int rowCountQuestions = 0;
    std::vector<std::pair<long, std::string>> valueQuestions; // row, column identifier
    long questionsBeyondRows = 0;
    std::vector<std::string> edits; // "<value> <column> <row>"
    std::vector<std::string> clickedColumns;

    long numberOfRowsInTableView(TableView*) override;
    Object* tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView*, Object* value, TableColumn* column, long row) override;
    void tableViewDidClickTableColumn(TableView*, TableColumn* column) override;

private:
    Ref<Object> lastValue_;
};

// A window whose content is a scroll view (vertical scroller, no border) around a table of the
// columns "A", "B", ... with rows of 17 + 2 points under a 17-point header.
struct TableWindow {
    static constexpr double RowStride = 19;
    static constexpr double Width = 515;

    TableWindow(long rows, int columns, int visibleRows);
    ~TableWindow();

    // Window points of a cell's middle and of a column title's middle (pixels from the content's
    // top left).
    std::pair<double, double> cellPoint(long column, long row) const;
    std::pair<double, double> titlePoint(long column) const;

    Ref<Window> window;
    Ref<ScrollView> scrollView;
    Ref<TableView> table;
    Ref<CountingRows> source;
};
