/*
 * Connects a map view and its window to a request core. Notifications sent for the window and the
 * user's actions change the core's map request, and a run then shows the result. What the user
 * does in the view comes back as notifications, which are passed on as a zoom, a selection or a
 * pressed position. awakeFromSleep does the wiring and needs the map view to be set by then. An
 * accessory panel can be put into the box beside the map, and it then decides what happens with
 * objects sent for display.
 */
#include "Quarivo/MapViewer/StandardMapViewController.h"

#include "Appterra/Desktop/Interface/SRMapRequestPaths.h"
#include "Baserik/Logging/SRLog.h"
#include "Baserik/Maps/SRMapRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Facetta/LayoutViews/GSViewSizing.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Core/Values/Value.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/ImageView.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/MapViewAccessoryController.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "Quarivo/MapViewer/SRMapServiceRescue.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

// The first name is a request this controller listens for; the second is what it posts once its
// map request has a new visible rectangle.
DEFINE_NOTIFICATION_NAME(MapViewControllerVisibleRectChangedNotificationName);
DEFINE_NOTIFICATION_NAME(StandardMapVisibleRectSetNotificationName);

DEFINE_CLASS(StandardMapViewController, Object,
    c.adopts<GSMarkupMadeObject>();
    c.adopts<FBMapViewDropHandlerProtocol>();
    c.method("serverPopUpClicked:", &StandardMapViewController::serverPopUpClicked);
    c.method("run", &StandardMapViewController::run);
    c.method("abortMapCreation", &StandardMapViewController::abortMapCreation);
    c.method("generatePNG", &StandardMapViewController::generatePNG);
    c.method("generatePDF", &StandardMapViewController::generatePDF);
    c.method("zoomIn", &StandardMapViewController::zoomIn);
    c.method("zoomOut", &StandardMapViewController::zoomOut);
    c.method("moveUp", &StandardMapViewController::moveUp);
    c.method("moveDown", &StandardMapViewController::moveDown);
    c.method("moveLeft", &StandardMapViewController::moveLeft);
    c.method("moveRight", &StandardMapViewController::moveRight);
    c.method("refresh", &StandardMapViewController::refresh);
    c.method("restartUMN", &StandardMapViewController::restartUMN);
    c.method("reset", &StandardMapViewController::reset);
    c.keySetter("setMapView:", &StandardMapViewController::setMapView);
    c.keySetter("setServerPopUp:", &StandardMapViewController::setServerPopUp);
    c.keySetter("setShowMarksSwitch:", &StandardMapViewController::setShowMarksSwitch);
    c.keySetter("setXClickedField:", &StandardMapViewController::setXClickedField);
    c.keySetter("setYClickedField:", &StandardMapViewController::setYClickedField);
    c.keySetter("setAccessoryBox:", &StandardMapViewController::setAccessoryBox););

StandardMapViewController::StandardMapViewController() : core_(*this) { core_.setLeanRuns(true); }

StandardMapViewController::~StandardMapViewController()
{
    core_.shutdown();
    // The handlers hold a bare pointer to this object, so their tokens are let go while its
    // members still exist.
    observations_.clear();
}

void StandardMapViewController::observe(const Key& name, Object* object, void (StandardMapViewController::*handler)(Notification&))
{
    // The token is kept in the list because it stands for the registration. awakeFromSleep and the
    // destructor end the observations by clearing that list.
    observations_.push_back(NotificationCenter::defaultCenter().observe(&name, object, [this, handler](Notification& note) { (this->*handler)(note); }));
}

void StandardMapViewController::awakeFromSleep()
{
    FBMapView* view = mapView_.get();
    // The window is taken from the map view, so without a view there is no window either, and
    // neither group of observations below is made.
    mainWin_ = view ? view->window() : nullptr;
    if (Button* marks = core_.marksSwitch())
        marks->setState(1);
    if (view) {
        // Makes drops on the view arrive at concludeDragOperation; shutdown takes this back.
        view->setDropHandler(this);
        view->setImageScaling(ScaleProportionally);
        core_.setMapView(view);
    }
    selectMapServer(SRMapRequest::mapserver());
    // Emptied before registering, so that waking a second time does not leave two handlers for one
    // notification.
    observations_.clear();
    // Notifications of other windows' controllers are not ours: without a window none is heard.
    if (Window* window = mainWin_.get()) {
        observe(MapViewControllerDisplayObjectsNotificationName, window, &StandardMapViewController::mapViewDisplayObjects);
        observe(MapViewControllerSaveChangesNotificationName, window, &StandardMapViewController::saveChanges);
        observe(MapViewControllerConfigureAccessoryClassNotificationName, window, &StandardMapViewController::configureAccessoryClass);
        observe(MapViewControllerResetNotificationName, window, &StandardMapViewController::resetMap);
        observe(MapViewControllerVisibleRectChangedNotificationName, window, &StandardMapViewController::visibleRectChanged);
        // Written out because the core takes the resize directly, while the helper accepts just
        // member functions of this class that take the notification.
        observations_.push_back(NotificationCenter::defaultCenter().observe(&WindowDidResizeNotification, window, [this](Notification&) { core_.windowDidResize(); }));
    }
    if (view) {
        observe(MapViewSelectedRectNotificationName, view, &StandardMapViewController::mapViewSelectedRect);
        observe(MapViewSelectedObjectsNotificationName, view, &StandardMapViewController::mapViewSelectedObjects);
        observe(MapViewMouseDownNotificationName, view, &StandardMapViewController::mapViewMouseDown);
    }
}

void StandardMapViewController::shutdown()
{
    // The handler is withdrawn only when it is still this object, so one set by somebody else in
    // the meantime stays in place.
    if (FBMapView* view = mapView_.get(); view && view->dropHandler() == this)
        view->setDropHandler(nullptr);
}

// Makes a request when there is none. Methods that merely react to a map already present ask
// core_.mapRequest() instead and have to allow for null.
SRMapRequest* StandardMapViewController::mapRequest() { return &core_.ensureMapRequest(); }

// Replaces the shown objects: the old ones are removed, then the adding method puts in the new
// ones and runs the map. Hint paths are not removed here.
void StandardMapViewController::displayMapForPresentableObjects(const Array* objects)
{
    SRMapRequest& request = core_.ensureMapRequest();
    request.invalidateVisibleRect();
    request.removeAllPresentableObjects();
    displayMapAfterAddingPresentableObjects(objects);
}

void StandardMapViewController::displayMapAfterAddingPresentableObjects(const Array* objects, bool drawMark)
{
    SRMapRequest& request = core_.ensureMapRequest();
    request.invalidateVisibleRect();
    request.addPresentableObjects(objects, drawMark, nullptr);
    // The legend entries kept in the core since the last display notification reach the request
    // here, before the run that draws them.
    request.setLegendDics(core_.legendDics());
    run();
}

Ref<Array> StandardMapViewController::presentableObjects() { return core_.ensureMapRequest().presentableObjects(); }

void StandardMapViewController::setDisplayedPresentableObjects(Array* objects) { core_.ensureMapRequest().setDisplayedPresentableObjects(objects); }

void StandardMapViewController::setDrawLegend(bool drawLegend) { core_.ensureMapRequest().setDrawLegend(drawLegend); }

Point StandardMapViewController::gpsFromPixel(Point pixel) { return core_.ensureMapRequest().gpsFromPixel(pixel); }

// Puts a fresh request in place of the old one, so the objects and paths the old one held are no
// longer shown with the next run. It does not start a run itself.
void StandardMapViewController::clear() { core_.setMapRequest(SRMapRequest::createMapRequest().get()); }

void StandardMapViewController::removeAllHintPaths() { core_.ensureMapRequest().removeAllHintPaths(); }

// The leading colons pick the free function of the same name. Without them the call would look up
// this method itself and not compile with two arguments.
void StandardMapViewController::addArrivalPathForNodeArray(const Array* nodes) { ::addArrivalPathForNodeArray(core_.ensureMapRequest(), nodes); }

void StandardMapViewController::addDeparturePathForNodeArray(const Array* nodes) { ::addDeparturePathForNodeArray(core_.ensureMapRequest(), nodes); }

void StandardMapViewController::addAdditionalLocations(const Array* objects)
{
    // Adds the objects with their marks but starts no run, so the caller has to run the map to
    // show them. Null and empty lists are ignored.
    if (objects && objects->count() > 0)
        core_.ensureMapRequest().addPresentableObjects(objects, true, nullptr);
}

void StandardMapViewController::addRouteResponses(const Array* responses)
{
    if (!responses)
        return;
    SRMapRequest& request = core_.ensureMapRequest();
    // Entries that are not route responses are skipped. As with the additional locations, the
    // caller has to start the run.
    for (const Ref<Object>& each : *responses)
        if (auto* response = as<SRRouteResponse>(each.get()))
            request.addRouteResponse(response);
}

OVEditingContext* StandardMapViewController::editingContext()
{
    SRMapRequest* request = core_.mapRequest();
    if (!request)
        return nullptr;
    // The first database object among the shown ones decides the context; later objects are not
    // looked at, even if theirs differs. Null when there is no request or no such object.
    for (const Ref<Object>& each : *request->presentableObjects())
        if (auto* record = as<OVObject>(each.get()))
            return record->editingContext();
    return nullptr;
}

void StandardMapViewController::refresh()
{
    // Asks for the existing request rather than making one, so a refresh before any map was
    // requested does nothing.
    if (core_.mapRequest())
        run();
}

void StandardMapViewController::restartUMN() { restartMapServiceOfHostKey("Durozuzo_IPADDRESS", "killUMNService"); }

void StandardMapViewController::releaseAccessory() { accessoryController_ = nullptr; }

void StandardMapViewController::reset()
{
    // The plain content goes back into the box before the accessory is let go, so its panel is out
    // of the box by then. The empty request comes last, and no run is started.
    setAccessoryContentView(nullptr);
    releaseAccessory();
    clear();
}

void StandardMapViewController::setAccessoryContentView(View* view)
{
    Box* box = accessoryBox_.get();
    if (!box)
        return;
    // The box's own content is remembered at the first call, before any panel has replaced it.
    // Reading it again later would save an accessory's panel as the plain content.
    if (!plainContentView_)
        plainContentView_ = box->contentView();
    // Null brings the plain content back, which is how reset removes a panel.
    box->setContentView(view ? view : plainContentView_.get());
    // The box's minimum size belongs to the old content, so it is invalidated before the window
    // lays itself out again below.
    if (auto* sized = dynamic_cast<GSSizedView*>(box))
        sized->invalidateMinimumSizeForContent();
    if (auto* window = as<GSWindow>(box->window())) {
        window->relayout();
        window->relayoutPostA();
    }
}

void StandardMapViewController::updateSelectionAnchors()
{
    // No hint path list here: no path is selected.
    if (FBMapView* view = mapView_.get()) {
        view->setSelectionAnchors(Array::array().get());
        view->setNeedsDisplay(true);
    }
}

Ref<Array> StandardMapViewController::concludeDragOperation(DraggingInfo* info, FBMapView*)
{
    Ref<Array> objects = SRMapViewRequestCore::presentableObjectsOfDrop(info);
    // Dropped objects are added to those already on the map. The result is null when the drop held
    // none, and then nothing is displayed.
    if (objects)
        displayMapAfterAddingPresentableObjects(objects.get());
    return objects;
}

void StandardMapViewController::showMap()
{
    if (Window* window = mainWin_.get())
        window->orderFront(nullptr);
    updateSelectionAnchors();
}

void StandardMapViewController::mapRequestChanged()
{
    SRMapRequest* request = core_.mapRequest();
    // The observation is bound to one request object, so it has to be renewed whenever the request
    // is replaced. Assigning the new token gives up the one for the old request; without a request
    // an empty token is left.
    requestVisibleRect_ = request ? NotificationCenter::defaultCenter().observe(&SRMapRequestVisibleRectSetNotificationName, request,
                                        [this](Notification& note) { mapRequestVisibleRectSet(note); })
                                  : ObserverToken();
}

void StandardMapViewController::mapViewDisplayObjects(Notification& notification)
{
    const Dictionary* userInfo = notification.userInfo().get();
    auto* objects = userInfo ? as<Array>(userInfo->objectForKey("objects")) : nullptr;
    // Stored before anything is displayed, because the display methods take the legend from the
    // core. A notification without legend entries clears the earlier ones.
    core_.setLegendDics(userInfo ? as<Array>(userInfo->objectForKey("legendDics")) : nullptr);
    // With an accessory present, the objects are handed to it and nothing is displayed here. The
    // local Ref keeps it alive through the call, even if a reset meanwhile clears the member.
    if (Ref<MapViewAccessoryController> accessory = accessoryController_) {
        accessory->mapViewControllerIsGoingToDisplayMapForPresentableObjects(objects);
        return;
    }
    // Without objects the current request is run again as it is, and the objects already shown
    // stay.
    if (objects && objects->count() > 0)
        displayMapForPresentableObjects(objects);
    else
        run();
}

void StandardMapViewController::saveChanges(Notification&)
{
    // Saves the context of the first database object on the map, and does nothing when there is
    // none.
    if (OVEditingContext* context = editingContext())
        context->saveChanges();
}

void StandardMapViewController::configureAccessoryClass(Notification& notification)
{
    const Dictionary* userInfo = notification.userInfo().get();
    auto* name = userInfo ? as<String>(userInfo->objectForKey("className")) : nullptr;
    const Class* cls = name ? Class::named(name->utf8()) : nullptr;
    // Only a panel class is made: any other class is as unknown as a name that names none.
    if (!cls || !cls->isSubclassOf(MapViewAccessoryController::staticClass()))
        return;
    Ref<MapViewAccessoryController> accessory = as<MapViewAccessoryController>(cls->createInstance());
    if (!accessory)
        return;
    // Reached only once the new accessory exists, so an unknown name or a class of the wrong kind
    // leaves the present panel and its controller as they were.
    releaseAccessory();
    accessoryController_ = accessory;
    accessory->initWithMapViewController(this);
    Ref<View> panel;
    if (Window* window = accessory->mainWin()) {
        // The panel comes with a window of its own, from which its content is taken. The Ref holds
        // the view while the window gives it up, until the box receives it.
        panel = window->contentView();
        window->setContentView(nullptr);
    }
    setAccessoryContentView(panel.get());
    // Woken after the panel is in the box, and given its user info last, so the accessory is
    // already set up when the info arrives. The info is null when the notification has none.
    accessory->awakeFromSleep();
    accessory->setUserInfo(as<Dictionary>(userInfo->objectForKey("userInfo")));
}

void StandardMapViewController::resetMap(Notification&) { reset(); }

void StandardMapViewController::visibleRectChanged(Notification& notification)
{
    auto* rect = notification.userInfo() ? as<Value>(notification.userInfo()->objectForKey("gpsRect")) : nullptr;
    SRMapRequest* request = core_.mapRequest();
    // A rectangle sent before there is a request is dropped, not kept for later.
    if (!rect || !request)
        return;
    request->setVisibleRect(rect->rectValue());
    run();
}

void StandardMapViewController::mapRequestVisibleRectSet(Notification& notification)
{
    Object* rect = notification.userInfo() ? notification.userInfo()->objectForKey("visibleRect") : nullptr;
    if (!rect)
        return;
    // Passes the request's news on with the window as sender, so listeners can observe the window
    // and need not follow the request as it is replaced.
    NotificationCenter::defaultCenter().postNotificationName(StandardMapVisibleRectSetNotificationName, mainWin_.get(),
        Dictionary::withEntries({{"visibleRect"_s, Ref<Object>(rect)}}).get());
}

void StandardMapViewController::mapViewSelectedRect(Notification& notification)
{
    // Posted only when the selection led to a zoom. The sender is this controller, not the window
    // as for the visible rectangle.
    if (std::optional<Rect> selected = core_.zoomToSelection(notification))
        NotificationCenter::defaultCenter().postNotificationName(SRMapViewSelectedGPSRectNotificationName, this,
            Dictionary::withEntries({{"selectedGPSRect"_s, Value::valueWithRect(*selected)}}).get());
}

void StandardMapViewController::mapViewSelectedObjects(Notification& notification)
{
    Window* window = mainWin_.get();
    auto* owner = window ? as<MapViewController>(window->delegate()) : nullptr;
    auto* client = owner ? dynamic_cast<SRMapViewGenericClientProtocol*>(owner->genericMapViewClient()) : nullptr;
    // The selection reaches a client only if the window's delegate is a MapViewController whose
    // client supports the protocol. The client is checked first, so without one the object IDs are
    // not even collected.
    if (Ref<Array> objectIDs = client ? core_.objectIDsOfSelection(notification) : nullptr)
        client->selectObjectsWithObjectIDs(objectIDs.get());
}

void StandardMapViewController::mapViewMouseDown(Notification& notification)
{
    // The core receives both text fields as they are, and a field that is not connected is passed
    // as null.
    core_.showPressedPosition(notification, xClickedField_.get(), yClickedField_.get());
}
