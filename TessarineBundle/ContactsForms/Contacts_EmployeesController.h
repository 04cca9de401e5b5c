#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Button;
class OVDisplayGroup;

// The employees form: the default business selected, its employees listed, the active ones unless
// "Also inactive" is on, only the drivers with "Drivers only"; New adds one. Its outlets are
// connected by the form's markup.
class Contacts_EmployeesController : public NativeSuperController {
    OBJECT_CLASS(Contacts_EmployeesController)
public:
    void awakeFromSleep() override;
    void switchClicked(Object* sender);
    // A new employee with a new person, listed and selected.
    void add(Object* sender);

    void setBusinessDisplayGroup(OVDisplayGroup* group) { businessDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setAlsoInactiveSwitch(Button* button) { alsoInactiveSwitch_ = button; }
    void setDriverOnlySwitch(Button* button) { driverOnlySwitch_ = button; }

private:
    WeakRef<OVDisplayGroup> businessDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<Button> alsoInactiveSwitch_;
    WeakRef<Button> driverOnlySwitch_;
};
