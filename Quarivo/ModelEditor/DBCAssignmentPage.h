#pragma once

#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

#include <vector>

class Button;
class Dictionary;
class HeaderBrowser;
class MutableDictionary;
class Panel;
class QuarivoController;

// A page of the form store's assignments: a browser of the users (column 0) and the boxes or forms
// the chosen user is assigned (column 1, by identifier); more are added from a panel listing all of
// them, and the chosen ones removed, only in a system or root session. Every change is saved by the store
// at once and followed by a fresh read. The subclasses name the store's lists and operations and
// the text of an entry. Main thread only.
class DBCAssignmentPage : public DBCPageController, public BrowserDelegate, public TableViewDataSource {
    OBJECT_CLASS(DBCAssignmentPage)
public:
    DBCAssignmentPage();
    ~DBCAssignmentPage() override;

    // Reads the store again and selects the first user when there is one.
    void activate() override;
    // Rereads the users, all entries and each user's entries, then refreshes the browser and the table.
    void fetchObjects();
    // Reloads the browser keeping its path, then the buttons.
    void refresh();
    // Adding and removing are for a system or root session only.
    bool mayChangeAssignments() const;
    virtual void updateButtonEnabling();
    virtual void browserClicked();

    // The user chosen in column 0; nil without one.
    Ref<String> selectedUser() const;
    // The identifiers of the entries chosen in the panel's table, in row order.
    std::vector<Ref<String>> selectedFormIdentifiers() const;
    // The identifiers of the entries chosen in column 1, in row order.
    std::vector<Ref<String>> selectedUserEntryIdentifiers() const;
    // The row chosen in column 1 when exactly one is, else -1.
    long selectedRow() const;
    // The identifier of the single entry chosen in column 1; nil without a single one.
    Ref<String> selectedUserEntryIdentifier() const;

    // Runs the panel; its "Add" assigns the chosen entries the user does not have yet.
    void addForm(Object* sender);
    // Takes the entries chosen in column 1 from the user.
    void removeForm(Object* sender);

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;
    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;

    // Outlets.
    Panel& panel() const { return *panel_; }
    Button& addButton() const { return *addButton_; }
    Button& removeButton() const { return *removeButton_; }
    TableView& tableView() const { return *tableView_; }
    HeaderBrowser& browser() const { return *browser_; }

protected:
    // The form store of the host's connection; nil when it has none.
    QuarivoController* store() const;
    void makeViews() override;
    // The panel's title and its table's columns.
    virtual const char* panelTitleKey() const = 0;
    virtual std::vector<PageTableColumn> panelColumns() const = 0;
    // All entries and the user's entries, as the store lists them.
    virtual Ref<Array> fetchAllEntries(QuarivoController& store) const = 0;
    virtual Ref<Array> fetchEntriesOfUser(QuarivoController& store, const String& user) const = 0;
    virtual void assign(QuarivoController& store, const String& identifier, const String& user, bool add) const = 0;
    // The text of an entry of column 1.
    virtual Ref<String> entryText(const Dictionary& entry) const = 0;
    // The table's value of a row's entry for the column.
    virtual Object* panelValue(const Dictionary& entry, const String& column) const;

    // The chosen user's entries; nil without a user.
    Array* entriesOfSelectedUser() const;
    // The single entry chosen in column 1, made mutable in a mutable list of the user's entries so
    // that what the page learns of it stays; nil without a single one.
    MutableDictionary* mutableSelectedEntry();

private:
    // Reloads column 0 and chooses the user again, and of the entries those still assigned.
    void reloadBrowser(const String* user, const std::vector<Ref<String>>& chosen);

    Ref<Panel> panel_;
    Ref<Button> addButton_;
    Ref<Button> removeButton_;
    Ref<TableView> tableView_;
    Ref<HeaderBrowser> browser_;
    Ref<Array> users_;
    Ref<Array> entries_;
    Ref<MutableDictionary> userEntryDic_;
};
