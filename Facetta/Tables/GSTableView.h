#pragma once

#include "Appterra/Desktop/Outlines/FBOutlineView.h"
#include "Appterra/Desktop/Tables/FBTableView.h"
#include "Facetta/Controls/GSChoiceControls.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"

// The table of markup: whether the person may change the sort orderings by clicking headers, and a
// click with Option, Control or Shift in a combo cell that clears the value of that cell (through
// the delegate's tableView:setObjectValue:forTableColumn:row: with no value). The last column fits
// the table when the form comes up, and the column widths are recorded when it goes.
class GSTableView : public FBTableView, public GSComboBoxCellControlView, public GSMarkupMadeObject {
    OBJECT_CLASS(GSTableView)
public:
    using FBTableView::FBTableView;
    ~GSTableView() override;

    void awakeFromSleep() override { FBTableView::awakeFromSleep(); }
    void powerdown() override { FBTableView::powerdown(); }

    bool sortOrderingsModifiable() const { return sortOrderingsModifiable_; }
    void setSortOrderingsModifiable(bool modifiable) { sortOrderingsModifiable_ = modifiable; }

    // The point is a location in the table; nothing happens outside its cells.
    void mouseDownWithCommandAndControlAtPoint(Value* point) override;
    // A press in a combo cell is shown to the cell first, then handled as the kit's table does.
    void mouseDown(Event* event) override;

private:
    bool sortOrderingsModifiable_ = false;
};

// The outline of markup: delete: goes to the delegate, and a double click sends the double action
// to the target, with the view, only when the target answers it.
class GSOutlineView : public FBOutlineView {
    OBJECT_CLASS(GSOutlineView)
public:
    using FBOutlineView::FBOutlineView;
    ~GSOutlineView() override;

    void deleteItems(Object* sender);
    void mouseDown(Event* event) override;
};

// Posted on a Shift double click in a markup table, with the table as object.
DECLARE_NOTIFICATION_NAME(GSTableViewShiftDoubleClickedNotificationName);
