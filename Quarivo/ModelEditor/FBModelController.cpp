/*
 * Loads the editor's window from a form description and links its tab view and events to
 * ModelEditorController. Loading fills the outlets through the key setters, buildWindow() checks
 * them, and the base class connects the views only when that succeeds. toggleView() merely selects
 * a page; the tab view's delegate method then tells the base class which view is shown. A browser
 * click is redisplayed in a later pass of the run loop.
 */
#include "Quarivo/ModelEditor/FBModelController.h"

#include "Appterra/Databases/FBDatabaseController.h"
#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Appterra/Meta/FBMetaController.h"
#include "Baserik/Logging/SRLog.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Platform/Core/RunLoop/DelayedPerforming.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/Designer/ConnectionBrowser.h"
#include "Quarivo/Designer/SRInspectorController.h"

// The setter names are the keys by which loading reaches the outlets, so they must agree with the
// form description. browserClickedAfterDelay is registered because the delayed call finds it by
// its selector.
DEFINE_CLASS(FBModelController, ModelEditorController,
    c.adopts<TabViewDelegate>();
    c.keySetter("setBrowser:", &setPanelOutlet<FBModelController, HeaderBrowser, &FBModelController::browser_>);
    c.keySetter("setSubclassRoleSelectionPopUp:", &setPanelOutlet<FBModelController, PopUpButton, &FBModelController::subclassRoleSelectionPopUp_>);
    c.keySetter("setTimedRoleButton:", &setPanelOutlet<FBModelController, Button, &FBModelController::timedRoleButton_>);
    c.keySetter("setObmodelAttributesTableView:", &setPanelOutlet<FBModelController, TableView, &FBModelController::obmodelAttributesTableView_>);
    c.keySetter("setFormsTableView:", &setPanelOutlet<FBModelController, TableView, &FBModelController::formsTableView_>);
    c.keySetter("setEntityTableView:", &setPanelOutlet<FBModelController, EntityTableView, &FBModelController::entityTableView_>);
    c.keySetter("setEntityAttributesTableView:", &setPanelOutlet<FBModelController, TableView, &FBModelController::entityAttributesTableView_>);
    c.keySetter("setEntityRelationshipsTableView:", &setPanelOutlet<FBModelController, TableView, &FBModelController::entityRelationshipsTableView_>);
    c.keySetter("setTabView:", &setPanelOutlet<FBModelController, TabView, &FBModelController::tabView_>);
    c.method("browserClickedAfterDelay", &FBModelController::browserClickedAfterDelay);
    c.method("delete:", &FBModelController::deleteSelection););

FBModelController::FBModelController() = default;

FBModelController::~FBModelController()
{
    // A redisplay may still be pending; without the cancel it would be sent to a destroyed editor.
    cancelPreviousPerformRequestsWithTarget(*this);
    if (tabView_)
        tabView_->setDelegate(nullptr);
    if (markupCarrier_)
        markupCarrier_->shutdown();
}

bool FBModelController::buildWindow()
{
    markupCarrier_ = loadSmibNamed(*"Model"_s, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    // connectViews() uses these outlets without a check, so a missing one fails the load. The role
    // pop-up and the timed role button are left out of the test because connectViews() skips them
    // when null.
    if (!mainWin_ || !browser_ || !obmodelAttributesTableView_ || !formsTableView_ || !entityTableView_ || !entityAttributesTableView_
        || !entityRelationshipsTableView_ || !tabView_) {
        SRLog("The model editor's form \"Model\" could not be loaded");
        return false;
    }
    FBApplication::positionNewWindow(mainWin_.get());
    tabView_->setDelegate(this);
    return true;
}

// Database "shop" and user "anna" give "shop (anna)"; a missing part becomes an empty string, so
// the brackets stay.
Ref<String> FBModelController::windowTitle() const
{
    Ref<String> database = databaseController() ? databaseController()->qualifiedDatabaseName() : nullptr;
    Ref<String> user = metaController() ? metaController()->currentUser() : nullptr;
    return String::format("%@ (%@)", database ? database.get() : ""_s.get(), user ? user.get() : ""_s.get());
}

// Zero delay still means after the current event, so the browser finishes handling its click
// before its contents are redisplayed.
void FBModelController::redisplayAfterBrowserClick() { performSelector(*this, Selector("browserClickedAfterDelay"), nullptr, 0); }

void FBModelController::windowBecameKey()
{
    installPlugInMenu();
    SRInspectorController::registerObjectBuilderInspectors();
}

void FBModelController::entitiesRedisplayed()
{
    if (entityTableView_->selectedRow() < 0 && entityTableView_->numberOfRows() > 0)
        entityTableView_->selectRow(0, false);
}

void FBModelController::toggleView(Object*)
{
    // With two pages items - 1 is 1, the index that tabViewDidSelectTabViewItem() takes for the
    // object-model view. The mode is not changed here but follows from that delegate call.
    long items = tabView_->numberOfTabViewItems();
    tabView_->selectTabViewItemAtIndex(eomodelMode() ? 0 : items - 1);
}

void FBModelController::tabViewDidSelectTabViewItem(TabView* tabView, TabViewItem* item)
{
    objectModelViewShown(tabView && item && tabView->indexOfTabViewItem(item) == 1);
}
