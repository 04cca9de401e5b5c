#pragma once

#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"
#include "Platform/Gui/Lists/Browser.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

class Button;
class MutableDictionary;
class Panel;
class TextField;

// The members page: a browser of the groups and, for the chosen group, its members; members are
// added from a panel listing all users and removed by the system user.
class DBCMemberController : public DBCPageController, public BrowserDelegate, public TableViewDataSource {
    OBJECT_CLASS(DBCMemberController)
public:
    DBCMemberController();
    ~DBCMemberController() override;

    Ref<String> title() const override { return "Members"_s; }
    void activate() override { fetchObjects(); }

    void fetchObjects();
    // Reloads the browser, keeping its path.
    void refresh();
    void updateButtonEnabling();
    // The group chosen in the first column and the member chosen in the second; nil without one.
    Ref<String> selectedGroup() const;
    Ref<String> selectedMember() const;

    // Actions.
    void addMember(Object* sender);
    void removeMember(Object* sender);
    void browserClicked(Object* sender);

    long browserNumberOfRowsInColumn(Browser* browser, long column) override;
    void browserWillDisplayCellAtRowColumn(Browser* browser, Cell* cell, long row, long column) override;
    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;

    // Outlets.
    Panel& panel() const { return *panel_; }
    Button& addButton() const { return *addButton_; }
    Button& removeButton() const { return *removeButton_; }
    TextField& noteField() const { return *noteField_; }
    TableView& tableView() const { return *tableView_; }
    Browser& browser() const { return *browser_; }

protected:
    void makeViews() override;

private:
    // The names of the group's members, in row order.
    Ref<Array> memberNames(const String* group) const;

    Ref<Panel> panel_;
    Ref<Button> addButton_;
    Ref<Button> removeButton_;
    // In the buttons' place where the database keeps no groups.
    Ref<TextField> noteField_;
    Ref<TableView> tableView_;
    Ref<Browser> browser_;
    Ref<Array> users_;
    Ref<Array> groups_;
    Ref<MutableDictionary> groupUserDic_;
};
