/*
 * Declares the page that lists a database's groups in a table, for which it is both data source
 * and delegate. Activating the page fetches the groups, and the table reads its rows from the list
 * kept here.
 */
#pragma once

#include "Appterra/Desktop/Administration/DBCPageViewControllerProtocol.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

class Button;
class TextField;

// The groups page: the database's groups, added and removed by the system user.
class DBCGroupController : public DBCPageController, public TableViewDataSource, public TableViewDelegate {
    OBJECT_CLASS(DBCGroupController)
public:
    DBCGroupController();
    ~DBCGroupController() override;

    Ref<String> title() const override { return "Groups"_s; }
    void activate() override { fetchGroups(); }

    void fetchGroups();
    void updateButtonEnabling();

    // Actions.
    void addGroup(Object* sender);
    void removeGroup(Object* sender);

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    // Groups are added and removed but not renamed in place, so every edit is refused.
    bool tableViewShouldEditTableColumnRow(TableView* tableView, TableColumn* column, long row) override { return false; }

    // Outlets.
    Button& addButton() const { return *addButton_; }
    Button& removeButton() const { return *removeButton_; }
    TableView& tableView() const { return *tableView_; }
    TextField& groupNameField() const { return *groupNameField_; }
    // Says so where the database keeps no groups.
    TextField& noteField() const { return *noteField_; }

protected:
    void makeViews() override;

private:
    // Made by makeViews. The outlet accessors dereference these fields, so they may be used only
    // after that.
    Ref<Button> addButton_;
    Ref<Button> removeButton_;
    Ref<TableView> tableView_;
    Ref<TextField> groupNameField_;
    Ref<TextField> noteField_;
    // The fetched rows, one dictionary per group; null before the first fetch.
    Ref<Array> groups_;
};
