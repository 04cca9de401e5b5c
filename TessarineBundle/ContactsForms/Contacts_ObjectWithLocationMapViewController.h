#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/MapViewer/SRMapViewController.h"

class Button;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class OVObjectID;

// A map window of one object with a location (form "Contacts_ObjectWithLocationMapView"): the map
// shows it, and with the position button on the next double click on the map puts it there, in
// single precision; the button goes off after every double click. The move is a pending change of
// the object's editing context until Save.
class Contacts_ObjectWithLocationMapViewController : public SRMapViewController {
    OBJECT_CLASS(Contacts_ObjectWithLocationMapViewController)
public:
    explicit Contacts_ObjectWithLocationMapViewController(OVObject& object);
    ~Contacts_ObjectWithLocationMapViewController() override;

    // The object in its editing context; nil once it is gone.
    Ref<OVObject> object() const;
    // The object alone, in a group over "TXObject_Location", the entity of every located object.
    OVDisplayGroup* objectDisplayGroup() const { return objectDisplayGroup_.get(); }

    void save(Object* sender);
    void showObject();
    // The object followed by the further objects (or none) on a new map request that keeps the
    // former one's scale.
    void showObjectWithAdditonalLocalities(const Array* localities);
    void mapViewMouseDoubleClicked(Notification* notification);

    Button* positionButton() const { return positionButton_.get(); }
    void setPositionButton(Button* button) { positionButton_ = button; }

private:
    Ref<OVObjectID> objectID_;
    Ref<OVEditingContext> editingContext_;
    Ref<OVDisplayGroup> objectDisplayGroup_;
    WeakRef<Button> positionButton_;
    ObserverToken doubleClicks_;
};
