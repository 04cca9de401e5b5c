/*
 * Shows the aimed databases as table rows and carries out commands on the selected one. The shared
 * databases manager holds the list of names; showAimedDatabases() turns it into row controllers,
 * which are kept by name in a dictionary and shown by the display group through one association
 * per column. Commands that change the list change the manager first and then rebuild the rows,
 * while start and stop only ask for the row's status again. A one-shot timer runs
 * validateStates(), which orders the next timer itself. The constructor loads no window;
 * sharedController() does that right after it.
 */
#include "Quarivo/DatabaseWindows/SRDatabasesOverviewController.h"

#include "Appterra/Desktop/Containers/FBContainerView.h"
#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Databases/SRHostManager.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Panels/SRRunAlertPanel.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Observing/OVObserverCenter.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/RunLoop/Timer.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Containers/ScrollView.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Quarivo/DatabaseWindows/SRCreateDatabaseController.h"
#include "Quarivo/DatabaseWindows/SRDatabaseController.h"
#include "Quarivo/DatabaseWindows/SRSelectDatabaseController.h"

DEFINE_CLASS(SRDatabasesOverviewController, Object,
    c.keySetter("setTableView:", &setPanelOutlet<SRDatabasesOverviewController, TableView, &SRDatabasesOverviewController::tableView_>);
    c.method("newDatabase", &SRDatabasesOverviewController::newDatabase);
    c.method("monitorDatabase", &SRDatabasesOverviewController::monitorDatabase);
    c.method("demonitorDatabase", &SRDatabasesOverviewController::demonitorDatabase);
    c.method("deleteDatabase", &SRDatabasesOverviewController::deleteDatabase);
    c.method("startDatabase", &SRDatabasesOverviewController::startDatabase);
    c.method("stopDatabase", &SRDatabasesOverviewController::stopDatabase);
    c.method("connectDatabase", &SRDatabasesOverviewController::connectDatabase););

namespace {

// Seconds from the end of one round of status checks to the start of the next.
constexpr double revalidationInterval = 60;
constexpr double statusColumnWidth = 18;

SRDatabasesManager& databasesManager() { return SRDatabasesManager::sharedManager(); }

// The group takes each change as the overview announces it, not in a later pass of the run loop.
Ref<OVDisplayGroup> makeUndelayedDisplayGroup()
{
    auto group = make<OVDisplayGroup>();
    group->setDelayed(false);
    return group;
}

} // namespace

SRDatabasesOverviewController& SRDatabasesOverviewController::sharedController()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SRDatabasesOverviewController* shared = [] {
        auto* made = new SRDatabasesOverviewController();
        made->loadWindow();
        return made;
    }();
    return *shared;
}

// Both members are made here because loadWindow() binds the columns to the group and looks rows up
// in the dictionary without testing either for null.
SRDatabasesOverviewController::SRDatabasesOverviewController()
    : displayGroup_(makeUndelayedDisplayGroup())
    , databaseControllers_(MutableDictionary::dictionary())
{
}

SRDatabasesOverviewController::~SRDatabasesOverviewController()
{
    // The timer is null if no round was ever scheduled, as when the form failed to load.
    if (validationTimer_)
        validationTimer_->invalidate();
}

void SRDatabasesOverviewController::loadWindow()
{
    markupCarrier_ = loadSmibNamed(*"SRDatabasesOverview"_s, this);
    mainWin_ = markupCarrier_ ? as<GSWindow>(markupCarrier_->rootWindow()) : nullptr;
    // Without a window and a table there is nothing to bind, so neither the rows nor the timer are
    // set up.
    if (!mainWin_ || !tableView_) {
        SRLog("The form SRDatabasesOverview could not be loaded: no databases can be shown");
        return;
    }
    for (const Ref<TableColumn>& column : tableView_->tableColumns()) {
        column->setEditable(false);
        auto association = FBAssociation::associationWithObject<FBColumnAssociation>(column.get());
        // The column's identifier is the key asked of each row: a column called "hostName" shows
        // what SRDatabaseController::ownValueForKey() returns for "hostName". Renaming a key there
        // therefore needs the same change in the form's columns.
        association->bindAspect(&"value"_key, displayGroup_.get(), as<String>(column->identifier()));
        association->establishConnection();
    }
    if (TableColumn* state = tableView_->tableColumnWithIdentifier(*"state"_s)) {
        // The "state" key yields an image instead of text, so this column needs an image cell.
        state->setDataCell(make<ImageCell>().get());
        // Equal minimum and maximum widths pin the column, and the resizing mask keeps it out of
        // the uniform autoresizing chosen below.
        state->setMinWidth(statusColumnWidth);
        state->setMaxWidth(statusColumnWidth);
        state->setWidth(statusColumnWidth);
        state->setResizingMask(TableColumnNoResizing);
    }
    mainWin_->setFrameAutosaveName(*"DatabasesTableView"_s);
    mainWin_->setTitle(*"Databases Manager"_s);
    if (auto* clipView = as<ClipView>(tableView_->superview()))
        clipView->setBackgroundColor(FBContainerView::defaultBackgroundColor().get());
    tableView_->setColumnAutoresizingStyle(TableViewUniformColumnAutoresizingStyle);
    tableView_->sizeLastColumnToFit();
    showAimedDatabases();
    scheduleValidation();
}

void SRDatabasesOverviewController::scheduleValidation()
{
    // The timer's block holds the overview weakly. The overview owns the timer, so a strong
    // reference in the block would make the two keep each other alive.
    WeakRef<SRDatabasesOverviewController> overview(this);
    // The timer fires once. validateStates() orders the next one after it has gone through the
    // rows, so a slow round delays its successor instead of overlapping it.
    validationTimer_ = Timer::scheduledTimer(revalidationInterval, false, [overview](Timer&) {
        if (SRDatabasesOverviewController* shown = overview.get())
            shown->validateStates();
    });
}

void SRDatabasesOverviewController::showMainWin()
{
    if (mainWin_)
        mainWin_->makeKeyAndOrderFront(nullptr);
}

void SRDatabasesOverviewController::setConnectTarget(Object* target, const Selector& action)
{
    // The target is held weakly. Once it is gone, connectDatabase() opens a connection itself, as
    // if no target had been set.
    connectTarget_ = target;
    connectAction_ = action;
}

void SRDatabasesOverviewController::showAimedDatabases()
{
    validateDisplayedObjectsForFullyQualifiedDatabaseNames(*databasesManager().fullyQualifiedAimedDatabaseNames());
}

void SRDatabasesOverviewController::validateDisplayedObjectsForFullyQualifiedDatabaseNames(const Array& names)
{
    // Rows are collected in a new dictionary, so names that left the list fall away without a
    // removal step. With rows for A and B, the names B and C give the old row for B, a new row for
    // C and none for A.
    auto kept = MutableDictionary::dictionary();
    auto shown = MutableArray::array();
    for (const auto& element : names.elements()) {
        auto* name = as<String>(element.get());
        if (!name)
            continue;
        Ref<SRDatabaseController> controller(as<SRDatabaseController>(databaseControllers_->objectForKey(*name)));
        if (!controller) {
            controller = make<SRDatabaseController>();
            controller->initWithFullyQualifiedDatabaseName(*name);
        } else {
            controller->validateState();
        }
        // The dictionary serves lookup by name; the array carries the order of the names to the
        // table.
        kept->setObjectForKey(controller.get(), *name);
        shown->addObject(controller.get());
    }
    // The dictionary is replaced first, because the undelayed group announces the new array at
    // once and whatever reacts to it should find the matching rows here.
    databaseControllers_ = kept;
    displayGroup_->setObjectArray(shown.get());
}

void SRDatabasesOverviewController::validateStates()
{
    // A status changes inside a row while the group's array stays the same, so the group has to be
    // announced as changed by hand for the table to show the new lights.
    OVObserverCenter::notifyObserversObjectWillChange(displayGroup_.get());
    for (const auto& element : displayGroup_->displayedObjects().elements())
        if (auto* controller = as<SRDatabaseController>(element.get()))
            controller->validateState();
    OVObserverCenter::notifyObserversObjectDidChange(displayGroup_.get());
    // This call keeps the checks going: a return before it would end them, since the timer that
    // led here does not repeat.
    scheduleValidation();
}

SRDatabaseController* SRDatabasesOverviewController::selectedDatabaseController() const
{
    return as<SRDatabaseController>(displayGroup_->selectedObject());
}

void SRDatabasesOverviewController::showAndSelect(const String* fullyQualifiedName)
{
    // Null means that the panel was cancelled or nothing came of it; the rows and the selection
    // then stay as they are.
    if (!fullyQualifiedName)
        return;
    // The rows are rebuilt first, because a name that was just added has no row before that. The
    // lookup after it needs the name spelled exactly as the manager lists it.
    showAimedDatabases();
    displayGroup_->selectObject(databaseControllers_->objectForKey(*fullyQualifiedName));
}

// The panel blocks until it is closed. The returned name is a temporary that lives until
// showAndSelect() has finished, so passing its bare pointer is enough.
void SRDatabasesOverviewController::newDatabase() { showAndSelect(SRCreateDatabaseController::controller().runModal().get()); }

void SRDatabasesOverviewController::monitorDatabase() { showAndSelect(SRSelectDatabaseController::controller().runModal().get()); }

void SRDatabasesOverviewController::demonitorDatabase()
{
    // The Ref keeps the row alive while stopAimingAt() rebuilds the dictionary and the group's
    // array, which both let go of it.
    Ref<SRDatabaseController> row(selectedDatabaseController());
    if (row)
        stopAimingAt(*row);
}

void SRDatabasesOverviewController::deleteDatabase()
{
    Ref<SRDatabaseController> row(selectedDatabaseController());
    // The database leaves the aimed list only if the deletion was reported as done, so a failed
    // one keeps its row.
    if (row && row->deleteDatabase())
        stopAimingAt(*row);
}

void SRDatabasesOverviewController::stopAimingAt(SRDatabaseController& row)
{
    auto host = row.host();
    // The row was made from one joined name, but the manager takes the part without the host and
    // the host separately.
    databasesManager().removeAimedQualifiedDatabaseName(*row.qualifiedDatabaseName(), host ? *host : *""_s);
    showAimedDatabases();
}

void SRDatabasesOverviewController::startDatabase() { commandSelectedDatabase(&SRHostManager::startDatabaseWithQualifiedDatabaseName); }

void SRDatabasesOverviewController::stopDatabase() { commandSelectedDatabase(&SRHostManager::stopDatabaseWithQualifiedDatabaseName); }

// Takes start or stop as a member pointer, so both share the test for a selected row with a host
// manager and the status check afterwards.
void SRDatabasesOverviewController::commandSelectedDatabase(bool (SRHostManager::*command)(const String&))
{
    Ref<SRDatabaseController> row(selectedDatabaseController());
    SRHostManager* hostManager = row ? row->hostManager() : nullptr;
    if (!hostManager)
        return;
    (hostManager->*command)(*row->qualifiedDatabaseName());
    // The command's result is not used. The row asks its host again, and the light shows the
    // outcome whether the command worked or not.
    OVObserverCenter::notifyObserversObjectWillChange(displayGroup_.get());
    row->validateState();
    OVObserverCenter::notifyObserversObjectDidChange(displayGroup_.get());
}

void SRDatabasesOverviewController::connectDatabase()
{
    Ref<SRDatabaseController> row(selectedDatabaseController());
    if (!row)
        return;
    try {
        // strong() holds the target for the length of the call. Both a living target and an action
        // are needed; otherwise the row opens the connection itself.
        if (Ref<Object> target = connectTarget_.strong(); target && connectAction_) {
            target->perform(*connectAction_, {row});
            return;
        }
        // Set before the connection controller is made, so that the setting is already in force
        // then.
        row->setShowForms(true);
        row->newConnectionController();
    } catch (const Exception& exception) {
        // Exceptions from either path, the target's own action included, end here as an alert with
        // their reason and do not reach the sender of the command.
        SRRunAlertPanel(ProcessInfo::processInfo().processName().get(), &exception.reason(), &*"OK"_s, nullptr, nullptr);
    }
}

GSWindow* SRDatabasesOverviewController::mainWin() const { return mainWin_.get(); }
TableView* SRDatabasesOverviewController::tableView() const { return tableView_.get(); }
