#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Facetta/Containers/GSMarkupPageController.h"
#include "Facetta/Markup/GSMarkupMadeObject.h"
#include "Platform/Core/Notifications/NotificationCenter.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"

class OVObject;

// The absences of the employee shown by an employee viewer: fetched for the selected employee
// whenever another one is selected or the page is shown, and listed from the day in the
// show-from field on (the first of January of this year at first; all when it is empty).
class ContactsEmployeeAbsencePage : public Object, public GSMarkupMadeObject, public GSMarkupPageController {
    OBJECT_CLASS(ContactsEmployeeAbsencePage)
public:
    void awakeFromSleep() override;
    void displayGroupDidChangeSelection(Object* group);
    void pageDidBecomeKey() override;
    void fetchEvents(Object* sender);
    void updateList(Object* sender);

    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setShowFromField(TextField* field) { showFromField_ = field; }

protected:
    OVObject* selectedEmployee() const;
    virtual OVDisplayGroup* absenceDisplayGroup() const = 0;
    // The key compared with the show-from day.
    virtual const char* listedFromKey() const = 0;
    virtual void didFetch() {}

    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<TextField> showFromField_;

private:
    ObserverToken selectionChanged_;
};

// The illnesses: the year pop-up offers this year and the five before it, and the days of
// illness of the chosen year are counted for the employee.
class Contacts_EmployeeIllnessController : public ContactsEmployeeAbsencePage {
    OBJECT_CLASS(Contacts_EmployeeIllnessController)
public:
    void awakeFromSleep() override;
    void yearClicked(Object* sender);

    void setIllnessDiplayGroup(OVDisplayGroup* group) { illnessDisplayGroup_ = group; }
    void setYearPopUp(PopUpButton* popUp) { yearPopUp_ = popUp; }
    void setIllnessField(TextField* field) { illnessField_ = field; }

protected:
    OVDisplayGroup* absenceDisplayGroup() const override { return illnessDisplayGroup_.get(); }
    const char* listedFromKey() const override { return "date"; }
    void didFetch() override { yearClicked(nullptr); }

private:
    WeakRef<OVDisplayGroup> illnessDisplayGroup_;
    WeakRef<PopUpButton> yearPopUp_;
    WeakRef<TextField> illnessField_;
};

// The vacations, listed by their last day, so that one begun last year shows this year; the
// remaining entitlement recalculated for the year the employee's entitlement refers to.
class Contacts_EmployeeVacationController : public ContactsEmployeeAbsencePage {
    OBJECT_CLASS(Contacts_EmployeeVacationController)
public:
    void recalculate(Object* sender);

    void setHolidayDisplayGroup(OVDisplayGroup* group) { holidayDisplayGroup_ = group; }

protected:
    OVDisplayGroup* absenceDisplayGroup() const override { return holidayDisplayGroup_.get(); }
    const char* listedFromKey() const override { return "toDate"; }

private:
    WeakRef<OVDisplayGroup> holidayDisplayGroup_;
};
