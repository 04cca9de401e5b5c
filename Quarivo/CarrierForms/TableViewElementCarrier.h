#pragma once

#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Quarivo/CarrierForms/ActionElementCarrier.h"
#include "Quarivo/CarrierForms/ConnectionProtocols.h"

class FormTableView;
class MutableArray;
class OVEntity;
class ScrollView;

// A scroll view for a list element: bezel border, both scrollers.
Ref<ScrollView> makeListScrollView(const Rect& frame);

// The carrier of a table element. Every design layout builds the table's columns from the
// element's column list (identifier the column's key, title its label); the widths are the
// element's, else those the user left on the table before, else those stored in the user
// defaults under "<form identifier>_<element identifier>" when they name every column. A width
// above 1000 or below 2 shows as 100. Dragging a column's edge or moving a column in design mode
// writes into the element. In data mode the carrier is the table's data source over an array of
// objects set from outside (a table connection takes the rows over), and a table of two or more
// columns stores its widths in the user defaults when data mode ends.
//
// Ownership: the scroll view, the table and the object array.
class TableViewElementCarrier : public ActionElementCarrier,
                                public TableViewDataSource,
                                public TableViewDelegate,
                                public UITableViewConnectionOwnerProtocol,
                                public UIActionConnectionOwnerProtocol,
                                public UIDragHandlerConnectionOwnerProtocol {
    OBJECT_CLASS(TableViewElementCarrier)
public:
    TableViewElementCarrier();
    ~TableViewElementCarrier() override;

    TableView* tableView() const override;
    View* displayView() const override;
    UITableViewElement* tableViewElement() const override;
    // The entity of the display group the element's last "displayGroup" connection aims at.
    OVEntity* entity() const;
    // The user-defaults key of the column widths; nil without form or element identifier.
    Ref<String> columnWidthsKey() const;

    void updateForDesign() override;
    View* firstKeyView() override;
    View* lastKeyView() override;
    void powerup() override;
    // Leaving data mode stores the widths of a table of two or more columns; going back to design
    // mode stores nothing.
    void powerdown() override;
    void powerdownForDesignMode() override;

    // The table fills its width with its columns.
    void sizeToFit();
    // The element's column list changed; the next layout clears the note.
    virtual void modifiedColumns() { modifiedColumns_ = true; }
    bool hasModifiedColumns() const { return modifiedColumns_; }
    void setObjectArray(const Array& objects);

    // The double-click action and target of the table.
    void setAction(const Selector& action) override;
    void setTarget(Object* target) override;

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;
    void tableViewColumnDidResize(Notification* notification) override;
    void tableViewColumnDidMove(Notification* notification) override;

private:
    Ref<ScrollView> scrollView_;
    Ref<FormTableView> tableView_;
    Ref<MutableArray> objectArray_;
    // What the data source answered last, kept while the table draws it.
    Ref<Object> shownValue_;
    bool modifiedColumns_ = false;
    // Between powerup and a power-down (the content answers design mode while it powers down).
    bool running_ = false;
};
