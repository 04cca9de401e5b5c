#pragma once

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Runtime/WeakRef.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormWindows/NativeSuperController.h"

class Date;
class MutableArray;

// What the vacations and the illnesses forms share: the absences listed by the employee selected
// and a period of first days typed as day.month.year, a new absence of the selected employee over
// that period, the employee's viewer, and the print of the listed or selected absences (the
// controller's "entries", "firstDate" and "lastDate"; the LaTeX template is named after the
// controller's class). Its outlets are connected by the form's markup.
class ContactsAbsenceListController : public NativeSuperController {
    OBJECT_CLASS(ContactsAbsenceListController)
public:
    // Return in a date field lists again.
    void awakeFromSleep() override;
    void fetch(Object* sender);
    void openEmployee(Object* sender);
    void generatePDF(Object* sender);

    void setEmployeeDisplayGroup(OVDisplayGroup* group) { employeeDisplayGroup_ = group; }
    void setAbsenceDisplayGroup(OVDisplayGroup* group) { absenceDisplayGroup_ = group; }
    void setFromField(TextField* field) { fromField_ = field; }
    void setToField(TextField* field) { toField_ = field; }

protected:
    // The day typed in the field as day.month.year, at midnight; nil when it holds none.
    static Ref<Date> dayInField(TextField* field);
    // The conditions a form lists by besides the employee and the first days.
    virtual void addCriteria(MutableArray& criteria) {}
    // A new absence of the selected employee from the first field's day to the second's, listed;
    // a beep without an employee or a day.
    void insertAbsenceForSelectedEmployee();

    Ref<Object> ownValueForKey(const String& key) override;

    WeakRef<OVDisplayGroup> employeeDisplayGroup_;
    WeakRef<OVDisplayGroup> absenceDisplayGroup_;
    WeakRef<TextField> fromField_;
    WeakRef<TextField> toField_;
};
