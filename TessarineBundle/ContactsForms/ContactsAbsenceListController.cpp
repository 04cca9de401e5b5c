/*
 * Lists the absences that start between two typed days, narrowed to the employee selected in
 * another display group if there is one. The day fields and that selection are the only filter
 * state: fetch reads them anew at each call and builds the data source's qualifier from them.
 * Inserting takes its values from the same fields and selection. The current list or its selected
 * rows, with the two days as text, can be read through key-value access.
 */
#include "TessarineBundle/ContactsForms/ContactsAbsenceListController.h"

#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Absences.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(ContactsAbsenceListController, NativeSuperController,
    c.method("fetch:", &ContactsAbsenceListController::fetch);
    c.method("openEmployee:", &ContactsAbsenceListController::openEmployee);
    c.method("generatePDF:", &ContactsAbsenceListController::generatePDF);
    c.keySetter("setEmployeeDisplayGroup:", &ContactsAbsenceListController::setEmployeeDisplayGroup);
    c.keySetter("setFromField:", &ContactsAbsenceListController::setFromField);
    c.keySetter("setToField:", &ContactsAbsenceListController::setToField););

void ContactsAbsenceListController::awakeFromSleep()
{
    // From the first of January: an entry of that morning is listed too.
    if (TextField* from = fromField_.get())
        from->setStringValue(*String::format("01.01.%d", ContactsClock::now()->dateWithTimeZone(nullptr)->yearOfCommonEra()));
    prepareContactsSearchForm(*this, nullptr, {fromField_.get(), toField_.get()});
    // Must come after the start field is filled, since fetch reads it: in 2031 the first list
    // begins at 01.01.2031.
    fetch(nullptr);
}

// Null leaves that side of the range open in fetch, but makes insertAbsenceForSelectedEmployee
// refuse.
Ref<Date> ContactsAbsenceListController::dayInField(TextField* field) { return dayTypedInField(field); }

void ContactsAbsenceListController::fetch(Object*)
{
    OVDisplayGroup* absences = absenceDisplayGroup_.get();
    if (!absences)
        return;
    auto criteria = MutableArray::array();
    // Without a selected employee, or with one that has no primary key, no employee criterion is
    // added and the list covers all employees.
    auto* employee = employeeDisplayGroup_ ? as<OVObject>(employeeDisplayGroup_->selectedObject()) : nullptr;
    if (employee && employee->primaryKey())
        criteria->addObject(OVKeyValueQualifier::qualifierWithKey(*"employeeId"_s, Selector("isEqualTo:"), employee->primaryKey()).get());
    // Both bounds are inclusive and test the absence's date, not its toDate: with 01.03. as the
    // start, an absence from 27.02. to 05.03. is not listed.
    if (auto from = dayInField(fromField_.get()))
        criteria->addObject(OVKeyValueQualifier::qualifierWithKey(*"date"_s, Selector("isGreaterThanOrEqualTo:"), from).get());
    if (auto to = dayInField(toField_.get()))
        criteria->addObject(OVKeyValueQualifier::qualifierWithKey(*"date"_s, Selector("isLessThanOrEqualTo:"), to).get());
    // Runs before the qualifier is built, so criteria added here are joined to the others by AND.
    addCriteria(*criteria);
    absences->dataSource()->setAuxiliaryQualifier(OVAndQualifier::qualifierWithQualifierArray(*criteria).get());
    absences->fetch();
    // Works on the displayed objects, so it has to follow the fetch.
    Contacts_Holiday::countDaysOfAbsences(absences->displayedObjects());
}

void ContactsAbsenceListController::insertAbsenceForSelectedEmployee()
{
    OVDisplayGroup* absences = absenceDisplayGroup_.get();
    Object* employee = employeeDisplayGroup_ ? employeeDisplayGroup_->selectedObject() : nullptr;
    auto from = dayInField(fromField_.get());
    auto to = dayInField(toField_.get());
    if (!absences || !employee || !from || !to) {
        Application::beep();
        return;
    }
    // The filter stays cleared until the next fetch sets it again.
    absences->dataSource()->setAuxiliaryQualifier(nullptr);
    if (!absences->insertObjectAtIndex(0))
        return;
    // The values go to the group's selected object, so this relies on the insertion having
    // selected the new absence.
    for (auto [key, value] : {std::pair {"employee", employee}, {"date", from.get()}, {"toDate", to.get()}})
        absences->setSelectedObjectValue(value, *String::withUTF8(key));
}

void ContactsAbsenceListController::openEmployee(Object*)
{
    Object* absence = absenceDisplayGroup_ ? absenceDisplayGroup_->selectedObject() : nullptr;
    auto employee = absence ? absence->valueForKey(*"employee"_s) : nullptr;
    FBMarkupController* form = formController();
    if (!employee || !form) {
        Application::beep();
        return;
    }
    form->openViewerForObject(employee.get());
}

void ContactsAbsenceListController::generatePDF(Object*)
{
    if (!printWithSuffix(*this, nullptr))
        Application::beep();
}

Ref<Object> ContactsAbsenceListController::ownValueForKey(const String& key)
{
    // With 3 of 40 rows selected this gives those 3, with none selected all 40, and without a
    // display group an empty array rather than null.
    if (key.isEqualToString(&*"entries"_s)) {
        OVDisplayGroup* absences = absenceDisplayGroup_.get();
        if (!absences)
            return Array::array();
        auto selected = absences->selectedObjects();
        return selected && selected->count() > 0 ? Ref<Object>(selected) : Ref<Object>(const_cast<Array*>(&absences->displayedObjects()));
    }
    // The text as it stands in the field, not a parsed date; null if the field is not connected.
    if (key.isEqualToString(&*"firstDate"_s) || key.isEqualToString(&*"lastDate"_s)) {
        TextField* field = (key.isEqualToString(&*"firstDate"_s) ? fromField_ : toField_).get();
        return field ? Ref<Object>(field->stringValue()) : nullptr;
    }
    return NativeSuperController::ownValueForKey(key);
}
