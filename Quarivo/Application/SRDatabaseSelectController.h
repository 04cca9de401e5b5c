#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Object.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

class Dictionary;
class GSMarkupCarrier;
class MutableArray;
class TableView;
class Window;

// The window of the listed databases (form "SR_DatabaseSelect"): the entries of the preferences'
// "databasesEntries" (host and database; "Tessarine" on this machine when there are none), read
// again whenever the window becomes key. "Connect" logs on to the selected entry through the
// application's delegate and hides the window; without a selected row it does nothing.
// One per process. Main thread only.
class SRDatabaseSelectController : public Object, public TableViewDataSource, public WindowDelegate {
    OBJECT_CLASS(SRDatabaseSelectController)
public:
    // nil when the form cannot be loaded.
    static SRDatabaseSelectController* controller();
    void showMainWin();
    void windowDidBecomeKey(Notification* notification) override;
    void connect();
    // The selected entry; nil without one.
    Dictionary* selectedEntry() const;

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;

    Window* mainWin() const { return mainWin_.get(); }
    TableView* tableView() const { return tableView_.get(); }

private:
    bool load();
    void readEntries();

    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<MutableArray> entries_;
    WeakRef<TableView> tableView_;
    WeakRef<Window> mainWin_;
};
