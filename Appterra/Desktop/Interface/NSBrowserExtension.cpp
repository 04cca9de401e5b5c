/*
 * Converts between a browser's selection and a list of row numbers, and selects by a text path
 * after refreshing the columns. The row form works with column indexes from 0, so position in the
 * array and column number are the same.
 */
#include "Appterra/Desktop/Interface/NSBrowserExtension.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Lists/Browser.h"

namespace {

// A path that no browser has columns for.
constexpr long wholeBrowserPath = 10000;

} // namespace

Ref<Array> browserPathToColumn(const Browser& browser, long column)
{
    auto path = MutableArray::array();
    for (long each = 0; each < column && each < browser.numberOfColumns(); ++each) {
        const long row = browser.selectedRowInColumn(each);
        // A negative row means the column has no selection, and deeper rows would lose their
        // position if the loop went on. Selected rows 3, 1, 4 and column 2 give [3, 1].
        if (row < 0)
            break;
        path->addObject(Number::numberWithLongLong(row).get());
    }
    return path;
}

Ref<Array> browserPath(const Browser& browser)
{
    return browserPathToColumn(browser, wholeBrowserPath);
}

void setBrowserPath(Browser& browser, const Array& path)
{
    for (size_t column = 0; column < path.count(); ++column)
        if (auto* row = as<Number>(path.objectAtIndex(column)))
            browser.selectRowInColumn(static_cast<long>(row->longLongValue()), static_cast<long>(column));
}

void reloadAndSetPath(Browser& browser, const String& path)
{
    const long parts = static_cast<long>(path.componentsSeparatedByString(*browser.pathSeparator())->count());
    // A path "/a/b" with separator "/" splits into "", "a" and "b", so parts is 3: columns 0 and 1
    // are reloaded, and columns are added until the last one is 2.
    for (long column = 0; column <= parts - 2; ++column)
        browser.reloadColumn(column);
    while (browser.lastColumn() < parts - 1)
        browser.addColumn();
    browser.setPath(path);
}
