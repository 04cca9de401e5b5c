#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "TessarineBundle/ContactsForms/ContactsAbsenceListController.h"

// The illnesses form: the illnesses of the selected employee from a first day on, listed again
// when another employee is chosen; the selected ones' working days summed in the total field
// (empty when one has no days, 0 without a selection); a new illness over the typed days; the
// list printed.
class Contacts_IllnessesController : public ContactsAbsenceListController {
    OBJECT_CLASS(Contacts_IllnessesController)
public:
    void awakeFromSleep() override;
    void add(Object* sender);

    void setTotalField(TextField* field) { totalField_ = field; }

private:
    void showTotal();

    WeakRef<TextField> totalField_;
    ObserverToken employeeSelection_;
    ObserverToken illnessSelection_;
};
