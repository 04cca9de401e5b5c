/*
 * Lets the user pick a database in a two-column browser, with the monitored hosts first and the
 * selected host's databases second, and adds the choice to the aimed databases. The browser asks
 * this object, its delegate, for row counts and cells: counting the second column fetches the
 * names into offeredDatabases_, from which its cells are then filled. addHost() and removeHost()
 * change the shared manager's host list and reload the browser. runModal() blocks until
 * stopModal() or abortModal() ends the run and reads the selection only after a stop.
 */
#include "Quarivo/DatabaseWindows/SRSelectDatabaseController.h"

#include "Appterra/Databases/SRDatabasesManager.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Baserik/Logging/SRLog.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Graphics/Fonts/Font.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Matrix.h"
#include "Platform/Gui/Controls/TextField.h"

DEFINE_CLASS(SRSelectDatabaseController, Object,
    c.adopts<BrowserDelegate>();
    c.adopts<ControlTextEditingDelegate>();
    c.keySetter("setHostNameField:", &setPanelOutlet<SRSelectDatabaseController, TextField, &SRSelectDatabaseController::hostNameField_>);
    c.keySetter("setBrowser:", &setPanelOutlet<SRSelectDatabaseController, Browser, &SRSelectDatabaseController::browser_>);
    c.keySetter("setSelectButton:", &setPanelOutlet<SRSelectDatabaseController, Button, &SRSelectDatabaseController::selectButton_>);
    c.method("stopModal", &SRSelectDatabaseController::stopModal);
    c.method("abortModal", &SRSelectDatabaseController::abortModal);
    c.method("addHost", &SRSelectDatabaseController::addHost);
    c.method("removeHost", &SRSelectDatabaseController::removeHost);
    c.method("browserHit:", &SRSelectDatabaseController::browserHit);
    c.method("browserDoubleClicked:", &SRSelectDatabaseController::browserDoubleClicked););

namespace {

SRDatabasesManager& aimedDatabases() { return SRDatabasesManager::sharedManager(); }

// Gives null for a missing array, an index out of range or an element that is not a string. Index
// -1, which a browser reports when no row is selected, is therefore null, and so is index 2 in an
// array of two.
String* textAt(const Array* texts, long index)
{
    return texts && index >= 0 && size_t(index) < texts->count() ? as<String>(texts->objectAtIndex(size_t(index))) : nullptr;
}

} // namespace

SRSelectDatabaseController& SRSelectDatabaseController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static SRSelectDatabaseController* shared = [] {
        auto* made = new SRSelectDatabaseController();
        made->loadPanel();
        return made;
    }();
    return *shared;
}

SRSelectDatabaseController::SRSelectDatabaseController() = default;
SRSelectDatabaseController::~SRSelectDatabaseController() = default;

void SRSelectDatabaseController::loadPanel()
{
    markupCarrier_ = loadSmibNamed(*"SRSelectDatabase"_s, this);
    panel_ = markupCarrier_ ? as<GSPanel>(markupCarrier_->rootWindow()) : nullptr;
    // The other methods use the outlets without testing them. Clearing panel_ when one is missing
    // makes runModal() return before it touches any.
    if (!panel_ || !hostNameField_ || !browser_ || !selectButton_) {
        SRLog("The form SRSelectDatabase could not be loaded: no database can be chosen");
        panel_ = nullptr;
        return;
    }
    panel_->setTitle(*"Select Database"_s);
    hostNameField_->setDelegate(this);
    browser_->cellPrototype()->setFont(Font::systemFontOfSize(12.0).get());
    browser_->setMaxVisibleColumns(2);
    browser_->setAllowsEmptySelection(false);
    browser_->setDelegate(this);
    browser_->setTarget(this);
    browser_->setAction(Selector("browserHit:"));
    browser_->setDoubleAction(Selector("browserDoubleClicked:"));
}

Ref<String> SRSelectDatabaseController::selectedHost() const
{
    // The row number is used as an index into the manager's current host list. Column 0 must
    // therefore be reloaded after each change to that list, or a row would stand for a different
    // host.
    return Ref<String>(textAt(aimedDatabases().monitoredHosts().get(), browser_->selectedRowInColumn(0)));
}

Ref<String> SRSelectDatabaseController::runModal()
{
    assertMainThread();
    if (!panel_)
        return nullptr;
    // Disabled before the browser loads, because counting the rows of the second column sets the
    // button as well.
    selectButton_->setEnabled(false);
    browser_->loadColumnZero();
    panel_->open();
    panel_->relayoutPostA();
    if (Application::sharedApplication().runModalForWindow(*panel_.get()) != RunStoppedResponse)
        return nullptr;
    auto host = selectedHost();
    Cell* chosen = browser_->selectedCellInColumn(1);
    // The run can be stopped without a database selected; nothing is added then.
    if (!host || !chosen)
        return nullptr;
    // The cell's title is the name without its host, such as "[A]::shop", so the host from the
    // first column goes with it.
    return aimedDatabases().addAimedQualifiedDatabaseName(*chosen->title(), *host);
}

void SRSelectDatabaseController::stopModal() { endModalRunOfSender(nullptr, panel_.get(), true); }

void SRSelectDatabaseController::abortModal() { endModalRunOfSender(nullptr, panel_.get(), false); }

void SRSelectDatabaseController::addHost()
{
    auto typed = hostNameField_->stringValue();
    // The end of an edit in the host field also leads here, even if nothing was typed, for
    // instance after an earlier call emptied the field.
    if (!typed || typed->length() == 0)
        return;
    aimedDatabases().addMonitoredHost(*typed);
    hostNameField_->setStringValue(*""_s);
    browser_->loadColumnZero();
    auto hosts = aimedDatabases().monitoredHosts();
    // The new host's place in the list is up to the manager, so its row is searched for. If it is
    // not listed, no row is selected here.
    for (size_t row = 0; row < hosts->count(); ++row)
        if (typed->isEqual(hosts->objectAtIndex(row)))
            browser_->selectRowInColumn(long(row), 0);
}

void SRSelectDatabaseController::removeHost()
{
    if (auto host = selectedHost())
        aimedDatabases().removeMonitoredHost(*host);
    browser_->loadColumnZero();
}

void SRSelectDatabaseController::controlTextDidEndEditing(Notification*) { addHost(); }

void SRSelectDatabaseController::browserHit(Object*)
{
    Matrix* databases = browser_->matrixInColumn(1);
    // A click on a host makes 0 the selected column and disables the button; a click on a database
    // makes it 1 and enables it.
    selectButton_->setEnabled(browser_->selectedColumn() == 1 && databases && databases->selectedRow() >= 0);
}

void SRSelectDatabaseController::browserDoubleClicked(Object*)
{
    // The button's state decides: a double click on a host finds it disabled and does nothing,
    // while one on a database ends the run.
    if (selectButton_->isEnabled())
        stopModal();
}

long SRSelectDatabaseController::browserNumberOfRowsInColumn(Browser*, long column)
{
    if (column == 0)
        return long(aimedDatabases().monitoredHosts()->count());
    auto host = selectedHost();
    // The names are fetched once per count and kept, so the cells drawn afterwards come from the
    // same array as the count. Without a selected host the list is null and the column has no
    // rows.
    offeredDatabases_ = host ? aimedDatabases().availableQualifiedDatabaseNamesOnHost(*host) : nullptr;
    long count = offeredDatabases_ ? long(offeredDatabases_->count()) : 0;
    selectButton_->setEnabled(count != 0);
    return count;
}

void SRSelectDatabaseController::browserWillDisplayCellAtRowColumn(Browser*, Cell* cell, long row, long column)
{
    Ref<Array> texts = column == 0 ? aimedDatabases().monitoredHosts() : offeredDatabases_;
    if (String* title = textAt(texts.get(), row))
        cell->setTitle(*title);
    // Hosts are not leaves, so the browser opens a second column for them; databases are leaves
    // and end the path there.
    if (auto* browserCell = as<BrowserCell>(cell))
        browserCell->setLeaf(column != 0);
}

GSPanel* SRSelectDatabaseController::panel() const { return panel_.get(); }
TextField* SRSelectDatabaseController::hostNameField() const { return hostNameField_.get(); }
Browser* SRSelectDatabaseController::browser() const { return browser_.get(); }
Button* SRSelectDatabaseController::selectButton() const { return selectButton_.get(); }
