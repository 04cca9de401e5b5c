/*
 * Lets the user choose a monitored host and databases on it in a two-column browser, run as a
 * modal panel. Column 0 lists the manager's hosts and column 1 the databases of the selected host;
 * the browser's delegate methods ask the manager for them on each call and keep no copy. runPanel
 * does the modal run, after which runModal or runModelAndReturnConnectionDic reads the selection,
 * the former also registering the databases with the manager. The enabled state of the Select
 * button also decides whether a double click confirms.
 */
#include "Appterra/Desktop/Panels/FBSelectDatabaseController.h"

#include "Appterra/Databases/FBDatabasesManager.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Entavo/Adaptors/OVHostManager.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Views/View.h"
#include "Platform/Gui/Windows/Panel.h"

DEFINE_CLASS(FBSelectDatabaseController, Object,
    c.adopts<BrowserDelegate>();
    c.adopts<ControlTextEditingDelegate>();
    c.keySetter("setPanel:", &setPanelOutlet<FBSelectDatabaseController, Window, &FBSelectDatabaseController::panel_>);
    c.keySetter("setHostNameField:", &setPanelOutlet<FBSelectDatabaseController, TextField, &FBSelectDatabaseController::hostNameField_>);
    c.keySetter("setBrowser:", &setPanelOutlet<FBSelectDatabaseController, Browser, &FBSelectDatabaseController::browser_>);
    c.keySetter("setSelectButton:", &setPanelOutlet<FBSelectDatabaseController, Button, &FBSelectDatabaseController::selectButton_>);
    c.method("addHost:", &FBSelectDatabaseController::addHost);
    c.method("removeHost:", &FBSelectDatabaseController::removeHost);
    c.method("browserHit:", &FBSelectDatabaseController::browserHit);
    c.method("browserDoubleClicked:", &FBSelectDatabaseController::browserDoubleClicked);
    c.method("stopModal:", &FBSelectDatabaseController::stopModal);
    c.method("abortModal:", &FBSelectDatabaseController::abortModal););

namespace {

FBSelectDatabaseController* sharedDatabaseChooser = nullptr;
FBSelectDatabaseController::MarkupConstruction chooserMarkupConstruction = nullptr;

} // namespace

FBSelectDatabaseController& FBSelectDatabaseController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    if (!sharedDatabaseChooser)
        sharedDatabaseChooser = new FBSelectDatabaseController();
    return *sharedDatabaseChooser;
}

// An existing chooser gets a new browser and host field, while its manager stays. The new browser
// is filled by the next runPanel.
void FBSelectDatabaseController::setMarkupConstruction(MarkupConstruction construction)
{
    assertMainThread();
    chooserMarkupConstruction = construction;
    if (sharedDatabaseChooser)
        sharedDatabaseChooser->buildPanel();
}

Ref<String> FBSelectDatabaseController::stringFromDatabase(const String& database, const String& adaptorName)
{
    return OVHostManager::qualifiedDatabaseNameFromDatabase(database, adaptorName);
}

FBSelectDatabaseController::FBSelectDatabaseController() { buildPanel(); }

void FBSelectDatabaseController::buildPanel()
{
    // Cleared so that the completeness check judges only what this construction sets, not outlets
    // left from an earlier panel.
    panel_ = nullptr;
    hostNameField_ = nullptr;
    browser_ = nullptr;
    selectButton_ = nullptr;
    markupDocument_ = chooserMarkupConstruction ? chooserMarkupConstruction(*this) : nullptr;
    if (!keepsMarkupPanel(markupDocument_, panel_ && hostNameField_ && browser_ && selectButton_, "database chooser"))
        buildPanelInCode();
    // From here on the setup applies to both kinds of panel, so a markup document need not connect
    // the delegate or the browser's actions.
    browser_->setAllowsEmptySelection(false);
    browser_->setDelegate(this);
    browser_->setTarget(this);
    browser_->setAction(Selector("browserHit:"));
    browser_->setDoubleAction(Selector("browserDoubleClicked:"));
    browser_->cellPrototype()->setFont(Font::systemFontOfSize(12.0).get());
    hostNameField_->setDelegate(this);
}

void FBSelectDatabaseController::buildPanelInCode()
{
    panel_ = make<Panel>(makeRect(0, 0, 480, 330), TitledWindowMask);
    panel_->setTitle(*"Select Database"_s);
    // The controller holds the panel and shows it again on later runs, so closing it must not
    // release it.
    panel_->setReleasedWhenClosed(false);
    View& content = *panel_->contentView();
    browser_ = make<Browser>(makeRect(10, 80, 460, 240));
    browser_->setMaxVisibleColumns(2);
    // Several databases can be chosen at once. runModal takes all of them,
    // runModelAndReturnConnectionDic a single one.
    browser_->setAllowsMultipleSelection(true);
    hostNameField_ = make<TextField>(makeRect(10, 46, 220, 24));
    hostNameField_->setTarget(this);
    hostNameField_->setAction(Selector("addHost:"));
    // The two key view links form a loop, so Tab moves back and forth between field and browser.
    hostNameField_->setNextKeyView(browser_.get());
    browser_->setNextKeyView(hostNameField_.get());
    selectButton_ = makePanelButton("Select", makeRect(385, 8, 85, 28), *this, "stopModal:");
    selectButton_->setKeyEquivalent(*"\r"_s);
    content.addSubview(*browser_);
    content.addSubview(*hostNameField_);
    content.addSubview(*makePanelButton("Add Host", makeRect(238, 44, 100, 28), *this, "addHost:"));
    content.addSubview(*makePanelButton("Remove Host", makeRect(346, 44, 124, 28), *this, "removeHost:"));
    content.addSubview(*makePanelButton("Cancel", makeRect(290, 8, 85, 28), *this, "abortModal:"));
    content.addSubview(*selectButton_);
}

FBSelectDatabaseController::~FBSelectDatabaseController() = default;

void FBSelectDatabaseController::setDatabasesManager(FBDatabasesManager* manager) { manager_ = manager; }

// Resolved on each call, so a newly set manager takes effect at once and nil returns to the shared
// one.
FBDatabasesManager& FBSelectDatabaseController::databasesManager() const { return manager_ ? *manager_ : FBDatabasesManager::sharedManager(); }

Ref<String> FBSelectDatabaseController::selectedHost() const
{
    // The row is used as an index into the manager's current list, so column 0 must be reloaded
    // whenever the hosts change. The range check covers no selection and a list that has become
    // shorter.
    long row = browser_->selectedRowInColumn(0);
    auto hosts = databasesManager().monitoredHosts();
    return row >= 0 && size_t(row) < hosts->count() ? Ref<String>(as<String>(hosts->objectAtIndex(size_t(row)))) : nullptr;
}

bool FBSelectDatabaseController::runPanel()
{
    assertMainThread();
    // Cleared first so that a cancelled run does not leave the answer of an earlier one.
    host_ = database_ = adaptorName_ = nullptr;
    browser_->loadColumnZero();
    // Must come after the load, because counting the rows of column 1 can enable the button.
    selectButton_->setEnabled(false);
    panel_->center();
    panel_->makeKeyAndOrderFront(nullptr);
    return Application::sharedApplication().runModalForWindow(*panel_) == RunStoppedResponse;
}

bool FBSelectDatabaseController::runModal()
{
    if (!runPanel())
        return false;
    auto host = selectedHost();
    Matrix* databases = browser_->matrixInColumn(1);
    // Confirming is not enough: without a host and at least one selected database row the run
    // counts as cancelled.
    if (!host || !databases || databases->selectedRow() < 0)
        return false;
    auto names = MutableArray::array();
    // The titles were set by browserWillDisplayCellAtRowColumn, so these are names qualified with
    // their adaptor, not bare database names.
    for (const auto& cell : databases->selectedCells())
        names->addObject(cell->title().get());
    host_ = host;
    // The manager also fills in adaptorName_ through the pointer. If it answers nil the result is
    // false although host_ is set, so callers should go by the return value.
    database_ = databasesManager().addMonitoredDatabases(*names, *host, &adaptorName_);
    return host_ && database_;
}

// Only reports the choice: nothing is added to the manager, and host_ and database_ stay nil after
// runPanel.
Ref<Dictionary> FBSelectDatabaseController::runModelAndReturnConnectionDic()
{
    if (!runPanel())
        return nullptr;
    auto host = selectedHost();
    Cell* chosen = browser_->selectedCellInColumn(1);
    if (!host || !chosen)
        return nullptr;
    auto answer = MutableDictionary::dictionary();
    answer->setObjectForKey(host.get(), "host");
    answer->setObjectForKey(chosen->title().get(), "database");
    return answer;
}

void FBSelectDatabaseController::addHost(Object*)
{
    auto typed = hostNameField_->stringValue();
    // A host that the manager refuses stays in the field, where it can be corrected.
    if (!databasesManager().addMonitoredHost(*typed))
        return;
    hostNameField_->setStringValue(*""_s);
    browser_->loadColumnZero();
    auto hosts = databasesManager().monitoredHosts();
    // The new host is looked up by value because its place in the manager's list is not assumed.
    // Selecting it makes it the host whose databases column 1 shows.
    for (size_t row = 0; row < hosts->count(); ++row) {
        if (typed->isEqual(hosts->objectAtIndex(row)))
            browser_->selectRowInColumn(long(row), 0);
    }
}

// Leaving the field adds the host just as the Add Host button does.
void FBSelectDatabaseController::controlTextDidEndEditing(Notification*) { addHost(hostNameField_.get()); }

void FBSelectDatabaseController::removeHost(Object*)
{
    if (auto host = selectedHost())
        databasesManager().removeMonitoredHost(*host);
    // Brings the rows back in line with the shortened list, which selectedHost relies on.
    browser_->loadColumnZero();
}

void FBSelectDatabaseController::browserHit(Object*)
{
    Matrix* databases = browser_->matrixInColumn(1);
    // A selected host alone does not enable Select; the selection has to be in column 1.
    selectButton_->setEnabled(browser_->selectedColumn() == 1 && databases && databases->selectedRow() >= 0);
}

void FBSelectDatabaseController::browserDoubleClicked(Object* sender)
{
    // A double click confirms only when a click on Select would.
    if (selectButton_->isEnabled())
        stopModal(sender);
}

// runPanel sees RunStoppedResponse and answers true, whereas abortModal makes it answer false.
void FBSelectDatabaseController::stopModal(Object*)
{
    panel_->orderOut(nullptr);
    Application::sharedApplication().stopModal();
}

void FBSelectDatabaseController::abortModal(Object*)
{
    panel_->orderOut(nullptr);
    Application::sharedApplication().abortModal();
}

long FBSelectDatabaseController::browserNumberOfRowsInColumn(Browser*, long column)
{
    if (column == 0)
        return long(databasesManager().monitoredHosts()->count());
    auto host = selectedHost();
    // Without a selected host there is no list, which counts as zero rows and disables Select.
    auto dics = host ? databasesManager().availableDatabaseDicsOnHost(*host, showAll_) : nullptr;
    long count = dics ? long(dics->count()) : 0;
    selectButton_->setEnabled(count != 0);
    return count;
}

void FBSelectDatabaseController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    auto* browserCell = as<BrowserCell>(cell);
    if (column == 0) {
        auto hosts = databasesManager().monitoredHosts();
        // The list is fetched again for each cell and may have shrunk since the rows were counted,
        // hence the check.
        if (size_t(row) < hosts->count())
            cell->setTitle(*as<String>(hosts->objectAtIndex(size_t(row))));
        // A host is no leaf, so selecting it opens column 1; the databases are leaves and end the
        // path there.
        if (browserCell)
            browserCell->setLeaf(false);
        return;
    }
    auto host = selectedHost();
    // Uses the same host and showAll_ as the row count, so that row numbers refer to the same
    // entries.
    auto dics = host ? databasesManager().availableDatabaseDicsOnHost(*host, showAll_) : nullptr;
    auto* entry = dics && size_t(row) < dics->count() ? as<Dictionary>(dics->objectAtIndex(size_t(row))) : nullptr;
    if (entry) {
        auto* database = as<String>(entry->objectForKey("databaseName"));
        auto* adaptor = as<String>(entry->objectForKey("adaptorName"));
        // Needs both values; an entry lacking either keeps the title the cell already had.
        if (database && adaptor)
            cell->setTitle(*stringFromDatabase(*database, *adaptor));
    }
    if (browserCell)
        browserCell->setLeaf(true);
}
