#pragma once

#include "Platform/Core/Notifications/NotificationName.h"
#include "Platform/Core/Runtime/Class.h"
#include "Platform/Gui/Menus/MenuItem.h"
#include "Platform/Gui/Windows/WindowDelegate.h"

#include <cstddef>
#include <memory>
#include <vector>

class Array;
class FBDatabaseController;
class FBDatabasesManager;
class MutableArray;
class ObserverToken;

// Posted with the databases window's controller when its window became key.
DECLARE_NOTIFICATION_NAME(DatabasesViewControllerDidBecomeKeyNotification);

// What the databases windows share: the actions on the selected monitored databases (start, stop,
// create, delete, monitor, remove from the monitor, connect, administer) and the list of database
// controllers shown. Every change of the monitor and every status update of a database refresh
// the list. The table and container variants say what is selected and how the list is shown.
//
// An action that raises shows the reason in an alert titled with the process name; errors of the
// database operations themselves are told by the database controller. Main thread only.
class FBDatabasesViewController : public Object, public WindowDelegate, public MenuItemValidation {
    OBJECT_CLASS(FBDatabasesViewController)
public:
    FBDatabasesViewController();
    ~FBDatabasesViewController() override;

    // The monitor shown; nil: the shared one.
    void setDatabasesManager(FBDatabasesManager* manager);
    FBDatabasesManager& databasesManager() const;

    // Actions.
    void monitorDatabase(Object* sender);
    void demonitorDatabase(Object* sender);
    void startDatabase(Object* sender);
    void stopDatabase(Object* sender);
    void newDatabase(Object* sender);
    void deleteDatabase(Object* sender);
    void connect(Object* sender);
    void connectToSchema(Object* sender);
    void administer(Object* sender);

    virtual void updateDisplayObjects() {}
    // None here: the variants tell what the user selected and whether the window is shown.
    virtual FBDatabaseController* selectedDatabaseController() const;
    virtual Ref<Array> selectedDatabaseControllers() const;
    virtual bool isVisible() const;
    // The monitor's notifications.
    void updateDisplayedDatabases(Notification* notification);

    // Start, stop and connect are offered by the window's buttons only; remove, delete and
    // administer need a selected database.
    bool validateMenuItem(MenuItem* item) override;
    void windowDidBecomeKey(Notification* notification) override;

    // Shown, in display order.
    Ref<Array> databaseControllers() const;

protected:
    // The monitor's databases sorted by host, then by database.
    Ref<Array> sortedMonitoredDatabaseControllers() const;
    void setDisplayedDatabaseControllers(const Array& controllers);
    // Where those of the controllers that are still shown are in the list, ascending; a refresh
    // keeps the selection on the same databases, not on the same positions.
    std::vector<size_t> displayedIndexesOf(const Array* controllers) const;

private:
    enum class OkSource { MainBundle, Kit };
    // Runs the action and shows what it raised in an alert.
    template <class Action>
    void runShowingFailure(OkSource okSource, const Action& action);
    template <class Action>
    void forEachSelected(const Action& action);

    Ref<MutableArray> databaseControllers_;
    Ref<FBDatabasesManager> manager_;
    std::vector<ObserverToken> observations_;
};
