#pragma once

#include "Appterra/Desktop/Containers/FBContainerViewProtocols.h"
#include "Appterra/Desktop/DatabaseWindows/FBDatabasesViewController.h"

class FBContainerView;
class TextField;
class Window;

// The databases window as a container view: an item per monitored database (its title and status
// image come from the database controller), sorted by host and database; a double click on an
// item opens a connection. The list is refilled from the monitor like the table's. The window is
// built in code with the outlets its markup document names.
class FBDatabasesContainerViewController : public FBDatabasesViewController, public FBContainerViewDataSourceProtocol {
    OBJECT_CLASS(FBDatabasesContainerViewController)
public:
    FBDatabasesContainerViewController();
    ~FBDatabasesContainerViewController() override;

    void showMainWin(Object* sender);
    // Reloads the container view.
    void sizeToFit(Object* sender);
    void updateDisplayObjects() override;
    Ref<Array> containerItems() override;
    FBDatabaseController* selectedDatabaseController() const override;
    Ref<Array> selectedDatabaseControllers() const override;
    bool isVisible() const override;

    // Outlets; nil before the window was first shown.
    Window* mainWin() const { return mainWin_.get(); }
    TextField* bgColorTextField() const { return bgColorTextField_.get(); }
    FBContainerView* containerView() const { return containerView_.get(); }

private:
    // The window with its outlets, as the interface document lays it out.
    void loadInterface();

    Ref<Window> mainWin_;
    Ref<TextField> bgColorTextField_;
    Ref<FBContainerView> containerView_;
};
