/*
 * Joins a design view, a presentation view and three display groups into one editor whose shared
 * state is the groups' selections. awakeFromSleep() must run after the outlets are set, because it
 * observes only those present. From then on a touch or rubber band in the design view changes a
 * group's selection, and the group's own notification leads to selectionChanged(), which updates
 * the anchors and redraws. Arrow keys run the other way, from a table to the records and then to
 * the views.
 */
#include "Tessarine/Demo/DemoShapesController.h"

#include "Docuvane/Desktop/PrimitiveDesignView.h"
#include "Docuvane/Desktop/PrimitivePresentationView.h"
#include "Docuvane/Shapes/BezierPathRecord.h"
#include "Docuvane/Shapes/Connector.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/Cell.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Quarivo/FormViews/FormTableView.h"

DEFINE_CLASS(Demo_ShapesController, NativeSuperController,
    c.adopts<PrimitiveDesignViewDataSourceProocol>();
    c.method("awakeFromSleep", &Demo_ShapesController::awakeFromSleep);
    c.method("zoomChanged:", &Demo_ShapesController::zoomChanged);
    c.method("fineChanged:", &Demo_ShapesController::fineChanged);
    c.method("gridChanged:", &Demo_ShapesController::gridChanged);
    c.method("newBezierPath:", &Demo_ShapesController::newBezierPath);
    c.keySetter("setDesignView:", &Demo_ShapesController::setDesignView);
    c.keySetter("setPresentationView:", &Demo_ShapesController::setPresentationView);
    c.keySetter("setKindPopUp:", &Demo_ShapesController::setKindPopUp);
    c.keySetter("setZoomPopUp:", &Demo_ShapesController::setZoomPopUp);
    c.keySetter("setFineSwitch:", &Demo_ShapesController::setFineSwitch);
    c.keySetter("setGridSwitch:", &Demo_ShapesController::setGridSwitch);
    c.keySetter("setShapesTable:", &Demo_ShapesController::setShapesTable);
    c.keySetter("setConnectorsTable:", &Demo_ShapesController::setConnectorsTable);
    c.keySetter("setPrimitives:", &Demo_ShapesController::setPrimitives);
    c.keySetter("setShapes:", &Demo_ShapesController::setShapes);
    c.keySetter("setConnectors:", &Demo_ShapesController::setConnectors););

namespace {

// A record the view just made joined the primitive's list: the table reads the list again.
void showRecord(OVDisplayGroup& group, Object& record)
{
    // Looks for the very same object, so touching a record already listed does not cause a fetch.
    if (group.displayedObjects().indexOfObjectIdenticalTo(&record) == NotFound)
        group.fetch();
}

// A switch that is not connected counts as off.
bool isOn(const Button* button) { return button && button->state() == OnState; }

// Without a group the result is null, not an empty array, so callers test for both.
Ref<Array> selectionOf(const OVDisplayGroup* group) { return group ? group->selectedObjects() : nullptr; }

// Whether the user may change the primitive's records in this form; a beep when not.
bool recordsMayMove(OVObject* primitive)
{
    // With no primitive selected, or a primitive outside a context, the change is refused just as
    // when updates are disabled.
    OVEditingContext* context = primitive ? primitive->editingContext() : nullptr;
    if (context && context->isUpdateEnabled())
        return true;
    Application::beep();
    return false;
}

} // namespace

Demo_ShapesController::Demo_ShapesController() = default;

Demo_ShapesController::~Demo_ShapesController() = default;

void Demo_ShapesController::setDesignView(PrimitiveDesignView* view) { designView_ = view; }
void Demo_ShapesController::setPresentationView(PrimitivePresentationView* view) { presentationView_ = view; }
void Demo_ShapesController::setKindPopUp(PopUpButton* popUp) { kindPopUp_ = popUp; }
void Demo_ShapesController::setZoomPopUp(PopUpButton* popUp) { zoomPopUp_ = popUp; }
void Demo_ShapesController::setFineSwitch(Button* button) { fineSwitch_ = button; }
void Demo_ShapesController::setGridSwitch(Button* button) { gridSwitch_ = button; }
void Demo_ShapesController::setShapesTable(FormTableView* table) { shapesTable_ = table; }
void Demo_ShapesController::setConnectorsTable(FormTableView* table) { connectorsTable_ = table; }
void Demo_ShapesController::setPrimitives(OVDisplayGroup* group) { primitives_ = group; }
void Demo_ShapesController::setShapes(OVDisplayGroup* group) { shapes_ = group; }
void Demo_ShapesController::setConnectors(OVDisplayGroup* group) { connectors_ = group; }

Ref<OVObject> Demo_ShapesController::schematicPrimitiveProtocol()
{
    return primitives_ ? Ref<OVObject>(as<OVObject>(primitives_->selectedObject())) : nullptr;
}

int32_t Demo_ShapesController::selectedKind()
{
    const size_t index = kindPopUp_ ? kindPopUp_->indexOfSelectedItem() : NotFound;
    // The index itself is the kind, so the order of the pop-up's items matters: the third item
    // gives 2. Without a pop-up or a selected item the result is -1.
    return index == NotFound ? -1 : static_cast<int32_t>(index);
}

Ref<Array> Demo_ShapesController::selectedBezierPaths() { return selectionOf(shapes_.get()); }

Ref<Array> Demo_ShapesController::selectedConnectors() { return selectionOf(connectors_.get()); }

void Demo_ShapesController::observe(const Key& name, Object* object, NotificationCenter::Block block)
{
    // An unset outlet is skipped, so no block is registered without a sender to filter by. The
    // tokens are kept in observations_ for the controller's lifetime.
    if (object)
        observations_.push_back(NotificationCenter::defaultCenter().observe(&name, object, std::move(block)));
}

// To be run once: observations_ is not emptied here, so a second run would register the blocks
// again and handle each arrow key twice.
void Demo_ShapesController::awakeFromSleep()
{
    if (designView_) {
        designView_->setDesignViewDataSource(this);
        // Grid and switch are both set on here so that they agree from the start; later
        // gridChanged() copies the switch's state to the view.
        designView_->showGrid(true);
    }
    if (gridSwitch_)
        gridSwitch_->setState(OnState);
    if (presentationView_)
        presentationView_->setPresentationViewDataSource(this);
    observe(PrimitiveDesignViewObjectTouchedNotification, designView_.get(), [this](Notification& touched) { objectTouched(touched); });
    observe(PrimitiveDesignViewObjectsSelectedNotification, designView_.get(), [this](Notification& selected) { objectsSelected(selected); });
    for (OVDisplayGroup* group : {primitives_.get(), shapes_.get(), connectors_.get()})
        observe(OVDisplayGroupSelectionDidChangeNotification, group, [this](Notification&) { selectionChanged(); });
    // A changed record needs only a redraw. The anchors follow the selection, so
    // selectionChanged() is not used here.
    for (OVDisplayGroup* group : {shapes_.get(), connectors_.get()})
        observe(OVObjectDidChangeNotification, group, [this](Notification&) { shownRecordsChanged(); });
    observe(FBFormTableViewKeyDownNotification, shapesTable_.get(), [this](Notification& key) { arrowKeyInTable(key, false); });
    observe(FBFormTableViewKeyDownNotification, connectorsTable_.get(), [this](Notification& key) { arrowKeyInTable(key, true); });
}

void Demo_ShapesController::objectTouched(Notification& notification)
{
    Dictionary* touched = notification.userInfo().get();
    // No user info means that nothing was hit, which clears both tables' selections.
    if (!touched) {
        if (shapes_)
            shapes_->clearSelection();
        if (connectors_)
            connectors_->clearSelection();
        return;
    }
    if (auto* shape = touched->objectForKey("pathObject"); shape && shapes_) {
        // The record must be in the group before it can be selected, so a new one is fetched
        // first. The touched shape then replaces the selected shapes.
        showRecord(*shapes_.get(), *shape);
        shapes_->selectObject(shape);
    }
    if (auto* connector = touched->objectForKey("connector"); connector && connectors_) {
        showRecord(*connectors_.get(), *connector);
        Ref<Array> selected = connectors_->selectedObjects();
        // A connector is added to the selection instead of replacing it: with A and B selected,
        // touching C selects A, B and C.
        connectors_->selectObjects(*(selected ? selected->arrayByAddingObject(connector) : Array::withObjects({Ref<Object>(connector)})));
    }
}

void Demo_ShapesController::objectsSelected(Notification& notification)
{
    Dictionary* selected = notification.userInfo().get();
    auto* shapes = selected ? as<Array>(selected->objectForKey("pathObjects")) : nullptr;
    auto* connectors = selected ? as<Array>(selected->objectForKey("connectors")) : nullptr;
    // A list missing from the notification leaves its table's selection alone, while an empty list
    // is still passed on.
    if (shapes && shapes_)
        shapes_->selectObjects(*shapes);
    if (connectors && connectors_)
        connectors_->selectObjects(*connectors);
}

void Demo_ShapesController::selectionChanged()
{
    Ref<Array> shapes = selectionOf(shapes_.get());
    // Anchors are for exactly one shape. With none or several selected the view is given null, so
    // that the anchors of the shape before do not stay active.
    if (designView_)
        designView_->activateAnchorViewsForBezierPath(shapes && shapes->count() == 1 ? as<OVObject>(shapes->objectAtIndex(0)) : nullptr);
    shownRecordsChanged();
}

void Demo_ShapesController::shownRecordsChanged()
{
    if (designView_)
        designView_->setNeedsDisplay(true);
    if (presentationView_)
        presentationView_->setNeedsDisplay(true);
}

void Demo_ShapesController::arrowKeyInTable(Notification& notification, bool connectors)
{
    Dictionary* key = notification.userInfo().get();
    auto* keyCode = key ? as<Number>(key->objectForKey("keyCode")) : nullptr;
    Ref<Array> records = connectors ? selectedConnectors() : selectedBezierPaths();
    // recordsMayMove() stands last because it beeps: a key without a code or an empty selection
    // ends silently, and only a real attempt to move records that may not change is heard.
    if (!keyCode || !records || records->isEmpty() || !recordsMayMove(schematicPrimitiveProtocol().get()))
        return;
    // Read once, so all records of one key press move by the same kind of step.
    const bool fine = isOn(fineSwitch_.get());
    for (const auto& element : records->elements()) {
        auto* record = as<OVObject>(element.get());
        if (!record)
            continue;
        if (connectors)
            Connector::shiftConnector(*record, keyCode->intValue(), fine);
        else
            BezierPathRecord::shiftBezierPath(*record, keyCode->intValue(), fine);
        // The record was moved without the design view's part, so its placed path is invalidated
        // before the redraw requested below.
        if (designView_)
            designView_->invalidatePlacedBezierPathForPathObject(record);
    }
    // The selection is still the same, but this call activates the anchors again for the shape at
    // its new place and redraws both views.
    selectionChanged();
}

void Demo_ShapesController::zoomChanged(Object* sender)
{
    if (!designView_ || !zoomPopUp_)
        return;
    const size_t index = zoomPopUp_->indexOfSelectedItem();
    // Levels start at 1 while indexes start at 0: the first item gives level 1, the fourth level
    // 4. No selected item also gives 1, and is tested before the cast because NotFound is not a
    // usable index.
    designView_->setZoomLevel(index == NotFound ? 1 : static_cast<int>(index) + 1);
    // Run after the new level is set, so the anchors are activated again under that zoom.
    selectionChanged();
}

void Demo_ShapesController::fineChanged(Object* sender)
{
    if (designView_)
        designView_->setFine(isOn(fineSwitch_.get()));
}

void Demo_ShapesController::gridChanged(Object* sender)
{
    if (designView_)
        designView_->showGrid(isOn(gridSwitch_.get()));
}

void Demo_ShapesController::newBezierPath(Object* sender)
{
    // No record is made here. One that the view creates later arrives through objectTouched(),
    // where showRecord() brings it into its table.
    if (designView_)
        designView_->setAcceptClicksForPathCreation(true);
}
