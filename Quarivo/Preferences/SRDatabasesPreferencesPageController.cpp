/*
 * Keeps the list of databases in memory while the page is in use and backs its table with it.
 * controller reads the stored list into entries_; the table reads and edits those dictionaries
 * directly, addressed by row and by the column's identifier. add and remove change the list,
 * reload the table and save at once, while a cell edited in place stays in memory until the next
 * save.
 */
#include "Quarivo/Preferences/SRDatabasesPreferencesPageController.h"

#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/Preferences/PreferencesPageMarkup.h"

// Through these names the markup document sets the table outlet and finds the actions of its two
// buttons.
DEFINE_CLASS(SRDatabasesPreferencesPageController, Object,
    c.adopts<PreferencesPageProtocol>();
    c.adopts<TableViewDataSource>();
    c.keySetter("setTableView:", &setPanelOutlet<SRDatabasesPreferencesPageController, TableView, &SRDatabasesPreferencesPageController::tableView_>);
    c.method("add", &SRDatabasesPreferencesPageController::add);
    c.method("remove", &SRDatabasesPreferencesPageController::remove););

namespace {

Ref<MutableDictionary> databaseEntry(String* host, String* database)
{
    auto entry = MutableDictionary::dictionary();
    entry->setObjectForKey(host, "host");
    entry->setObjectForKey(database, "database");
    return entry;
}

// The identifier of a column doubles as the key in an entry, so the columns must be named "host"
// and "database". An identifier that is no string gives null, and the cell stays empty.
const String* columnKey(const TableColumn* column) { return column ? as<String>(column->identifier()) : nullptr; }

} // namespace

// The entries are loaded before the page is handed out. The constructor leaves the list empty, and
// saving in that state would replace the stored databases with nothing.
Ref<SRDatabasesPreferencesPageController> SRDatabasesPreferencesPageController::controller()
{
    auto page = make<SRDatabasesPreferencesPageController>();
    page->loadPreferences();
    return page;
}

Ref<MutableArray> SRDatabasesPreferencesPageController::databasesEntries()
{
    auto entries = MutableArray::array();
    // A stored value that is no array counts as no entries, and elements that are no dictionaries
    // are skipped. The others become mutable dictionaries, which entryAt and the editing of cells
    // rely on.
    if (auto* stored = as<Array>(UserDefaults::standardUserDefaults().objectForKey(*"databasesEntries"_s).get()))
        for (const auto& entry : stored->elements())
            if (auto* dictionary = as<Dictionary>(entry.get()))
                entries->addObject(MutableDictionary::withDictionary(*dictionary).get());
    // Applies also when the stored list is empty, for instance after the last row was removed; the
    // default entry is stored only by a later save.
    if (!entries->count())
        entries->addObject(databaseEntry("127.0.0.1"_s.get(), "Tessarine"_s.get()).get());
    return entries;
}

SRDatabasesPreferencesPageController::SRDatabasesPreferencesPageController() : entries_(MutableArray::array()) {}
SRDatabasesPreferencesPageController::~SRDatabasesPreferencesPageController() = default;

Ref<String> SRDatabasesPreferencesPageController::title() { return "Databases"_s; }

View* SRDatabasesPreferencesPageController::pageView()
{
    // The carrier is set once the document has loaded, even if the box or the table is missing.
    // Later calls then answer null without loading again.
    if (markupCarrier_)
        return pageView_.get();
    pageView_ = loadPreferencesPageView("DatabasesPreferencesPage", *this, markupCarrier_);
    if (!pageView_ || !tableView_) {
        pageView_ = nullptr;
        return nullptr;
    }
    // From here on the table asks this page for rows; the constructor has already made the list,
    // so it can be counted before anything is loaded.
    tableView_->setDataSource(this);
    return pageView_.get();
}

void SRDatabasesPreferencesPageController::loadPreferences()
{
    // The list is replaced first and the table reloaded after it, so that no row of the old list
    // remains on show.
    entries_ = databasesEntries();
    if (pageView())
        tableView_->reloadData();
}

void SRDatabasesPreferencesPageController::savePreferences()
{
    UserDefaults::standardUserDefaults().setObjectForKey(entries_.get(), *"databasesEntries"_s);
    keepPreferences({"databasesEntries"});
}

// Asks for a database and appends it unless it is listed. A cancelled chooser changes nothing.
void SRDatabasesPreferencesPageController::add()
{
    FBSelectDatabaseController& chooser = FBSelectDatabaseController::controller();
    chooser.setShowAll(true);
    if (!chooser.runModal())
        return;
    Ref<String> host = chooser.host();
    Ref<String> database = chooser.database();
    for (const auto& element : entries_->elements()) {
        auto* entry = as<Dictionary>(element.get());
        if (::isEqual(entry->objectForKey("host"), host.get()) && ::isEqual(entry->objectForKey("database"), database.get())) {
            Application::beep();
            return;
        }
    }
    entries_->addObject(databaseEntry(host.get(), database.get()).get());
    if (tableView_)
        tableView_->reloadData();
    savePreferences();
}

void SRDatabasesPreferencesPageController::remove()
{
    // Without a table or a selection the row is -1, which entryAt rejects. Past the test the table
    // is therefore known to exist and the row to be within the list.
    long row = tableView_ ? tableView_->selectedRow() : -1;
    if (!entryAt(row)) {
        Application::beep();
        return;
    }
    entries_->removeObjectAtIndex(size_t(row));
    tableView_->reloadData();
    savePreferences();
}

// Answers null for a row outside the list, so the callers need no bounds check of their own.
MutableDictionary* SRDatabasesPreferencesPageController::entryAt(long row) const
{
    return row >= 0 && size_t(row) < entries_->count() ? as<MutableDictionary>(entries_->objectAtIndex(size_t(row))) : nullptr;
}

long SRDatabasesPreferencesPageController::numberOfRowsInTableView(TableView*) { return long(entries_->count()); }

Object* SRDatabasesPreferencesPageController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    MutableDictionary* entry = entryAt(row);
    const String* key = columnKey(column);
    return entry && key ? entry->objectForKey(*key) : nullptr;
}

// Changes the entry in memory alone; it reaches the user defaults when the page resigns key or
// with the next add or remove. A null value is ignored.
void SRDatabasesPreferencesPageController::tableViewSetObjectValueForTableColumnRow(TableView*, Object* value, TableColumn* column, long row)
{
    MutableDictionary* entry = entryAt(row);
    const String* key = columnKey(column);
    if (entry && key && value)
        entry->setObjectForKey(value, *key);
}
