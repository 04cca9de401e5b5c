#pragma once

// A browser's selection as a path of row numbers, one per column from the first.

#include "Platform/Core/Runtime/Ref.h"

class Array;
class Browser;
class String;

// The selected rows of the columns from 0 up to below the column, stopping at the first column
// without a selection.
Ref<Array> browserPathToColumn(const Browser& browser, long column);
Ref<Array> browserPath(const Browser& browser);
// Selects row path[i] in column i, in the columns there are.
void setBrowserPath(Browser& browser, const Array& path);
// Fills the columns the text path (titles after the browser's separator) passes through afresh
// from the delegate, then selects it.
void reloadAndSetPath(Browser& browser, const String& path);
