#pragma once

#include "Facetta/Markup/GSMarkupTagObject.h"

#include <vector>

class Cell;
class TableColumn;

// The kind of a column's data cell ("cellKind").
enum class GSTableColumnCellKind : int { Text = 0, Combo = 1, Switch = 2 };

// The "tableColumn" tag: a table column with its identifier, header title, widths, formatter,
// alignment, data cell kind and editability. The table tag adds it to its table.
//
// The class-wide constrain flag (off until the application sets it from its preferences) makes
// the width computed from the header title also the column's minimum width.
class GSMarkupTagTableColumn : public GSMarkupTagObject {
    OBJECT_CLASS(GSMarkupTagTableColumn)
public:
    ~GSMarkupTagTableColumn() override;

    const Class* defaultPlatformObjectClass() const override;

    GSTableColumnCellKind cellKind() const noexcept { return cellKind_; }

    static void setConstrainColumnWidth(bool constrain);
    static bool constrainColumnWidth();

protected:
    void platformObjectInit() override;

private:
    void applyWidths(TableColumn& column, const String& title);
    void applyDataCell(TableColumn& column);

    GSTableColumnCellKind cellKind_ = GSTableColumnCellKind::Text;
    // The special data cell made for the column.
    std::vector<Ref<Cell>> displayObjects_;
};
