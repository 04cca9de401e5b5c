#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;

// The Employees page of a business's viewer: the people working for the business as users, the
// active ones unless "Also inactive" is on (a company that is no business has none). Person (or a
// double click) opens the selected employee's person, Persons the persons list. Its outlets are
// connected by the form's markup.
class Contacts_BusinessEmployeesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_BusinessEmployeesController)
public:
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void showPerson(Object* sender);
    void showPersons(Object* sender);

    // Outlets.
    void setBusinessDisplayGroup(OVDisplayGroup* group) { businessDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setAlsoInactiveSwitch(Button* button) { alsoInactiveSwitch_ = button; }

private:
    WeakRef<OVDisplayGroup> businessDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<Button> alsoInactiveSwitch_;
    ObserverToken businessChanged_;
};
