/*
 * Shows the users and their assigned entries in a two-column browser, and lets entries be added
 * through a modal panel or removed. fetchObjects fills three caches from the store: the users, the
 * full entry list and a dictionary from user name to that user's entries; the browser and table
 * callbacks answer from these alone. Adding and removing write to the store first and then fetch
 * again, after which the earlier choice is restored by text, not by row. Subclasses supply the
 * store calls, and makeViews must have run before any method that touches the controls.
 */
#include "Quarivo/ModelEditor/DBCAssignmentPage.h"

#include "Appterra/Connections/FBConnectionController.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Range.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/FormViews/Quarivo.h"
#include "Quarivo/Sessions/QuarivoController.h"

#include <algorithm>

DEFINE_CLASS(DBCAssignmentPage, DBCPageController,
    c.adopts<BrowserDelegate>();
    c.adopts<TableViewDataSource>();
    c.method("addForm:", &DBCAssignmentPage::addForm);
    c.method("removeForm:", &DBCAssignmentPage::removeForm);
    c.method("browserClicked", &DBCAssignmentPage::browserClicked););

DBCAssignmentPage::DBCAssignmentPage() : userEntryDic_(MutableDictionary::dictionary()) {}

DBCAssignmentPage::~DBCAssignmentPage() = default;

QuarivoController* DBCAssignmentPage::store() const { return as<QuarivoController>(metaController()); }

void DBCAssignmentPage::makeViews()
{
    View& box = this->box();
    browser_ = make<HeaderBrowser>(makeRect(10, 50, 540, 300));
    browser_->setMaxVisibleColumns(2);
    browser_->setAllowsMultipleSelection(true);
    browser_->setAllowsEmptySelection(true);
    browser_->setDelegate(this);
    browser_->setTarget(this);
    // The selector has no colon because the registered method takes no sender; both strings have
    // to agree for clicks to arrive.
    browser_->setAction(Selector("browserClicked"));
    box.addSubview(*browser_);
    addButton_ = makePanelButton(Quarivo::text("Add…")->utf8().c_str(), makeRect(10, 10, 90, 28), *this, "addForm:");
    removeButton_ = makePanelButton(Quarivo::text("Remove")->utf8().c_str(), makeRect(108, 10, 90, 28), *this, "removeForm:");
    box.addSubview(*addButton_);
    box.addSubview(*removeButton_);

    panel_ = make<Panel>(makeRect(0, 0, 360, 320), TitledWindowMask);
    panel_->setTitle(*Quarivo::text(panelTitleKey()));
    // The page keeps the panel in a Ref and runs it again at each addForm, so closing it must not
    // release it.
    panel_->setReleasedWhenClosed(false);
    View& content = *panel_->contentView();
    tableView_ = makePageTable(content, makeRect(10, 50, 340, 260), panelColumns(), *this);
    tableView_->setAllowsMultipleSelection(true);
    auto add = makePanelButton(Quarivo::text("Add")->utf8().c_str(), makeRect(270, 10, 80, 28), *this, "stopModal:");
    add->setKeyEquivalent(*"\r"_s);
    content.addSubview(*add);
    content.addSubview(*makePanelButton(Quarivo::text("Cancel")->utf8().c_str(), makeRect(180, 10, 80, 28), *this, "abortModal:"));
}

void DBCAssignmentPage::activate()
{
    fetchObjects();
    // fetchObjects restores an earlier choice, so the first user is picked only when no user is
    // chosen afterwards. browserClicked is then called directly so that the buttons and a
    // subclass's own controls match the new row.
    if (users_ && users_->count() > 0 && !selectedUser()) {
        browser_->selectRowInColumn(0, 0);
        browserClicked();
    }
}

void DBCAssignmentPage::fetchObjects()
{
    // The choice has to be read before the caches are replaced: the identifiers are looked up by
    // row in the old userEntryDic_, and its new lists may be ordered differently.
    auto user = selectedUser();
    auto chosen = selectedUserEntryIdentifiers();
    auto* store = this->store();
    users_ = store ? store->users() : nullptr;
    entries_ = store ? fetchAllEntries(*store) : nullptr;
    userEntryDic_ = MutableDictionary::dictionary();
    const Ref<Array> names = rowTexts(users_.get(), "username");
    for (const auto& name : *names) {
        auto* username = as<String>(name.get());
        // A user for whom the fetch gives nothing gets no key; entriesOfSelectedUser then returns
        // null and column 1 shows no rows.
        if (auto entries = fetchEntriesOfUser(*store, *username))
            userEntryDic_->setObjectForKey(entries.get(), *username);
    }
    reloadBrowser(user.get(), chosen);
    // reloadBrowser has already set the buttons, but this virtual call also lets a subclass update
    // its own controls, as DBCFormController does with its level pop-up.
    browserClicked();
    tableView_->reloadData();
}

// Nothing is read from the store here. Both arguments are evaluated before the browser reloads, so
// they still describe the old selection.
void DBCAssignmentPage::refresh() { reloadBrowser(selectedUser().get(), selectedUserEntryIdentifiers()); }

void DBCAssignmentPage::reloadBrowser(const String* user, const std::vector<Ref<String>>& chosen)
{
    browser_->loadColumnZero();
    const Ref<Array> names = rowTexts(users_.get(), "username");
    // The user is searched by name because a fetch can shift rows: a user at row 3 is found at row
    // 2 once one above has gone. If the name is missing, nothing is selected and column 1 is not
    // restored.
    const size_t userRow = user ? names->indexOfObject(user) : NotFound;
    if (userRow != NotFound) {
        browser_->selectRowInColumn(long(userRow), 0);
        // A reloaded column keeps its cells and their selection: only what is chosen again shows.
        Matrix* matrix = browser_->matrixInColumn(1);
        if (matrix)
            matrix->deselectAllCells();
        Array* entries = entriesOfSelectedUser();
        bool first = true;
        for (size_t row = 0; matrix && entries && row < entries->count(); ++row) {
            // Entries are matched by identifier, so one that was just removed finds no row and
            // drops out of the selection.
            auto identifier = rowText(entries->objectAtIndex(row), "identifier");
            if (std::none_of(chosen.begin(), chosen.end(), [&](const Ref<String>& kept) { return kept->isEqualToString(identifier.get()); }))
                continue;
            // The first match is selected through the browser, further ones are only highlighted
            // on their cells. With rows A, B, C and A and C chosen before, row 0 is selected and
            // the cell of row 2 highlighted.
            if (first)
                browser_->selectRowInColumn(long(row), 1);
            else
                matrix->cellAtRowColumn(long(row), 0)->setHighlighted(true);
            first = false;
        }
    }
    updateButtonEnabling();
}

// The model editor's session is ROOT's, who administers the application's forms as the system
// user does: either may change the assignments.
bool DBCAssignmentPage::mayChangeAssignments() const
{
    auto* connection = connectionController();
    return isSystemSession() || (connection && connection->isRootSession());
}

void DBCAssignmentPage::updateButtonEnabling()
{
    const bool system = mayChangeAssignments();
    addButton_->setEnabled(system);
    // Remove needs a chosen entry besides the right to change, while Add needs only the right;
    // addForm itself checks that there is a user.
    removeButton_->setEnabled(system && !selectedUserEntryIdentifiers().empty());
}

void DBCAssignmentPage::browserClicked() { updateButtonEnabling(); }

Ref<String> DBCAssignmentPage::selectedUser() const
{
    // The cell's text doubles as the key into userEntryDic_, so column 0 has to show the bare user
    // name and nothing else.
    Cell* cell = browser_->selectedCellInColumn(0);
    return cell ? cell->stringValue() : nullptr;
}

Array* DBCAssignmentPage::entriesOfSelectedUser() const
{
    auto user = selectedUser();
    return user ? as<Array>(userEntryDic_->objectForKey(*user)) : nullptr;
}

std::vector<Ref<String>> DBCAssignmentPage::selectedFormIdentifiers() const
{
    std::vector<Ref<String>> identifiers;
    for (long row : tableView_->selectedRowIndexes()) {
        // Rows are checked against the current list, since the table's selection may date from a
        // longer one.
        if (entries_ && row >= 0 && size_t(row) < entries_->count())
            identifiers.push_back(rowText(entries_->objectAtIndex(size_t(row)), "identifier"));
    }
    return identifiers;
}

namespace {

// The rows of the cells chosen in the browser column, ascending.
std::vector<long> selectedRowsOfColumn(Browser& browser, long column)
{
    std::vector<long> rows;
    // Without a selected cell the column counts as having no choice, even if its matrix exists.
    Matrix* matrix = browser.selectedCellInColumn(column) ? browser.matrixInColumn(column) : nullptr;
    if (!matrix)
        return rows;
    const auto& cells = matrix->cells();
    for (const Ref<Cell>& chosen : matrix->selectedCells()) {
        auto found = std::find(cells.begin(), cells.end(), chosen);
        // The column has one cell per row, so a cell's position in the matrix is its row: the
        // fifth cell gives row 4.
        if (found != cells.end())
            rows.push_back(long(found - cells.begin()));
    }
    // Sorting gives the row order callers are promised, whatever order selectedCells comes in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

std::vector<Ref<String>> DBCAssignmentPage::selectedUserEntryIdentifiers() const
{
    std::vector<Ref<String>> identifiers;
    Array* entries = entriesOfSelectedUser();
    // Column 1 displays entryText, not the identifier, so the choice is translated by row into the
    // cached list. This holds only while the browser shows the same list that userEntryDic_ has
    // for the user.
    for (long row : selectedRowsOfColumn(*browser_, 1)) {
        if (entries && size_t(row) < entries->count())
            identifiers.push_back(rowText(entries->objectAtIndex(size_t(row)), "identifier"));
    }
    return identifiers;
}

long DBCAssignmentPage::selectedRow() const
{
    auto rows = selectedRowsOfColumn(*browser_, 1);
    // Several chosen rows count as none, so an operation meant for a single entry does not fall on
    // an arbitrary one of them.
    return rows.size() == 1 ? rows.front() : -1;
}

Ref<String> DBCAssignmentPage::selectedUserEntryIdentifier() const
{
    long row = selectedRow();
    Array* entries = entriesOfSelectedUser();
    return row >= 0 && entries && size_t(row) < entries->count() ? rowText(entries->objectAtIndex(size_t(row)), "identifier") : nullptr;
}

MutableDictionary* DBCAssignmentPage::mutableSelectedEntry()
{
    long row = selectedRow();
    auto user = selectedUser();
    Array* entries = entriesOfSelectedUser();
    if (row < 0 || !user || !entries || size_t(row) >= entries->count())
        return nullptr;
    auto* list = as<MutableArray>(entries);
    // An immutable list is replaced in the dictionary by a mutable copy, so later lookups see the
    // changes. The raw pointer stays valid after this block only because userEntryDic_ holds the
    // copy.
    if (!list) {
        auto copy = MutableArray::withArray(*entries);
        userEntryDic_->setObjectForKey(copy.get(), *user);
        list = copy.get();
    }
    auto* entry = as<MutableDictionary>(list->objectAtIndex(size_t(row)));
    // The entry is exchanged in place, which keeps the rows in step with the browser. Values
    // written to it last until the next fetchObjects, which builds the dictionary anew.
    if (!entry) {
        auto* original = as<Dictionary>(list->objectAtIndex(size_t(row)));
        auto copy = original ? MutableDictionary::withDictionary(*original) : MutableDictionary::dictionary();
        list->replaceObjectAtIndex(size_t(row), copy.get());
        entry = copy.get();
    }
    return entry;
}

void DBCAssignmentPage::addForm(Object*)
{
    auto* store = this->store();
    if (!store || !runPanel(*panel_))
        return;
    auto user = selectedUser();
    if (user && user->length() > 0) {
        for (const auto& identifier : selectedFormIdentifiers()) {
            // Entries the user already has are skipped: with A assigned and A and B chosen in the
            // panel, only B goes to the store.
            if (!rowsHoldText(entriesOfSelectedUser(), "identifier", *identifier))
                assign(*store, *identifier, *user, true);
        }
    }
    fetchObjects();
}

void DBCAssignmentPage::removeForm(Object*)
{
    auto* store = this->store();
    auto user = selectedUser();
    if (!store || !user || user->length() == 0)
        return;
    // The identifiers are collected once before the loop, and assign leaves the page's caches
    // alone, so every removal works from the selection as it was at the click.
    for (const auto& identifier : selectedUserEntryIdentifiers()) {
        if (identifier->length() > 0)
            assign(*store, *identifier, *user, false);
    }
    fetchObjects();
}

long DBCAssignmentPage::browserNumberOfRowsInColumn(Browser*, long column)
{
    if (column == 0)
        return users_ ? long(users_->count()) : 0;
    Array* entries = entriesOfSelectedUser();
    return entries ? long(entries->count()) : 0;
}

void DBCAssignmentPage::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    Array* rows = column == 0 ? users_.get() : entriesOfSelectedUser();
    if (!cell || !rows || row < 0 || size_t(row) >= rows->count())
        return;
    Object* entry = rows->objectAtIndex(size_t(row));
    auto* dictionary = as<Dictionary>(entry);
    cell->setStringValue(column == 0 ? *rowText(entry, "username") : *(dictionary ? entryText(*dictionary) : String::string()));
    // Users are branches that open column 1; entries are leaves, so the browser ends there.
    if (auto* browserCell = as<BrowserCell>(cell))
        browserCell->setLeaf(column != 0);
}

long DBCAssignmentPage::numberOfRowsInTableView(TableView*) { return entries_ ? long(entries_->count()) : 0; }

Object* DBCAssignmentPage::tableViewObjectValueForTableColumnRow(TableView*, TableColumn* column, long row)
{
    auto* entry = entries_ && row >= 0 && size_t(row) < entries_->count() ? as<Dictionary>(entries_->objectAtIndex(size_t(row))) : nullptr;
    return entry && column && column->identifier() ? panelValue(*entry, *descriptionOf(column->identifier())) : nullptr;
}

// The pointer is borrowed from the entry. An override that makes up a value must return an object
// that outlives the call.
Object* DBCAssignmentPage::panelValue(const Dictionary& entry, const String& column) const { return entry.objectForKey(column); }
