#pragma once

#include "Platform/Core/Runtime/WeakRef.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class OVDisplayGroup;
class TextField;

// The appointments and meetings from the day in the first field to the day in the second (either
// may be empty), of the selected employee when one is chosen; private entries only of the current
// employee, but for ROOT. New appointments and meetings belong to the current employee
// ("Contacts_3" without one).
class Contacts_AppointmentsController : public NativeSuperController {
    OBJECT_CLASS(Contacts_AppointmentsController)
public:
    // The list starts at today.
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void addAppointment(Object* sender);
    void addMeeting(Object* sender);
    void openEvent(Object* sender);

    void setEventDisplayGroup(OVDisplayGroup* group) { eventDisplayGroup_ = group; }
    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setFromField(TextField* field) { fromField_ = field; }
    void setToField(TextField* field) { toField_ = field; }

private:
    void addEntry(const char* entityName);

    WeakRef<OVDisplayGroup> eventDisplayGroup_;
    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<TextField> fromField_;
    WeakRef<TextField> toField_;
};
