/*
 * Runs a map window around a request core that owns the current map request. Callers put objects,
 * routes or a rectangle into that request and then run it; the core calls back through showMap and
 * mapRequestChanged, which refresh the window, the way table and the selection anchors. The table
 * keeps no rows of its own but reads the request's hint paths by index. Selections on the map
 * arrive as notifications and become a zoom, selected table rows or object IDs for a weakly held
 * client. The form must be loaded before anything is wired, because loading it fills the outlets.
 */
#include "Quarivo/MapViewer/SRMapViewController.h"

#include "Appterra/Desktop/Windows/FBApplication.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRHintPath.h"
#include "Baserik/Maps/SRMapNode.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Facetta/Desktop/GSMarkupBundleLoading.h"
#include "Facetta/Markup/GSMarkupCarrier.h"
#include "Mapestra/MapClient/VIZMapRequest.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Defaults/UserDefaults.h"
#include "Platform/Core/Geometry/GeometryText.h"
#include "Platform/Core/Geometry/RectFunctions.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Lists/TableView.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/SRMapServiceRescue.h"

DEFINE_NOTIFICATION_NAME(SRMapViewSelectedGPSRectNotificationName);

// The strings are the names under which actions and outlet setters are found at run time, so they
// must match those used by the form and by Selector, such as "lineObjectDoubleClicked:" in
// finishLoading. Renaming only the C++ method leaves them working.
DEFINE_CLASS(SRMapViewController, NativeSuperController,
    c.adopts<FBMapViewDropHandlerProtocol>();
    c.adopts<WindowDelegate>();
    c.adopts<TableViewDataSource>();
    c.adopts<TableViewDelegate>();
    c.adopts<OVDisplayGroupDelegate>();
    c.method("serverPopUpClicked:", &SRMapViewController::serverPopUpClicked);
    c.method("run", &SRMapViewController::run);
    c.method("abortMapCreation", &SRMapViewController::abortMapCreation);
    c.method("generatePNG", &SRMapViewController::generatePNG);
    c.method("generatePDF", &SRMapViewController::generatePDF);
    c.method("restartUMN", &SRMapViewController::restartUMN);
    c.method("restartOSM", &SRMapViewController::restartOSM);
    c.method("zoomIn:", &SRMapViewController::zoomIn);
    c.method("zoomOut:", &SRMapViewController::zoomOut);
    c.method("moveUp:", &SRMapViewController::moveUp);
    c.method("moveDown:", &SRMapViewController::moveDown);
    c.method("moveLeft:", &SRMapViewController::moveLeft);
    c.method("moveRight:", &SRMapViewController::moveRight);
    c.method("refresh:", &SRMapViewController::refresh);
    c.method("save:", &SRMapViewController::save);
    c.method("revert:", &SRMapViewController::revert);
    c.method("lineObjectDoubleClicked:", &SRMapViewController::lineObjectDoubleClicked);
    c.keySetter("setMapView:", &SRMapViewController::setMapView);
    c.keySetter("setXClickedField:", &SRMapViewController::setXClickedField);
    c.keySetter("setYClickedField:", &SRMapViewController::setYClickedField);
    c.keySetter("setServerPopUp:", &SRMapViewController::setServerPopUp);
    c.keySetter("setPresentableObjectsTableView:", &SRMapViewController::setPresentableObjectsTableView);
    c.keySetter("setShowMarksSwitch:", &SRMapViewController::setShowMarksSwitch);
    c.method("pasteWay", &SRMapViewController::pasteWay);
    c.method("deleteOSM", &SRMapViewController::deleteOSM);
    c.method("delete:", &SRMapViewController::deleteSelectedWay);
    c.method("clearWayList", &SRMapViewController::clearWayList);
    c.method("highwayKindSelected", &SRMapViewController::highwayKindSelected);
    c.method("showDetails", &SRMapViewController::showDetails);
    c.method("updateMapRect", &SRMapViewController::updateMapRect);
    c.keySetter("setCreateOSMWayButton:", &SRMapViewController::setCreateOSMWayButton);
    c.keySetter("setRecordWaySwitch:", &SRMapViewController::setRecordWaySwitch);
    c.keySetter("setKindSelPopUp:", &SRMapViewController::setKindSelPopUp);
    c.method("fetchTracks", &SRMapViewController::fetchTracks);
    c.method("fetchPoltersInRect", &SRMapViewController::fetchPoltersInRect);
    c.method("openPolter", &SRMapViewController::openPolter);
    c.method("exportGPX", &SRMapViewController::exportGPX);
    c.keySetter("setTrackTableView:", &SRMapViewController::setTrackTableView);
    c.keySetter("setPolterTableView:", &SRMapViewController::setPolterTableView);
    c.keySetter("setFetchTracksFromField:", &SRMapViewController::setFetchTracksFromField);
    c.keySetter("setPurchaserSwitch:", &SRMapViewController::setPurchaserSwitch);
    c.keySetter("setDriverSwitch:", &SRMapViewController::setDriverSwitch););

namespace {

// The largest side of the map view, not of the window; windowWillResizeToSize adds the space
// around the view.
constexpr double mapViewerLargestSide = 1024;
constexpr double mapViewerOwnEngineLargestSide = 99000;
constexpr int32_t mapViewerOwnEngineServerType = 3;

// Answers a reference to the pointer itself, so that sharedController can fill it and the
// destructor can empty it.
SRMapViewController*& mapViewerShared()
{
    static SRMapViewController* shared = nullptr;
    return shared;
}

} // namespace

SRMapViewController& SRMapViewController::sharedController()
{
    SRMapViewController*& shared = mapViewerShared();
    if (!shared) {
        // Kept for the life of the process, as every form's windows may show through it.
        shared = make<SRMapViewController>().leak();
        shared->setTitle("Map Viewer"_s.get());
    }
    return *shared;
}

SRMapViewController* SRMapViewController::existingSharedController() { return mapViewerShared(); }

void SRMapViewController::deregisterGenericMapViewClientOfShared(Object* client)
{
    if (SRMapViewController* shared = mapViewerShared())
        shared->deregisterGenericMapViewClient(client);
}

// The form is loaded from a constructor, where a subclass's part does not exist yet and virtual
// calls stop at this class. A subclass with outlets of its own therefore takes the other
// constructor and calls finishLoading itself.
SRMapViewController::SRMapViewController(const String* smibName) : SRMapViewController(smibName, LoadedBySubclass {}) { finishLoading(); }

SRMapViewController::SRMapViewController(const String* smibName, LoadedBySubclass)
    : core_(*this)
    , smibName_(smibName ? String::withUTF8(smibName->utf8()) : nullptr)
{
}

void SRMapViewController::finishLoading()
{
    // Must come first: the outlets tested below are empty until the form is loaded.
    loadSmib();
    if (Window* window = mainWin_.get()) {
        FBApplication::positionNewWindow(window);
        window->setDelegate(this);
    }
    if (Button* marks = core_.marksSwitch())
        marks->setState(1);
    if (FBMapView* view = mapView_.get()) {
        view->setDropHandler(this);
        view->setImageScaling(ScaleProportionally);
        core_.setMapView(view);
        // These observers are tied to this view, so selections in another viewer's map do not
        // arrive here.
        observe(MapViewSelectedRectNotificationName, view, &SRMapViewController::mapViewSelectedRect);
        observe(MapViewSelectedObjectsNotificationName, view, &SRMapViewController::mapViewSelectedObjects);
        observe(MapViewMouseDownNotificationName, view, &SRMapViewController::mapViewMouseDown);
        observe(MapViewCreatedPathNotificationName, view, &SRMapViewController::mapViewCreatedPath);
    }
    if (TableView* table = presentableObjectsTableView_.get()) {
        table->setDoubleAction(Selector("lineObjectDoubleClicked:"));
        table->setTarget(this);
        table->setDataSource(this);
        table->setDelegate(this);
        table->setHeaderView(nullptr);
        // A small selection on the map may pick several ways.
        table->setAllowsMultipleSelection(true);
    }
    // The controller listens to its own notification, posted by mapViewSelectedRect; with itself
    // as object it ignores other viewers.
    observe(SRMapViewSelectedGPSRectNotificationName, this, &SRMapViewController::mapViewSelectedGPSRect);
    setUpTrackControls();
}

SRMapViewController::~SRMapViewController()
{
    // Without this the shared pointer would dangle, and the next sharedController call would
    // answer a destroyed object. A viewer other than the shared one leaves the pointer alone.
    if (mapViewerShared() == this)
        mapViewerShared() = nullptr;
    core_.shutdown();
}

void SRMapViewController::observe(const Key& name, Object* object, void (SRMapViewController::*handler)(Notification&))
{
    // The closure holds a bare this, so the token is kept in a member that goes with the
    // controller.
    observations_.push_back(NotificationCenter::defaultCenter().observe(&name, object, [this, handler](Notification& note) { (this->*handler)(note); }));
}

void SRMapViewController::loadSmib()
{
    // A name given to the constructor wins. Otherwise the editing form needs both settings:
    // OSM_EDIT on with OSM_PORT 0 still gives "FBMapView".
    Ref<String> name = smibName_;
    if (!name) {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // The settings file turns "YES" into a number, a default set by hand may hold the text.
        const bool editing = defaults.boolForKey(*"OSM_EDIT"_s) && defaults.integerForKey(*"OSM_PORT"_s) > 0;
        name = editing ? "FBMapViewEdit"_s : "FBMapView"_s;
    }
    // The carrier is held strongly, while the window and outlets are weak references. The map view
    // is set through its setter during this call, so it can be checked only afterwards.
    markupCarrier_ = loadSmibNamed(*name, this);
    mainWin_ = markupCarrier_ ? as<Window>(markupCarrier_->rootWindow()) : nullptr;
    if (!mainWin_ || !mapView_)
        SRLog("The form %@ could not be loaded: the map viewer shows no map", name.get());
}

void SRMapViewController::showMainWin()
{
    Window* window = mainWin_.get();
    if (!window)
        return;
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(mapView_.get());
    // Each showing brings the server choice back in line with the kind SRMapRequest currently
    // names.
    selectMapServer(SRMapRequest::mapserver());
}

void SRMapViewController::setTitle(const String* title)
{
    // The window that holds the map view comes first; the form's own window is used only when
    // there is no map view.
    if (Window* window = mapView_ ? mapView_->window() : mainWin_.get(); window && title)
        window->setTitle(*title);
}

void SRMapViewController::setGenericMapViewClient(Object* client)
{
    if (client && !dynamic_cast<SRMapViewGenericClientProtocol*>(client)) {
        SRLog("%@ is no client of the map viewer", client->description().get());
        // An unsuitable object also removes the client set before, so selections do not go on
        // reaching the former one.
        client = nullptr;
    }
    genericMapViewClient_ = client;
}

void SRMapViewController::deregisterGenericMapViewClient(Object* client)
{
    // Only the current client can remove itself. If form A registered, then form B, a late call
    // from A leaves B in place.
    if (client && genericMapViewClient_.get() == client)
        genericMapViewClient_ = nullptr;
}

OVEditingContext* SRMapViewController::editingContext() const
{
    // The weak reference gives null once the client is gone, so the answer is nil then as well as
    // before one is set.
    auto* client = dynamic_cast<SRMapViewGenericClientProtocol*>(genericMapViewClient_.get());
    return client ? client->editingContext() : nullptr;
}

void SRMapViewController::displayMapForPresentableObjects(const Array* objects)
{
    // A fresh request drops the objects and paths shown so far;
    // displayMapAfterAddingPresentableObjects keeps them.
    core_.setMapRequest(SRMapRequest::createMapRequest().get());
    displayMapAfterAddingPresentableObjects(objects);
}

void SRMapViewController::displayMapAfterAddingPresentableObjects(const Array* objects, bool drawMark)
{
    SRMapRequest& request = core_.ensureMapRequest();
    request.invalidateVisibleRect();
    request.addPresentableObjects(objects, drawMark, nullptr);
    // The legends are handed over on each call because the request may just have been made and not
    // know them.
    request.setLegendDics(core_.legendDics());
    mapRequestChanged();
    run();
}

void SRMapViewController::displayMapForRouteResponse(SRRouteResponse* response, const Array* objects)
{
    SRMapRequest& request = core_.ensureMapRequest();
    // Both arguments may be null. What is given joins the existing request, and the map runs in
    // either case.
    if (response)
        request.addRouteResponse(response);
    if (objects && objects->count() > 0)
        request.addPresentableObjects(objects);
    mapRequestChanged();
    run();
}

void SRMapViewController::displayMapWithVisibleRect(const Rect& rect)
{
    mapRequestForRect(rect);
    run();
}

// Sets the rectangle without running, so a caller can change the request further and must then run
// it. The request stays with the core; the pointer is only lent.
SRMapRequest* SRMapViewController::mapRequestForRect(const Rect& rect)
{
    SRMapRequest& request = core_.ensureMapRequest();
    request.setVisibleRect(rect);
    return &request;
}

void SRMapViewController::displayMapForMapRequest(SRMapRequest* request)
{
    core_.setMapRequest(request);
    run();
}

// Puts an empty request in place but does not run it.
void SRMapViewController::reset() { core_.setMapRequest(SRMapRequest::createMapRequest().get()); }

void SRMapViewController::selectMapServer(int32_t kind) { core_.selectMapServer(kind, serverPopUp_.get()); }

void SRMapViewController::serverPopUpClicked(Object*) { core_.serverPopUpClicked(serverPopUp_.get()); }

void SRMapViewController::restartUMN() { restartMapServiceOfHostKey("Durozuzo_IPADDRESS", "killUMNService"); }

void SRMapViewController::restartOSM() { restartMapServiceOfHostKey("OSM_SERVER", "killOSMService"); }

void SRMapViewController::refresh(Object*)
{
    if (core_.mapRequest())
        run();
}

void SRMapViewController::save(Object*) { SRLog("save: the map viewer keeps nothing to save"); }

void SRMapViewController::revert(Object*) { SRLog("revert: the map viewer keeps nothing to revert"); }

Size SRMapViewController::windowWillResizeToSize(Window* window, Size proposed)
{
    FBMapView* view = mapView_.get();
    if (!window || !view)
        return proposed;
    // The limit applies to the view, so the window may be larger by what surrounds it. With a 1300
    // by 900 frame around a 1000 by 700 view, the window may reach 1324 by 1224; a proposed 1500
    // by 800 becomes 1324 by 800.
    const double limit = SRMapRequest::serverType() == mapViewerOwnEngineServerType ? mapViewerOwnEngineLargestSide : mapViewerLargestSide;
    const Size frame = window->frame().size;
    const Size viewSize = view->frame().size;
    return makeSize(std::min(limit + frame.width - viewSize.width, proposed.width), std::min(limit + frame.height - viewSize.height, proposed.height));
}

void SRMapViewController::windowDidResize(Notification*) { core_.windowDidResize(); }

void SRMapViewController::shutdown()
{
    core_.shutdown();
    shutdownTracks();
    if (Window* window = mainWin_.get()) {
        // The delegate is taken away before closing, so that closing does not call back into a
        // controller being shut down.
        window->setDelegate(nullptr);
        window->close();
    }
    if (FBMapView* view = mapView_.get())
        view->setDropHandler(nullptr);
    if (TableView* table = presentableObjectsTableView_.get()) {
        // The table's links back to this controller are cut before the carrier is let go, and the
        // base class is shut down last.
        table->setTarget(nullptr);
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    markupCarrier_ = nullptr;
    NativeSuperController::shutdown();
}

long SRMapViewController::numberOfRowsInTableView(TableView*)
{
    // Row n is hint path n of the current request. After the request or its paths change, the
    // table must be reloaded, which mapRequestChanged does.
    SRMapRequest* request = core_.mapRequest();
    return request ? static_cast<long>(request->hintPaths()->count()) : 0;
}

Object* SRMapViewController::tableViewObjectValueForTableColumnRow(TableView*, TableColumn*, long row)
{
    SRMapRequest* request = core_.mapRequest();
    // The table may still ask for a row of an earlier, longer list; such a row is left blank
    // instead of reading past the end.
    if (!request || row < 0 || static_cast<size_t>(row) >= request->hintPaths()->count())
        return nullptr;
    auto* path = as<SRHintPath>(request->hintPaths()->objectAtIndex(static_cast<size_t>(row)));
    return path ? path->name().get() : nullptr;
}

void SRMapViewController::tableViewSelectionDidChange(Notification*) { updateSelectionAnchors(); }

void SRMapViewController::lineObjectDoubleClicked(Object*)
{
    // The anchors are brought up to date first, so the map marks the way whose details open.
    updateSelectionAnchors();
    showDetails();
}

SRHintPath* SRMapViewController::selectedHintPath() const
{
    TableView* table = presentableObjectsTableView_.get();
    SRMapRequest* request = core_.mapRequest();
    if (!table || !request)
        return nullptr;
    const long row = table->selectedRow();
    // Covers both no selection (a negative row) and a selected row left over from a longer list.
    if (row < 0 || static_cast<size_t>(row) >= request->hintPaths()->count())
        return nullptr;
    return as<SRHintPath>(request->hintPaths()->objectAtIndex(static_cast<size_t>(row)));
}

void SRMapViewController::updateSelectionAnchors()
{
    FBMapView* view = mapView_.get();
    if (!view)
        return;
    // The list starts empty and is handed over even when no way is selected, which clears the
    // earlier anchors.
    Array::Elements anchors;
    if (SRHintPath* path = selectedHintPath(); path && path->nodes())
        for (const Ref<Object>& each : *path->nodes())
            if (auto* node = as<SRMapNode>(each.get()))
                anchors.push_back(textFromPoint(core_.mapRequest()->pixelFromGPS(node->point())));
    view->setSelectionAnchors(Array::withElements(std::move(anchors)).get());
    view->setNeedsDisplay(true);
}

Ref<Array> SRMapViewController::pboardTypes() { return SRMapViewRequestCore::dropPboardTypes(); }

Ref<Array> SRMapViewController::concludeDragOperation(DraggingInfo* info, FBMapView*)
{
    Ref<Array> objects = SRMapViewRequestCore::presentableObjectsOfDrop(info);
    // Dropped objects join those already shown. A drop without usable objects answers nil and
    // leaves the map alone.
    if (objects)
        displayMapAfterAddingPresentableObjects(objects.get());
    return objects;
}

void SRMapViewController::showMap()
{
    showMainWin();
    // Comes after the window is shown, because the new map may place the selected way's nodes at
    // other pixels.
    updateSelectionAnchors();
}

void SRMapViewController::mapRequestChanged()
{
    if (TableView* table = presentableObjectsTableView_.get())
        table->reloadData();
}

void SRMapViewController::mapViewSelectedRect(Notification& notification)
{
    // The core answers a rectangle only when the selection is left for picking ways. It is posted
    // rather than used directly, so other observers can react to it too; this controller picks it
    // up in mapViewSelectedGPSRect.
    if (std::optional<Rect> selected = core_.zoomToSelection(notification))
        NotificationCenter::defaultCenter().postNotificationName(SRMapViewSelectedGPSRectNotificationName, this,
            Dictionary::withEntries({{"selectedGPSRect"_s, Value::valueWithRect(*selected)}}).get());
}

void SRMapViewController::mapViewSelectedGPSRect(Notification& notification)
{
    auto* value = notification.userInfo() ? as<Value>(notification.userInfo()->objectForKey("selectedGPSRect")) : nullptr;
    // Ways are picked only on a VIZMapRequest; with another request kind the selection has no
    // effect here.
    auto* request = as<VIZMapRequest>(core_.mapRequest());
    if (!value || !request)
        return;
    const Rect rect = value->rectValue();
    // An empty or negative rectangle would hold no node, so the table keeps its state.
    if (rect.size.width <= 0 || rect.size.height <= 0)
        return;
    TableView* table = presentableObjectsTableView_.get();
    // Paths may have come with the request since the table last asked.
    if (table)
        table->reloadData();
    // Counts the ways found, which also decides how a row is selected: the first hit replaces the
    // selection, later ones extend it. With hits in rows 2 and 5, row 2 is selected alone and row
    // 5 is added.
    size_t found = 0;
    const Array& paths = *request->hintPaths();
    for (size_t row = 0; row < paths.count(); ++row) {
        auto* path = as<SRHintPath>(paths.objectAtIndex(row));
        if (!path || !path->nodes())
            continue;
        for (const Ref<Object>& each : *path->nodes()) {
            auto* node = as<SRMapNode>(each.get());
            // Node and rectangle are both in earth coordinates, so no pixel conversion is needed.
            // Only nodes count: a way that crosses the rectangle between two nodes is not found.
            if (node && pointInRect(node->point(), rect)) {
                if (table)
                    table->selectRowIndexes({static_cast<long>(row)}, found > 0);
                ++found;
                // One node inside is enough; going on would count the same way again.
                break;
            }
        }
    }
    if (FBMapView* view = mapView_.get())
        view->setNeedsDisplay(true);
}

void SRMapViewController::mapViewSelectedObjects(Notification& notification)
{
    auto* client = dynamic_cast<SRMapViewGenericClientProtocol*>(genericMapViewClient_.get());
    // The core is asked for object IDs only when a client is there to take them, and a nil list is
    // not passed on.
    if (Ref<Array> objectIDs = client ? core_.objectIDsOfSelection(notification) : nullptr)
        client->selectObjectsWithObjectIDs(objectIDs.get());
}

void SRMapViewController::mapViewMouseDown(Notification& notification)
{
    // The form may lack either field, so both pointers can be null.
    core_.showPressedPosition(notification, xClickedField_.get(), yClickedField_.get());
}
