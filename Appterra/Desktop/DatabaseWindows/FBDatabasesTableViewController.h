#pragma once

#include "Appterra/Desktop/DatabaseWindows/FBDatabasesViewController.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Lists/TableViewDataSource.h"

#include <cstdint>

class Button;
class Image;
class String;
class TableView;
class TextField;
class Window;

// The databases window as a table: a row per monitored database (status light, database, host,
// adaptor), sorted by host and database, and buttons that follow the selection. One per process
// (sharedController); the application's databases window may be a subclass that builds the window
// from the interface document (loadInterface) and sets the outlets by name. Here the window is
// built in code with the outlets its markup document names.
class FBDatabasesTableViewController : public FBDatabasesViewController, public TableViewDataSource, public TableViewDelegate {
    OBJECT_CLASS(FBDatabasesTableViewController)
public:
    static FBDatabasesTableViewController& sharedController();
    FBDatabasesTableViewController();
    ~FBDatabasesTableViewController() override;

    // The status light of a database status (0 stopped, 1 starting, 2 running, 3 stopping, other
    // not determined).
    static Image* statusImage(int32_t status);

    virtual Ref<String> nibName() const;
    // What a double click on a row sends to the controller.
    virtual Selector doubleAction() const { return Selector("connect:"); }

    void showMainWin(Object* sender);
    void updateDisplayObjects() override;
    void updateButtons();
    FBDatabaseController* selectedDatabaseController() const override;
    Ref<Array> selectedDatabaseControllers() const override;
    bool isVisible() const override;

    long numberOfRowsInTableView(TableView* tableView) override;
    Object* tableViewObjectValueForTableColumnRow(TableView* tableView, TableColumn* column, long row) override;
    void tableViewSelectionDidChange(Notification* notification) override;

    // Outlets; nil before the window was first shown.
    Window* mainWin() const { return mainWin_.get(); }
    TableView* tableView() const { return tableView_.get(); }
    TextField* bgColorTextField() const { return bgColorTextField_.get(); }
    Button* startButton() const { return startButton_.get(); }
    Button* stopButton() const { return stopButton_.get(); }
    Button* delButton() const { return delButton_.get(); }
    Button* demonitorButton() const { return demonitorButton_.get(); }
    Button* connectButton() const { return connectButton_.get(); }

protected:
    // The window with its outlets, as the interface document lays it out; the controller is the
    // table's data source and delegate.
    virtual void loadInterface();

private:
    FBDatabaseController* controllerAtRow(long row) const;

    Ref<Window> mainWin_;
    Ref<TableView> tableView_;
    Ref<TextField> bgColorTextField_;
    Ref<Button> startButton_;
    Ref<Button> stopButton_;
    Ref<Button> delButton_;
    Ref<Button> demonitorButton_;
    Ref<Button> connectButton_;
};
