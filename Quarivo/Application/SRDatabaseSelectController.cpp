/*
 * Shows the configured databases in a table and logs on to the chosen one. A single shared
 * instance loads its form, becomes the table's data source and the window's delegate, and keeps
 * the rows in entries_. That array is fetched again when the window is shown or becomes key, and
 * both the table callbacks and the selection index into it.
 */
#include "Quarivo/Application/SRDatabaseSelectController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Application/SRApplicationController.h"
#include "Quarivo/Preferences/SRDatabasesPreferencesPageController.h"

DEFINE_CLASS(SRDatabaseSelectController, Object,
    c.adopts<TableViewDataSource>();
    c.adopts<WindowDelegate>();
    c.keySetter("setTableView:", &setPanelOutlet<SRDatabaseSelectController, TableView, &SRDatabaseSelectController::tableView_>);
    c.method("connect", &SRDatabaseSelectController::connect););

SRDatabaseSelectController* SRDatabaseSelectController::controller()
{
    // The initialiser runs once per process, so a failed load leaves nil here for good and later
    // calls do not try again.
    static Ref<SRDatabaseSelectController> shared = [] {
        auto made = make<SRDatabaseSelectController>();
        return made->load() ? made : nullptr;
    }();
    return shared.get();
}

bool SRDatabaseSelectController::load()
{
    // Loading with this object as owner lets the form set tableView_ through the registered
    // setTableView: setter, hence the test of the outlet right after.
    markupCarrier_ = loadSmibNamed(*"SR_DatabaseSelect"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_ || !tableView_) {
        SRLog("The form SR_DatabaseSelect could not be loaded: no window of the listed databases");
        return false;
    }
    // Must come before the data source is set, because numberOfRowsInTableView uses entries_
    // without a nil test.
    readEntries();
    tableView_->setDataSource(this);
    mainWin_->setDelegate(this);
    FBApplication::positionNewWindow(mainWin_.get());
    return true;
}

void SRDatabaseSelectController::readEntries()
{
    entries_ = SRDatabasesPreferencesPageController::databasesEntries();
    if (tableView_)
        tableView_->reloadData();
}

void SRDatabaseSelectController::showMainWin()
{
    readEntries();
    mainWin_->makeKeyAndOrderFront(nullptr);
}

void SRDatabaseSelectController::windowDidBecomeKey(Notification*) { readEntries(); }

Dictionary* SRDatabaseSelectController::selectedEntry() const
{
    const long row = tableView_ ? tableView_->selectedRow() : -1;
    // The bounds test covers -1 for no selection as well as a row left over from a longer list.
    return row >= 0 && size_t(row) < entries_->count() ? as<Dictionary>(entries_->objectAtIndex(size_t(row))) : nullptr;
}

void SRDatabaseSelectController::connect()
{
    // A counted reference, so the entry stays valid if readEntries replaces the array before host
    // and database are read.
    Ref<Dictionary> entry(selectedEntry());
    // With a delegate of another class nothing happens and the window stays open.
    auto* logOn = entry ? dynamic_cast<SRApplicationController*>(Application::sharedApplication().delegate()) : nullptr;
    if (!logOn)
        return;
    mainWin_->orderOut(nullptr);
    logOn->logOnToHostDatabase(as<String>(entry->objectForKey("host")), as<String>(entry->objectForKey("database")));
}

long SRDatabaseSelectController::numberOfRowsInTableView(TableView*) { return long(entries_->count()); }

Object* SRDatabaseSelectController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    auto* entry = row >= 0 && size_t(row) < entries_->count() ? as<Dictionary>(entries_->objectAtIndex(size_t(row))) : nullptr;
    auto* key = column ? as<String>(column->identifier()) : nullptr;
    // The column's identifier serves as the dictionary key: a column identified as "host" shows
    // the entry's host.
    return entry && key ? entry->objectForKey(*key) : nullptr;
}
