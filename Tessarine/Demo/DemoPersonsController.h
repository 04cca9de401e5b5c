#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

#include <utility>
#include <vector>

class MapViewController;
class OVDisplayGroup;
class SRRouteRequest;

// The controller of the demo form "Persons", standing in for the business modules' forms: it
// uses the shared map viewer as their controllers do. "Map" shows the selected persons that have
// a longitude and a latitude; "Route" asks the route server for the route through them, in the
// order of the table, on a thread of the request's own, and shows it with them when the answer
// comes (a later Route drops the answer of an earlier one). The controller is the viewer's
// generic client, so persons picked on the map with Shift or Option become the table's selection.
// A selection with too few located persons beeps. "Location" shows each selected person in a map
// window of its own, titled with the name (one window per person, brought forward again);
// "Coordinates" edits the selected person's longitude and latitude in degrees, minutes and
// seconds. Main thread only.
class Demo_PersonsController : public NativeSuperController, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(Demo_PersonsController)
public:
    Demo_PersonsController();
    ~Demo_PersonsController() override;

    // Actions of the form.
    void showMap(Object* sender);
    void showRoute(Object* sender);
    void showLocation(Object* sender);
    void editCoordinates(Object* sender);

    // The map viewer's client.
    void selectObjectsWithObjectIDs(Array* objectIDs) override;
    OVEditingContext* editingContext() override;

    // Outlet: the display group of the persons.
    void setPersons(OVDisplayGroup* group) { persons_ = group; }
    // The map window of the person, nil before its first "Location".
    MapViewController* locationWindowOfPerson(Object* person) const;

private:
    // The selected persons that have both coordinates, in the table's order.
    Ref<Array> locatedSelection() const;
    SRMapViewController& mapViewer();
    void routeAnswered(Ref<SRRouteRequest> request, Ref<Array> persons, bool answered);

    WeakRef<OVDisplayGroup> persons_;
    // The route asked last: only its answer is shown.
    Ref<SRRouteRequest> pendingRoute_;
    std::vector<ObserverToken> routeObservations_;
    std::vector<std::pair<WeakRef<Object>, Ref<MapViewController>>> locationWindows_;
};
