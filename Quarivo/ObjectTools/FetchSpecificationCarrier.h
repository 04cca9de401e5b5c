#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/CarrierForms/TableViewElementCarrier.h"

class FormTableView;
class ObjectBrowserItem;
class ScrollView;

// The result list of the query window: a table whose columns are built from the saved query's
// column list (key as identifier, label as header, the entry's width, where a width above 1000 or
// below 2 shows as 50, editable as the entry says, a formatter for a typed column). A column the
// person resizes or moves is written back into the list and announced to the desktop; a move also
// shows the carrier in the inspector. It lives in an ordinary window, not on a form: it paints a
// white ground and takes no clicks of its own.
//
// Ownership: the scroll view it was given and the table in it.
class FetchSpecificationCarrier : public TableViewElementCarrier {
    OBJECT_CLASS(FetchSpecificationCarrier)
public:
    FetchSpecificationCarrier();
    ~FetchSpecificationCarrier() override;

    TableView* tableView() const override;
    View* displayView() const override;
    FormTableView* formTableView() const { return tableView_.get(); }
    ScrollView* scrollView() const { return scrollView_.get(); }

    // Rebuilds the columns in the scroll view it holds.
    void updateForDesign() override;
    // On the first call the scroll view moves into the carrier at its origin with a new table
    // filling it; every call rebuilds the columns.
    void updateForDesignWithScrollView(ScrollView& scrollView);
    // The column inspector changed the list: the columns are rebuilt.
    void modifiedColumns() override;
    // The desktop item whose desktop is told of the column changes (not owned).
    void setDesktopItem(ObjectBrowserItem* item) { desktopItem_ = item; }

    void tableViewColumnDidResize(Notification* notification) override;
    void tableViewColumnDidMove(Notification* notification) override;
    void drawRect(const Rect& dirtyRect) override;
    void mouseDown(Event* event) override {}

private:
    void announceChange();

    Ref<ScrollView> scrollView_;
    Ref<FormTableView> tableView_;
    WeakRef<ObjectBrowserItem> desktopItem_;
};
