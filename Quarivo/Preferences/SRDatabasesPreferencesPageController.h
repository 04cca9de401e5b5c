#pragma once

#include "Appterra/Desktop/Panels/PreferencesController.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

class GSMarkupCarrier;
class MutableArray;
class TableView;

// The preferences page "Databases": the databases a person may log on to ("databasesEntries": host
// and database), which the database selection window offers. Without entries it lists "Tessarine"
// on this machine. Entries are added through the application kit's database chooser (a database
// listed already beeps) and removed by row. Views from the markup document
// "DatabasesPreferencesPage", whose carrier it owns; the outlet is weak. Main thread only.
class SRDatabasesPreferencesPageController : public Object, public PreferencesPageProtocol, public TableViewDataSource {
    OBJECT_CLASS(SRDatabasesPreferencesPageController)
public:
    static Ref<SRDatabasesPreferencesPageController> controller();
    // The entries of the setting, as mutable dictionaries; the default entry when there are none.
    static Ref<MutableArray> databasesEntries();
    SRDatabasesPreferencesPageController();
    ~SRDatabasesPreferencesPageController() override;

    Ref<String> title() override;
    View* pageView() override;
    void preferencesDidResignKey() override { savePreferences(); }

    void loadPreferences();
    void savePreferences();
    void add();
    // Beeps without a selected row.
    void remove();

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(TableView* tableView, Object* value, TableColumn* column, long row) override;

    const MutableArray& entries() const { return *entries_; }
    // Outlet.
    TableView* tableView() const { return tableView_.get(); }

private:
    MutableDictionary* entryAt(long row) const;

    Ref<GSMarkupCarrier> markupCarrier_;
    Ref<View> pageView_;
    Ref<MutableArray> entries_;
    WeakRef<TableView> tableView_;
};
