/*
 * Shows an object that has a location on maps, removes it, and fills a list of localities from
 * dropped objects. Two kinds of window are kept per object, one showing it among the displayed
 * localities and one for its own position; both actions ask for an object with coordinates, reuse
 * the kept window or make one, and then show the object. Dropped contacts and localities become
 * new rows of the localities group, with name and location copied into them.
 */
#include "TessarineBundle/ContactsForms/Contacts_ObjectWithLocationInfoController.h"

#include "Baserik/Logging/SRLog.h"
#include "Baserik/Translations/SRInfoCenter.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"

DEFINE_CLASS(Contacts_ObjectWithLocationInfoController, NativeSuperController,
    c.method("showObjectLocation:", &Contacts_ObjectWithLocationInfoController::showObjectLocation);
    c.method("deleteObjectLocation:", &Contacts_ObjectWithLocationInfoController::deleteObjectLocation);
    c.method("showObjectPosition:", &Contacts_ObjectWithLocationInfoController::showObjectPosition);
    FormTableViewDragAndDropHandler::registerSelectors(c);
    c.adopts<FormTableViewDragAndDropHandler>();
    c.keySetter("setObjectWithLocationDisplayGroup:", &Contacts_ObjectWithLocationInfoController::setObjectWithLocationDisplayGroup);
    c.keySetter("setLocalitiesDisplayGroup:", &Contacts_ObjectWithLocationInfoController::setLocalitiesDisplayGroup););

namespace {

// The new locality takes the dropped contact's or locality's name and the keys of its location.
void copyNameAndLocation(OVObject& dropped, OVObject& made)
{
    made.takeValueForKey(dropped.valueForKey(*"name"_s).get(), *"name"_s);
    Ref<OVObject> location = as<OVObject>(made.valueForKey(*"location"_s));
    // The location has to come with the inserted row, as none is made here; without it the new
    // locality gets just its name.
    if (!location)
        return;
    // The values are copied one by one and the location object is not shared, so moving the new
    // locality later leaves the dropped object where it was. For "x" the value is read at
    // "location.x" of the dropped object and set as "x" on the new location.
    for (const char* key : {"addition", "x", "y", "zip", "city", "street", "state", "country"}) {
        auto name = String::withUTF8(key);
        location->takeValueForKey(dropped.valueForKeyPath(*String::format("location.%@", name.get())).get(), name.get());
    }
}

} // namespace

Contacts_ObjectWithLocationInfoController::Contacts_ObjectWithLocationInfoController() = default;

Contacts_ObjectWithLocationInfoController::~Contacts_ObjectWithLocationInfoController() = default;

OVObject* Contacts_ObjectWithLocationInfoController::objectWithLocationToShow()
{
    OVDisplayGroup* group = objectWithLocationDisplayGroup_.get();
    return group ? as<OVObject>(group->selectedObject()) : nullptr;
}

Ref<OVObject> Contacts_ObjectWithLocationInfoController::locatedObjectToShow()
{
    Ref<OVObject> object(objectWithLocationToShow());
    // Both coordinates must be present, and the test is for a value, not for its size: a
    // coordinate of 0 passes. A missing object or coordinate beeps here, so the callers just
    // return.
    if (object && object->valueForKeyPath(*"location.x"_s) && object->valueForKeyPath(*"location.y"_s))
        return object;
    Application::beep();
    return nullptr;
}

MapViewController* Contacts_ObjectWithLocationInfoController::mapWindowOf(OVObject& object) const
{
    return mapWindows_.windowOf(object);
}

void Contacts_ObjectWithLocationInfoController::showObjectLocation(Object*)
{
    Ref<OVObject> object = locatedObjectToShow();
    if (!object)
        return;
    // One map window is kept for each object, so a second click finds the first window again and
    // skips the setup below.
    Ref<MapViewController> window(mapWindowOf(*object));
    if (!window) {
        window = make<MapViewController>();
        // Without this the next click would not find the window and would make another one for the
        // same object.
        mapWindows_.keep(*object, window, formController());
        window->setTitle(SRInfoCenter::infoCenter().translationForKey(object->stringRepresentation().get()).get());
        SRLog("Created mapViewController %@", window.get());
        SRLog("Setting Contacts_MapViewLocalityMapAccessoryController ...");
        // The panel's class is given by name, so renaming that class means changing this string as
        // well. The key "locality" is the one the panel reads from its user info.
        window->setAccessoryControllerClass(*"Contacts_MapViewLocalityMapAccessoryController"_s,
            Dictionary::withEntries({{"locality"_s, object}}).get());
    }
    // The list is put together on every call, also for a kept window, so the map gets the
    // localities displayed now. The object itself comes first, and without a localities group it
    // is shown alone.
    auto shown = MutableArray::array();
    shown->addObject(object.get());
    if (OVDisplayGroup* localities = localitiesDisplayGroup_.get())
        shown->addObjectsFromArray(localities->displayedObjects());
    window->displayMapForPresentableObjects(shown.get());
}

Contacts_ObjectWithLocationMapViewController* Contacts_ObjectWithLocationInfoController::positionWindowOf(OVObject& object) const
{
    return positionWindows_.windowOf(object);
}

// Works like showObjectLocation but keeps its windows in a store of their own, so an object can
// have a map window and a position window at the same time.
void Contacts_ObjectWithLocationInfoController::showObjectPosition(Object*)
{
    Ref<OVObject> object = locatedObjectToShow();
    if (!object)
        return;
    Ref<Contacts_ObjectWithLocationMapViewController> window(positionWindowOf(*object));
    if (!window) {
        window = make<Contacts_ObjectWithLocationMapViewController>(*object);
        positionWindows_.keep(*object, window, formController());
        window->setTitle(SRInfoCenter::infoCenter().translationForKey(object->stringRepresentation().get()).get());
    }
    // Runs for a new window and a kept one alike, so each click shows the object again.
    window->showMainWin();
    window->showObject();
}

void Contacts_ObjectWithLocationInfoController::deleteObjectLocation(Object*)
{
    if (OVDisplayGroup* group = objectWithLocationDisplayGroup_.get()) {
        // Logged before the deletion, while the selection still names the object.
        SRLog("Deleting the location of %@", group->selectedObject());
        group->deleteForced();
    }
}

Ref<Array> Contacts_ObjectWithLocationInfoController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_ObjectWithLocationInfoController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    OVDisplayGroup* localities = localitiesDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(localities);
    // The type is tested again although it is the one type offered above, because the objects are
    // read from the pasteboard by it. Without a context there is nowhere to insert, and the drop
    // is ignored.
    if (!context || !pasteboard || !type || !type->isEqualToASCII(contactsObjectsPboardType))
        return;
    for (const Ref<OVObject>& dropped : droppedObjects(*pasteboard, *type, *context)) {
        // Objects of other entities are skipped and the rest of the drop goes on.
        if (!(dropped->isKindOfEntityNamed(*"Contacts_Contact"_s) || dropped->isKindOfEntityNamed(*"Contacts_Locality"_s)))
            continue;
        SRLog("Inserting %@ ...", dropped->stringRepresentation().get());
        // A refused insert ends the whole drop, and rows made before it stay: when the second of
        // three is refused, one new locality remains.
        if (!localities->insert())
            return;
        // The copy goes into the selected object, which relies on the insert having selected the
        // new row.
        if (auto* made = as<OVObject>(localities->selectedObject()))
            copyNameAndLocation(*dropped, *made);
    }
}
