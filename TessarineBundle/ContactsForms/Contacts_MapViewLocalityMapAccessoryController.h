#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/MapViewer/MapViewAccessoryController.h"

class Button;
class OVDisplayGroup;
class OVEditingContext;
class OVObject;
class OVObjectID;

// The accessory panel of a map window showing one locality (the user info's "locality"): the map
// shows it, and with the relocate button on the next double click on the map moves it there. The
// move is a pending change of the locality's editing context, made through the ordinary change
// path (a location a logistics item's withdrawal orders use stays); the button is off again after
// every double click. Subclasses may show another entity in another panel.
class Contacts_MapViewLocalityMapAccessoryController : public MapViewAccessoryController {
    OBJECT_CLASS(Contacts_MapViewLocalityMapAccessoryController)
public:
    Contacts_MapViewLocalityMapAccessoryController();
    ~Contacts_MapViewLocalityMapAccessoryController() override;

    Ref<String> smibName() override;
    virtual Ref<String> localityEntityName();

    // Takes the locality under "locality" in place of the one held.
    void setUserInfo(Dictionary* userInfo) override;
    // Observes the double clicks on the window's map.
    void awakeFromSleep() override;
    void mapViewControllerIsGoingToDisplayMapForPresentableObjects(Array* objects) override;

    // The locality in its editing context; nil once it is gone.
    Ref<OVObject> locality() const;
    void showLocality();
    void mapViewMouseDoubleClicked(Notification* notification);

    OVDisplayGroup* objectDisplayGroup() const { return objectDisplayGroup_.get(); }
    Button* relocateButton() const { return relocateButton_.get(); }
    void setRelocateButton(Button* button) { relocateButton_ = button; }

private:
    Ref<OVObjectID> objectID_;
    Ref<OVEditingContext> editingContext_;
    Ref<OVDisplayGroup> objectDisplayGroup_;
    WeakRef<Button> relocateButton_;
    ObserverToken doubleClicks_;
};
