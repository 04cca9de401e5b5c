#pragma once

#include "Platform/Core/Runtime/Class.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Runtime/WeakRef.h"

#include <optional>

class Array;
class GSMarkupCarrier;
class GSWindow;
class MutableDictionary;
class OVDisplayGroup;
class SRDatabaseController;
class SRHostManager;
class String;
class TableView;
class Timer;

// The databases overview ("Databases Manager"): one row per aimed database of the shared
// databases manager with its status light, database, host and adaptor, and the commands on the
// selected row. The statuses are asked again every 60 seconds for the life of the process. Its
// views come from the form "SRDatabasesOverview", whose carrier it owns; the outlets are weak. One
// per process (sharedController). Main thread only.
class SRDatabasesOverviewController : public Object {
    OBJECT_CLASS(SRDatabasesOverviewController)
public:
    static SRDatabasesOverviewController& sharedController();
    SRDatabasesOverviewController();
    ~SRDatabasesOverviewController() override;

    void showMainWin();
    // Connect sends the action to the target with the row's database controller; without a target
    // it opens a connection window on the row's database.
    void setConnectTarget(Object* target, const Selector& action);
    // Asks every row's host for its status again, inside one change of the display group.
    void validateStates();
    // Keeps one row per name (made when missing, asked for its status), drops the others and
    // shows them all.
    void validateDisplayedObjectsForFullyQualifiedDatabaseNames(const Array& names);

    // Commands (the selected row's database, nothing without one).
    void newDatabase();
    void monitorDatabase();
    void demonitorDatabase();
    void deleteDatabase();
    void startDatabase();
    void stopDatabase();
    void connectDatabase();

    GSWindow* mainWin() const;
    TableView* tableView() const;
    OVDisplayGroup& displayGroup() const { return *displayGroup_; }
    SRDatabaseController* selectedDatabaseController() const;

private:
    void loadWindow();
    void showAimedDatabases();
    // Shows the aimed databases again and selects the row of the name.
    void showAndSelect(const String* fullyQualifiedName);
    void scheduleValidation();
    // Takes the row's database out of the aimed databases and shows the rest.
    void stopAimingAt(SRDatabaseController& row);
    // Start or stop of the host manager on the selected row's database, then its status again.
    void commandSelectedDatabase(bool (SRHostManager::*command)(const String&));

    Ref<GSMarkupCarrier> markupCarrier_;
    WeakRef<GSWindow> mainWin_;
    WeakRef<TableView> tableView_;
    Ref<OVDisplayGroup> displayGroup_;
    Ref<MutableDictionary> databaseControllers_;
    WeakRef<Object> connectTarget_;
    std::optional<Selector> connectAction_;
    Ref<Timer> validationTimer_;
};
