#pragma once

#include "Quarivo/Designer/SRComponentInspector.h"

class Button;
class MutableArray;

// The base of the inspectors of elements with a list of item titles (radio and switch matrices,
// pop-ups and combo boxes): the item table (other tables are the connections page's), adding
// "Untitled" after the selected row, removing the selected row and editing a title in place, each
// announced. The element owns its list; the inspector edits it in place. Outlets are weak.
class SRItemListInspector : public SRComponentInspector {
    OBJECT_CLASS(SRItemListInspector)
public:
    SRItemListInspector();
    ~SRItemListInspector() override;

    void inspectorFormLoaded() override;
    // Inserts "Untitled" after the selected row (at 0 without rows or selection).
    void addItem();
    // Removes the selected row, if any; announced either way.
    void removeItem();
    // Adding is always possible, removing with items.
    void updateEnabling();

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;

    TableView* itemTableView() const;
    Button* addItemButton() const;
    Button* removeItemButton() const;

protected:
    // The element's list; nil without an element of the kind.
    virtual MutableArray* items() const { return nullptr; }
    // Whether one more item may be added; a refusal beeps.
    virtual bool acceptsAnotherItem() const { return true; }
    void reloadItems();

private:
    template <class Kind, WeakRef<Kind> SRItemListInspector::*Outlet>
    static void setOutlet(SRItemListInspector& inspector, Object* object)
    {
        inspector.*Outlet = as<Kind>(object);
    }

    WeakRef<TableView> itemTableView_;
    WeakRef<Button> addItemButton_;
    WeakRef<Button> removeItemButton_;
};

