/*
 * Runs a reusable modal table from which one relationship is picked. controller() makes the panel
 * once, and loadPanel() ties the table columns to a display group. A caller fills that group with
 * setRelationships() and then calls run(), which blocks until stopModal() or abortModal() ends the
 * modal loop and reads the result from the group's selection.
 */
#include "Quarivo/ObjectTools/CreateRelationController.h"

#include "Appterra/Desktop/Panels/PanelControls.h"
#include "Appterra/Desktop/Tables/FBColumnAssociation.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVRelationship.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Threads/MainThread.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Lists/TableColumn.h"
#include "Platform/Gui/Lists/TableView.h"

// The double action set in loadPanel() finds stopModal by the name registered here, so the two
// strings must stay equal.
DEFINE_CLASS(CreateRelationController, Object,
    c.keySetter("setTableView:", &setPanelOutlet<CreateRelationController, TableView, &CreateRelationController::tableView_>);
    c.method("stopModal", &CreateRelationController::stopModal);
    c.method("abortModal", &CreateRelationController::abortModal););

CreateRelationController& CreateRelationController::controller()
{
    assertMainThread();
    // Keeps its creator's reference for the life of the process.
    static CreateRelationController* shared = [] {
        auto* made = new CreateRelationController();
        made->loadPanel();
        return made;
    }();
    return *shared;
}

CreateRelationController::CreateRelationController() = default;
CreateRelationController::~CreateRelationController() = default;

void CreateRelationController::loadPanel()
{
    // Made before the form is loaded, so setRelationships() has a group to fill even when no
    // window could be loaded; run() then returns nil.
    displayGroup_ = make<OVDisplayGroup>();
    markupCarrier_ = loadSmibNamed(*"CreateRelation"_s, this);
    mainWin_ = markupCarrier_ ? as<GSPanel>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_ || !tableView_) {
        SRLog("The form CreateRelation could not be loaded: no relationship can be picked");
        return;
    }
    // Read only: the names of the relationships.
    for (const Ref<TableColumn>& column : tableView_->tableColumns()) {
        column->setEditable(false);
        auto association = FBAssociation::associationWithObject<FBColumnAssociation>(column.get());
        association->bindAspect(&"value"_key, displayGroup_.get(), "name"_s.get());
        association->establishConnection();
    }
    tableView_->setTarget(this);
    // A double click on a row ends the run just as "Link" does.
    tableView_->setDoubleAction(Selector("stopModal"));
}

void CreateRelationController::setRelationships(const Array& relationships)
{
    displayGroup_->setObjectArray(&relationships);
    // With the first row selected, linking without a click on the table still returns a
    // relationship.
    displayGroup_->selectObjectAtIndex(0);
}

OVRelationship* CreateRelationController::run()
{
    assertMainThread();
    GSPanel* panel = mainWin();
    if (!panel)
        return nullptr;
    panel->open();
    panel->relayoutPostA();
    panel->makeFirstResponder(tableView_.get());
    // Every ending other than a stopped run counts as cancelled, whatever row is selected.
    if (Application::sharedApplication().runModalForWindow(*panel) != RunStoppedResponse)
        return nullptr;
    return as<OVRelationship>(displayGroup_->selectedObject());
}

void CreateRelationController::stopModal() { endModalRunOfSender(nullptr, mainWin(), true); }
void CreateRelationController::abortModal() { endModalRunOfSender(nullptr, mainWin(), false); }
