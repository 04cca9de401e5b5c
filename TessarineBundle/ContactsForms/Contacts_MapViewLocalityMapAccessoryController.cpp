/*
 * Serves a map window that shows one object and lets the user move it with a double click.
 * setUserInfo keeps the object's ID and editing context and builds a display group limited to that
 * object; locality() finds the object again from the two whenever it is needed. A double click on
 * the map counts only while the relocate button is on. A successful move redraws the map.
 */
#include "TessarineBundle/ContactsForms/Contacts_MapViewLocalityMapAccessoryController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Controls/Button.h"
#include "Quarivo/MapViewer/FBMapView.h"
#include "Quarivo/MapViewer/MapViewControllerProtocol.h"
#include "TessarineBundle/ContactsForms/ContactsMapPlacing.h"

DEFINE_CLASS(Contacts_MapViewLocalityMapAccessoryController, MapViewAccessoryController,
    c.method("showLocality", &Contacts_MapViewLocalityMapAccessoryController::showLocality);
    c.method("mapViewMouseDoubleClicked:", &Contacts_MapViewLocalityMapAccessoryController::mapViewMouseDoubleClicked);
    c.keySetter("setRelocateButton:", &Contacts_MapViewLocalityMapAccessoryController::setRelocateButton););

Contacts_MapViewLocalityMapAccessoryController::Contacts_MapViewLocalityMapAccessoryController() = default;
Contacts_MapViewLocalityMapAccessoryController::~Contacts_MapViewLocalityMapAccessoryController() = default;

Ref<String> Contacts_MapViewLocalityMapAccessoryController::smibName() { return "Contacts_MapViewLocalityMapAccessoryController"_s; }

Ref<String> Contacts_MapViewLocalityMapAccessoryController::localityEntityName() { return "Contacts_Locality"_s; }

void Contacts_MapViewLocalityMapAccessoryController::setUserInfo(Dictionary* userInfo)
{
    auto* given = userInfo ? as<OVObject>(userInfo->objectForKey("locality")) : nullptr;
    // Cleared before the checks, so that a call without a usable object does not leave the
    // previous one in place.
    objectID_ = nullptr;
    editingContext_ = nullptr;
    objectDisplayGroup_ = nullptr;
    // Both are required because locality() needs the ID and the context together.
    if (!given || !given->objectID() || !given->editingContext())
        return;
    objectID_ = given->objectID();
    editingContext_ = given->editingContext();
    objectDisplayGroup_ = OVDisplayGroup::createDisplayGroupForEntityNamed(*localityEntityName(), editingContext_.get());
    // The ID and context are already set, so locality() works even without the group.
    if (!objectDisplayGroup_)
        return;
    objectDisplayGroup_->setDelayed(false);
    objectDisplayGroup_->setAuxiliaryQualifierForObject(given);
}

void Contacts_MapViewLocalityMapAccessoryController::awakeFromSleep()
{
    MapViewControllerProtocol* map = mapViewController();
    // Only this map's own view is observed, so double clicks in other map windows do not arrive
    // here. Without a view nothing is observed.
    if (FBMapView* view = map ? map->mapView() : nullptr)
        doubleClicks_ = NotificationCenter::defaultCenter().observe(&MapViewMouseDoubleClickedNotificationName, view,
            [this](Notification& notification) { mapViewMouseDoubleClicked(&notification); });
}

Ref<OVObject> Contacts_MapViewLocalityMapAccessoryController::locality() const
{
    // Null until setUserInfo has been given a usable object.
    return objectID_ && editingContext_ ? editingContext_->objectForObjectID(*objectID_) : nullptr;
}

void Contacts_MapViewLocalityMapAccessoryController::showLocality()
{
    auto shown = locality();
    // Does nothing when either the map or the object is missing.
    if (MapViewControllerProtocol* map = mapViewController(); map && shown)
        map->displayMapForPresentableObjects(Array::withObjects({shown}).get());
}

void Contacts_MapViewLocalityMapAccessoryController::mapViewMouseDoubleClicked(Notification* notification)
{
    Button* button = relocateButton_.get();
    if (!button || button->state() != OnState)
        return;
    MapViewControllerProtocol* map = mapViewController();
    // The map converts the clicked pixel into a position, and the map is redrawn only if the
    // object was really placed.
    if (map && placeObjectAtDoubleClick(locality().get(), notification, [map](Point pixel) { return map->gpsFromPixel(pixel); }))
        showLocality();
    // Turned off whether or not the placing worked, so each move needs the button to be pressed
    // again.
    button->setState(OffState);
}

void Contacts_MapViewLocalityMapAccessoryController::mapViewControllerIsGoingToDisplayMapForPresentableObjects(Array* objects)
{
    // Passes on the whole array it was given, not just the object kept here.
    if (MapViewControllerProtocol* map = mapViewController(); map && objects)
        map->displayMapForPresentableObjects(objects);
}
