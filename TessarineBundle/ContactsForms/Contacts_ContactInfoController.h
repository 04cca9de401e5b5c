#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "TessarineBundle/ContactsForms/Contacts_ObjectWithLocationInfoController.h"

class Button;

// The Info page of a contact's viewer: the birthday switch, on exactly when the selected person
// has a birthday entry in the calendar; turned on it makes the yearly entry from the person's
// birthday (refused with a beep without a birthday or with an entry already), turned off it
// deletes the entry. The form's Save stores the change. Map shows the contact, NAK Member gives it
// the role "NAKMember". Its outlets are connected by the form's markup.
class Contacts_ContactInfoController : public Contacts_ObjectWithLocationInfoController {
    OBJECT_CLASS(Contacts_ContactInfoController)
public:
    void awakeFromSleep() override;
    void calendarSwitchClicked(Object* sender);
    void becomeNAKMember(Object* sender);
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
