#pragma once

#include "Facetta/Desktop/GSMarkupTagControl.h"

class FBTableView;

// The "tableView" tag: a GSTableView (or the "instanceOf" subclass) with the markup's settings and
// its "tableColumn" children as columns, in the order and widths the person left them when the
// table has an "ident" (the autosave name of its column layout). The last column follows the
// table's width; the others change only when the person drags them.
//
// A double click performs the tag's double-action connectors; without one it opens the selected
// object of the table's association through the window delegate (GSTableViewViewerOpening). A Shift
// double click is posted (GSTableViewShiftDoubleClickedNotificationName). A higher layer that adds
// "performDoubleActionsWithFlags:" to the class takes over plain double clicks (flags 0) and
// builds on the three steps below.
class GSMarkupTagTableView : public GSMarkupTagControl {
    OBJECT_CLASS(GSMarkupTagTableView)
public:
    const Class* defaultPlatformObjectClass() const override;

    void performDoubleActions();
    // The sender is the table.
    void performShiftDoubleActions(Object* sender);

    // The selected object of the association's "source" group, a relation's destination in its
    // place; nil without one.
    Ref<Object> selectedObjectToOpen() const;
    // Asks the delegate of the table's window to open the object's viewer, when it answers that.
    void openViewerThroughWindow(Object* object) const;

protected:
    void platformObjectInit() override;
    void platformObjectInitWithFrame(Rect frame) override;

private:
    void applyAttributes(FBTableView& table);
    void buildColumns(FBTableView& table);
};
