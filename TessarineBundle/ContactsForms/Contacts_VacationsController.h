#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "TessarineBundle/ContactsForms/ContactsAbsenceListController.h"

class Button;

// The vacations form: the vacations applied for (with "Also approved" the approved ones too) of
// the selected employee from a first day on, listed again when another employee is chosen; a new
// vacation registered over the typed days; the selected one approved by the current user or its
// approval withdrawn, by users whose access level allows deleting ("Contacts_43" for the others);
// its days counted again; the list printed.
class Contacts_VacationsController : public ContactsAbsenceListController {
    OBJECT_CLASS(Contacts_VacationsController)
public:
    void awakeFromSleep() override;
    void registerVacation(Object* sender);
    void approve(Object* sender);
    void disprove(Object* sender);
    void recalculate(Object* sender);

    void setAlsoApprovedButton(Button* button) { alsoApprovedButton_ = button; }

protected:
    void addCriteria(MutableArray& criteria) override;

private:
    // NO, with a beep and "Contacts_43", when the user's access level does not allow deleting.
    bool mayDecideOnVacations();

    WeakRef<Button> alsoApprovedButton_;
    ObserverToken employeeSelection_;
};

// The vacations and illnesses overview: its business list starts at the default business.
class Contacts_VacationIllnessController : public NativeSuperController {
    OBJECT_CLASS(Contacts_VacationIllnessController)
public:
    void awakeFromSleep() override;
    void setBusinessDisplayGroup(OVDisplayGroup* group) { businessDisplayGroup_ = group; }

private:
    WeakRef<OVDisplayGroup> businessDisplayGroup_;
};
