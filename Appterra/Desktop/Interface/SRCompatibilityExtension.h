#pragma once

// Older table calls kept working on the platform's tables.

#include "Platform/Core/Runtime/Ref.h"

class Array;
class TableColumn;
class TableView;

// The selected row numbers, ascending, as numbers.
Ref<Array> c_selectedRowEnumerator(const TableView& table);
// Grid lines for YES, none for NO.
void c_setDrawsGrid(TableView& table, bool draws);
void c_selectRow(TableView& table, long row, bool extend);
// Resizable automatically and by the user for YES, not at all for NO.
void c_setResizable(TableColumn& column, bool resizable);
