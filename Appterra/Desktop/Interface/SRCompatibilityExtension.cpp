/*
 * Thin adapters that map older table calls onto TableView and TableColumn; apart from the row list
 * and the resizing mask they pass their arguments straight on.
 */
#include "Appterra/Desktop/Interface/SRCompatibilityExtension.h"

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"

Ref<Array> c_selectedRowEnumerator(const TableView& table)
{
    // The rows are copied into a new array, so later selection changes do not alter the result.
    auto rows = MutableArray::array();
    for (long row : table.selectedRowIndexes())
        rows->addObject(Number::numberWithLongLong(row).get());
    return rows;
}

void c_setDrawsGrid(TableView& table, bool draws)
{
    table.setDrawsGrid(draws);
}

void c_selectRow(TableView& table, long row, bool extend)
{
    table.selectRow(row, extend);
}

void c_setResizable(TableColumn& column, bool resizable)
{
    // The value 3 sets the two lowest bits of the mask, and 0 clears both.
    column.setResizingMask(resizable ? 3u : 0u);
}
