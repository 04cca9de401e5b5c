/*
 * Turns the selected rows of a persons table into maps, a route, single-person windows and a
 * coordinate editor. Map and route share one path: locatedSelection() narrows the selection, and
 * mapViewer() hands out the shared viewer with this controller set as its client. A route has two
 * halves, as showRoute() sends the request and routeAnswered() runs later from a notification;
 * pendingRoute_ ties the two together. Picks on the map come back through
 * selectObjectsWithObjectIDs().
 */
#include "Tessarine/Demo/DemoPersonsController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Baserik/Maps/SRMapPresentableObject.h"
#include "Baserik/Routing/SRRouteRequest.h"
#include "Baserik/Routing/SRRouteResponse.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Notifications/Notification.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/MapViewer/GMSCoordinatesEditController.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "Tessarine/Controller/ControllerMessages.h"

#include <algorithm>

DEFINE_CLASS(Demo_PersonsController, NativeSuperController,
    c.adopts<SRMapViewGenericClientProtocol>();
    c.method("showMap:", &Demo_PersonsController::showMap);
    c.method("showRoute:", &Demo_PersonsController::showRoute);
    c.method("showLocation:", &Demo_PersonsController::showLocation);
    c.method("editCoordinates:", &Demo_PersonsController::editCoordinates);
    c.keySetter("setPersons:", &Demo_PersonsController::setPersons););

namespace {

// "No route: the route server did not answer."
constexpr int routeServerSilentMessage = 50;

// Tests that both values are numbers, not what they are: a person at x 0 and y 0 counts as
// located, one with a missing y does not.
bool personIsLocated(OVObject& person) { return as<Number>(person.x().get()) && as<Number>(person.y().get()); }

} // namespace

Demo_PersonsController::Demo_PersonsController() = default;

Demo_PersonsController::~Demo_PersonsController()
{
    // The viewer is shared and can outlive this controller, so the tie made in mapViewer() is cut
    // here.
    SRMapViewController::deregisterGenericMapViewClientOfShared(this);
    for (auto& [person, window] : locationWindows_)
        window->shutdown();
}

Ref<Array> Demo_PersonsController::locatedSelection() const
{
    OVDisplayGroup* persons = persons_.get();
    if (!persons)
        return Array::array();
    std::vector<long> rows;
    const Ref<Array> selection = persons->selectionIndexes();
    for (const Ref<Object>& index : *selection)
        rows.push_back(as<Number>(index.get())->longLongValue());
    // Sorting the indexes gives the table's order, which showRoute() uses as the order of the
    // stops. Indexes 4, 1, 3 become 1, 3, 4; if the person in row 3 has no y, the result holds
    // rows 1 and 4.
    std::sort(rows.begin(), rows.end());
    Array::Elements located;
    const Array& displayed = persons->displayedObjects();
    // A row outside the displayed objects, or one that holds no OVObject, gives null and is passed
    // over, so the result can be shorter than the selection or empty.
    for (long row : rows)
        if (auto* person = row >= 0 && static_cast<size_t>(row) < displayed.count() ? as<OVObject>(displayed.objectAtIndex(row)) : nullptr;
            person && personIsLocated(*person))
            located.push_back(Ref<Object>(person));
    return Array::withElements(std::move(located));
}

SRMapViewController& Demo_PersonsController::mapViewer()
{
    SRMapViewController& viewer = SRMapViewController::sharedController();
    // Set at each use, because another controller may have made itself the client of the shared
    // viewer since the last call.
    viewer.setGenericMapViewClient(this);
    return viewer;
}

void Demo_PersonsController::showMap(Object*)
{
    Ref<Array> located = locatedSelection();
    if (located->count() == 0) {
        Application::beep();
        return;
    }
    mapViewer().displayMapForPresentableObjects(located.get());
}

void Demo_PersonsController::showRoute(Object*)
{
    Ref<Array> located = locatedSelection();
    // A route needs two located persons: three selected with one lacking coordinates still pass,
    // two with one lacking do not. A null request ends in the same beep.
    Ref<SRRouteRequest> request = located->count() >= 2 ? SRRouteRequest::create() : nullptr;
    if (!request) {
        Application::beep();
        return;
    }
    for (const Ref<Object>& person : *located)
        request->addNodeForPoint(SRMapPresentableObject::pointFromMapPresentableObject(*as<OVObject>(person.get())));
    // The old observers go, the new request becomes the pending one and its observers are in place
    // before sendRequest(), so an early answer finds everything ready.
    routeObservations_.clear();
    pendingRoute_ = request;
    for (const auto& [name, answered] : {std::pair {&SRRouteRequestResponseAvailableNotificationName, true},
             std::pair {&SRRouteRequestServerDidDisconnectNotificationName, false}})
        routeObservations_.push_back(NotificationCenter::defaultCenter().observe(name, request.get(),
            [this, request, located, answered = answered](Notification&) { routeAnswered(request, located, answered); }));
    request->sendRequest();
}

// Request and persons are taken by value on purpose: clearing the observations below may release
// the blocks that held them, and both are still needed afterwards.
void Demo_PersonsController::routeAnswered(Ref<SRRouteRequest> request, Ref<Array> persons, bool answered)
{
    // Drops the answer to a replaced request, and also a second notification for the same one,
    // since pendingRoute_ is null once the first was handled.
    if (request != pendingRoute_)
        return;
    pendingRoute_ = nullptr;
    routeObservations_.clear();
    SRRouteResponse* response = answered ? request->routeResponse().get() : nullptr;
    if (!response) {
        SRErrorManager::inputMessage(*applicationMessage(routeServerSilentMessage));
        return;
    }
    // Here the server did answer but found no route, so the response supplies the message instead
    // of the fixed one above.
    if (!response->requestSucceeded()) {
        SRErrorManager::inputMessage(*response->errorMessage());
        return;
    }
    SRMapViewController& viewer = mapViewer();
    viewer.reset();
    viewer.displayMapForRouteResponse(response, persons.get());
}

void Demo_PersonsController::selectObjectsWithObjectIDs(Array* objectIDs)
{
    OVDisplayGroup* persons = persons_.get();
    if (!persons || !objectIDs)
        return;
    // Walking the displayed objects keeps the table's order and ignores identifiers of persons not
    // shown. If none match, the empty list replaces the selection.
    Array::Elements picked;
    for (const Ref<Object>& each : persons->displayedObjects()) {
        auto* person = as<OVObject>(each.get());
        OVObjectID* identity = person ? person->objectID() : nullptr;
        if (identity && objectIDs->containsObject(identity))
            picked.push_back(each);
    }
    persons->selectObjects(*Array::withElements(std::move(picked)));
}

OVEditingContext* Demo_PersonsController::editingContext()
{
    OVDisplayGroup* persons = persons_.get();
    return persons && persons->dataSource() ? persons->dataSource()->editingContext() : nullptr;
}

MapViewController* Demo_PersonsController::locationWindowOfPerson(Object* person) const
{
    // Compares by identity. The person must not be null, since an entry whose person is gone also
    // yields null.
    for (const auto& [shown, window] : locationWindows_)
        if (shown.get() == person)
            return window.get();
    return nullptr;
}

void Demo_PersonsController::showLocation(Object*)
{
    OVDisplayGroup* persons = persons_.get();
    Ref<Array> selection = persons ? persons->selectedObjects() : nullptr;
    if (!selection || selection->count() == 0) {
        Application::beep();
        return;
    }
    // Unlike map and route, this does not filter by coordinates; each selected person gets a
    // window.
    for (const Ref<Object>& each : *selection) {
        auto* person = as<OVObject>(each.get());
        if (!person)
            continue;
        Ref<MapViewController> window(locationWindowOfPerson(person));
        if (!window) {
            window = make<MapViewController>();
            window->setTitle(person->stringRepresentation().get());
            // The list owns the window and refers weakly to the person, so an open window does not
            // keep the person alive through this entry.
            locationWindows_.emplace_back(WeakRef<Object>(person), window);
        }
        window->displayMapForPresentableObjects(Array::withObjects({each}).get());
    }
}

void Demo_PersonsController::editCoordinates(Object*)
{
    OVDisplayGroup* persons = persons_.get();
    auto* person = persons ? as<OVObject>(persons->selectedObject()) : nullptr;
    if (!person) {
        Application::beep();
        return;
    }
    Ref<GMSCoordinatesEditController> editor = GMSCoordinatesEditController::sharedController();
    // The same two keys that personIsLocated() reads, so a person completed here can then be used
    // for map and route.
    editor->setObject(person, *"x"_s, *"y"_s);
    editor->run();
}
