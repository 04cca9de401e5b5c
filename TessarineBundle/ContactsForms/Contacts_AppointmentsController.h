#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormViews/FormTableView.h"
#include "Quarivo/FormWindows/NativeSuperController.h"


// The appointments and meetings from the day in the first field to the day in the second (either
// may be empty), of the selected employee when one is chosen; private entries only of the current
// employee, but for ROOT. New appointments and meetings belong to the current employee
// ("Contacts_3" without one). Contacts dropped onto the list: the last becomes the selected
// entry's contact, or, for an entry with guests instead, all become its guests.
class Contacts_AppointmentsController : public NativeSuperController, public FormTableViewDragAndDropHandler {
    OBJECT_CLASS(Contacts_AppointmentsController)
public:
    // The list starts at today.
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void addAppointment(Object* sender);
    void addMeeting(Object* sender);
    void openEvent(Object* sender);
    void showPersons(Object* sender);
    void showCompanies(Object* sender);

    unsigned answeredOperations() const override { return FormTableViewHandlerConcludesByEntity; }
    Ref<Array> acceptedEntityNamesInTableView(FormTableView* tableView) override;
    void tableViewConcludeDragWithObjectIDsForEntiytName(FormTableView* tableView, Array* objectIDs, String* entityName) override;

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
