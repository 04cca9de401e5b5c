#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "TessarineBundle/ContactsForms/ContactsObjectMapWindows.h"
#include "TessarineBundle/ContactsForms/Contacts_ObjectWithLocationMapViewController.h"

class OVDisplayGroup;

// The map page of an object with a location: Map shows the object and the displayed localities in
// a map window of the object's own (one per object, closed with the form) whose accessory panel
// moves the object, or in a position window of its own; the location can be removed; contacts and localities dropped on the
// localities table become new localities at their address. Subclasses may show another object.
class Contacts_ObjectWithLocationInfoController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_ObjectWithLocationInfoController)
public:
    Contacts_ObjectWithLocationInfoController();
    ~Contacts_ObjectWithLocationInfoController() override;

    virtual OVObject* objectWithLocationToShow();
    // Beeps when the object has no coordinates.
    void showObjectLocation(Object* sender);
    void deleteObjectLocation(Object* sender);
    // The object's own position window, one per object and reused: a double click there places it.
    void showObjectPosition(Object* sender);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByType; }
    Ref<Array> acceptedPboardTypesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithPasteboardForPboardType(FormTableView* tableView, Pasteboard* pasteboard, String* type) override;

    // The map window kept for the object; nil while none is open.
    MapViewController* mapWindowOf(OVObject& object) const;
    Contacts_ObjectWithLocationMapViewController* positionWindowOf(OVObject& object) const;

    void setObjectWithLocationDisplayGroup(OVDisplayGroup* group) { objectWithLocationDisplayGroup_ = group; }
    void setLocalitiesDisplayGroup(OVDisplayGroup* group) { localitiesDisplayGroup_ = group; }

private:
    // The object to show when it has coordinates; nil with a beep otherwise.
    Ref<OVObject> locatedObjectToShow();

    WeakRef<OVDisplayGroup> objectWithLocationDisplayGroup_;
    WeakRef<OVDisplayGroup> localitiesDisplayGroup_;
    ContactsObjectMapWindows<MapViewController> mapWindows_;
    ContactsObjectMapWindows<Contacts_ObjectWithLocationMapViewController> positionWindows_;
};
