#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"
#include "Quarivo/MapViewer/MapViewController.h"
#include "Quarivo/MapViewer/SRMapViewGenericClientProtocol.h"
#include "TessarineBundle/ContactsForms/ContactsObjectMapWindows.h"

class OVDisplayGroup;
class PopUpButton;
class TextField;

// The controller of the location viewer: the location's address is looked up through the locate
// service (Return in the city field), or the addresses around its coordinates; a found address or
// its coordinates are applied to the location, one farther than the accepted distance only after
// asking. The pop-up chooses the locate server for every form of the process. Map shows the
// location (marked "P") with the selected addresses on the shared map viewer, or a logistics item
// (a location of the logistics modules) alone in a map window of the item's own with the timber
// planning's accessory. Its outlets are connected by the form's markup.
class Contacts_LocationController : public NativeSuperController, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(Contacts_LocationController)
public:
    Contacts_LocationController();
    ~Contacts_LocationController() override;

    // Return in the city field looks the address up; the pop-up follows the process's choice
    // whenever the form's window becomes key.
    void awakeFromSleep() override;

    // Actions of the form.
    void serverSelected(Object* sender);
    void runCoordinatePanel(Object* sender);
    void geocodeAddress(Object* sender);
    void geocodeCoordinates(Object* sender);
    void applyAddress(Object* sender);
    void applyCoordinates(Object* sender);
    void showMap(Object* sender);
    void windowDidBecomeKey(Notification* notification);
    // The addresses a reverse lookup shows; subclasses may sort or filter them.
    virtual Ref<Array> prepareAddresses(Array* addresses);

    OVEditingContext* editingContext() override;
    // The map window kept for the logistics item; nil while none is open.
    MapViewController* mapWindowOfItem(const OVObject& item) const { return itemMapWindows_.windowOf(item); }

    // Outlets.
    void setLocationDisplayGroup(OVDisplayGroup* group) { locationDisplayGroup_ = group; }
    void setAddressDisplayGroup(OVDisplayGroup* group) { addressDisplayGroup_ = group; }
    void setCityField(TextField* field) { cityField_ = field; }
    void setServerSelectPopUp(PopUpButton* popUp) { serverSelectPopUp_ = popUp; }

private:
    OVObject* selectedLocation() const;
    // The location belongs to a qualified contact, whose address stays.
    bool isAddressOfQualifiedContact(OVObject& location) const;
    // One window per item, reused; the accessory class belongs to a module outside the program
    // and is looked up by name (the window shows the plain map without it).
    void showLogisticsItemMap(OVObject& item);

    WeakRef<OVDisplayGroup> locationDisplayGroup_;
    WeakRef<OVDisplayGroup> addressDisplayGroup_;
    WeakRef<TextField> cityField_;
    WeakRef<PopUpButton> serverSelectPopUp_;
    ObserverToken becameKey_;
    ContactsObjectMapWindows<MapViewController> itemMapWindows_;
};
