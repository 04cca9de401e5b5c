#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Quarivo/MapViewer/SRMapViewGenericClientProtocol.h"
#include "TessarineBundle/ContactsForms/Contacts_ObjectWithLocationInfoController.h"

class Button;

// The Info page of a contact's viewer: the birthday switch, on exactly when the selected person
// has a birthday entry in the calendar; turned on it makes the yearly entry from the person's
// birthday (refused with a beep without a birthday or with an entry already), turned off it
// deletes the entry. The form's Save stores the change. Map shows the contact on a map window of
// its own, two or more selected contacts on the shared map, whose picks select them in the list;
// NAK Member gives the contact the role "NAKMember". Its outlets are connected by the form's markup.
class Contacts_ContactInfoController : public Contacts_ObjectWithLocationInfoController, public SRMapViewGenericClientProtocol {
    OBJECT_CLASS(Contacts_ContactInfoController)
public:
    void awakeFromSleep() override;
    void calendarSwitchClicked(Object* sender);
    void becomeNAKMember(Object* sender);
    void showMap(Object* sender);
    // The map's answer: the contacts of these identities are selected (none of the list's entity:
    // the selection stays).
    void selectObjectsWithObjectIDs(Array* objectIDs) override;
    OVEditingContext* editingContext() override;
    OVObject* objectWithLocationToShow() override;

    // Outlets.
    void setContactDisplayGroup(OVDisplayGroup* group) { contactDisplayGroup_ = group; }
    void setCalendarSwitch(Button* button) { calendarSwitch_ = button; }

private:
    void showBirthdayEntry();

    WeakRef<OVDisplayGroup> contactDisplayGroup_;
    WeakRef<Button> calendarSwitch_;
    ObserverToken contactChanged_;
};
