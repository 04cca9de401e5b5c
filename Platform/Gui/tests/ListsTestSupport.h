#pragma once

// Support for tests of tables, outlines and browsers: a data source of numbered rows that counts
// what the table asks, a table in a scroll view of a shown window, and a browser delegate of a
// small folder tree.

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Windows/Window.h"

#include <map>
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

// The folders "/a" (with "b" and "c", "b" with "d") and "/x"; leaves have no entry. The path of a
// column is the browser's path to it.
class FolderTree : public Object, public BrowserDelegate {
    OBJECT_CLASS(FolderTree)
public:
    std::map<std::string, std::vector<std::string>> folders {{"/", {"a", "x"}}, {"/a", {"b", "c"}}, {"/a/b", {"d"}}};
    int rowQuestions = 0;

    // The path to the column with "/" between titles, whatever the browser's separator.
    static std::string slashPath(Browser* browser, long column)
    {
        std::string path = browser->pathToColumn(column)->utf8();
        std::string separator = browser->pathSeparator()->utf8();
        for (size_t at = path.find(separator); at != std::string::npos; at = path.find(separator, at + 1))
            path.replace(at, separator.size(), "/");
        return path;
    }
    std::vector<std::string> entries(Browser* browser, long column)
    {
        auto found = folders.find(slashPath(browser, column));
        return found == folders.end() ? std::vector<std::string> {} : found->second;
    }
    long browserNumberOfRowsInColumn(Browser* browser, long column) override
    {
        ++rowQuestions;
        return static_cast<long>(entries(browser, column).size());
    }
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override
    {
        std::string name = entries(browser, column)[static_cast<size_t>(row)];
        cell->setStringValue(*String::withUTF8(name));
        std::string path = slashPath(browser, column);
        static_cast<BrowserCell*>(cell)->setLeaf(!folders.count((path == "/" ? "" : path) + "/" + name));
    }
};

inline DEFINE_CLASS(FolderTree, Object, c.adopts<BrowserDelegate>(););
