/*
 * Lists the absences of the selected employee, with extra figures for illness and vacation. Two
 * filters work together: fetchEvents limits what the data source fetches to one employee, and
 * updateList limits what is displayed to absences from a typed date on, without fetching. The
 * shared page gets its display group, its date key and its step after a fetch from
 * absenceDisplayGroup, listedFromKey and didFetch. A change of selection and the page becoming key
 * both lead back to fetchEvents.
 */
#include "TessarineBundle/ContactsForms/Contacts_EmployeeAbsenceControllers.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// The name "updateList:" is also given to sendActionOnReturn in awakeFromSleep, so the two strings
// must agree.
DEFINE_CLASS(ContactsEmployeeAbsencePage, Object,
    c.adopts<GSMarkupMadeObject>();
    GSMarkupMadeObject::registerSelectors(c);
    c.adopts<GSMarkupPageController>();
    GSMarkupPageController::registerSelectors(c);
    c.method("displayGroupDidChangeSelection:", &ContactsEmployeeAbsencePage::displayGroupDidChangeSelection);
    c.method("fetchEvents:", &ContactsEmployeeAbsencePage::fetchEvents);
    c.method("updateList:", &ContactsEmployeeAbsencePage::updateList);
    c.keySetter("setEmployeeDisplayGroup:", &ContactsEmployeeAbsencePage::setEmployeeDisplayGroup);
    c.keySetter("setShowFromField:", &ContactsEmployeeAbsencePage::setShowFromField););
DEFINE_CLASS(Contacts_EmployeeIllnessController, ContactsEmployeeAbsencePage,
    c.method("yearClicked:", &Contacts_EmployeeIllnessController::yearClicked);
    c.keySetter("setIllnessDiplayGroup:", &Contacts_EmployeeIllnessController::setIllnessDiplayGroup);
    c.keySetter("setYearPopUp:", &Contacts_EmployeeIllnessController::setYearPopUp);
    c.keySetter("setIllnessField:", &Contacts_EmployeeIllnessController::setIllnessField););
DEFINE_CLASS(Contacts_EmployeeVacationController, ContactsEmployeeAbsencePage,
    c.method("recalculate:", &Contacts_EmployeeVacationController::recalculate);
    c.keySetter("setHolidayDisplayGroup:", &Contacts_EmployeeVacationController::setHolidayDisplayGroup););

namespace {

// The one source of the year for both the From field and the year pop-up, so the two start from
// the same year.
int currentYear() { return ContactsClock::now()->dateWithTimeZone(nullptr)->yearOfCommonEra(); }

} // namespace

void ContactsEmployeeAbsencePage::awakeFromSleep()
{
    // The block holds the page as a plain pointer, so the observation kept in selectionChanged_
    // must not outlive the page.
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get())
        selectionChanged_ = NotificationCenter::defaultCenter().observe(
            &OVDisplayGroupSelectionDidChangeNotification, employees, [this](Notification&) { displayGroupDidChangeSelection(nullptr); });
    if (TextField* from = showFromField_.get()) {
        // In 2024 this gives "01.01.2024". It must be set before the updateList at the end, which
        // reads the field.
        from->setStringValue(*String::format("01.01.%d", currentYear()));
        sendActionOnReturn(*this, "updateList:", {from});
    }
    // A viewer comes with its employee selected.
    if (selectedEmployee())
        fetchEvents(nullptr);
    // Runs even when no employee is selected, so the date filter already stands on the display
    // group when a later fetch brings rows.
    updateList(nullptr);
}

OVObject* ContactsEmployeeAbsencePage::selectedEmployee() const
{
    return employeeDisplayGroup_ ? as<OVObject>(employeeDisplayGroup_->selectedObject()) : nullptr;
}

void ContactsEmployeeAbsencePage::displayGroupDidChangeSelection(Object*) { fetchEvents(nullptr); }

// Fetches again whenever the page becomes key, so absences stored in the meantime appear.
void ContactsEmployeeAbsencePage::pageDidBecomeKey() { fetchEvents(nullptr); }

void ContactsEmployeeAbsencePage::fetchEvents(Object*)
{
    OVDisplayGroup* absences = absenceDisplayGroup();
    if (!absences || !absences->dataSource())
        return;
    OVObject* employee = selectedEmployee();
    Ref<Object> key = employee ? employee->primaryKey() : nullptr;
    // The employee filter sits on the data source and replaces that of the employee before, so it
    // must be set ahead of the fetch. For a key of 42 it asks for employeeId equal to 42.
    absences->dataSource()->setAuxiliaryQualifier(key ? OVKeyValueQualifier::qualifierWithKey(*"employeeId"_s, Selector("isEqualTo:"), key).get() : nullptr);
    absences->fetch();
    didFetch();
}

void ContactsEmployeeAbsencePage::updateList(Object*)
{
    OVDisplayGroup* absences = absenceDisplayGroup();
    if (!absences)
        return;
    Ref<Date> from = dayTypedInField(showFromField_.get());
    // The typed day itself is included: from 01.03.2024 on, an absence dated 01.03.2024 shows and
    // one dated 29.02.2024 does not. With no date from the field the filter is removed. The new
    // qualifier takes effect on the rows with updateDisplayedObjects.
    absences->setQualifier(
        from ? OVKeyValueQualifier::qualifierWithKey(*String::withUTF8(listedFromKey()), Selector("isGreaterThanOrEqualTo:"), from).get() : nullptr);
    absences->updateDisplayedObjects();
}

void Contacts_EmployeeIllnessController::awakeFromSleep()
{
    if (PopUpButton* years = yearPopUp_.get()) {
        years->removeAllItems();
        const int year = currentYear();
        // Six years, oldest first: in 2024 the titles run from 2019 to 2024.
        for (int each = year - 5; each <= year; ++each)
            years->addItemWithTitle(*String::format("%d", each));
        years->selectItemWithTitle(*String::format("%d", year));
    }
    // Called last because it may fetch and then call didFetch; by then the pop-up has its years
    // and its selection.
    ContactsEmployeeAbsencePage::awakeFromSleep();
}

void Contacts_EmployeeIllnessController::yearClicked(Object*)
{
    TextField* field = illnessField_.get();
    OVObject* employee = selectedEmployee();
    Ref<String> year = yearPopUp_ ? yearPopUp_->titleOfSelectedItem() : nullptr;
    if (!field)
        return;
    Ref<Number> days = employee && year ? Contacts_Employee::illnessDaysForEmployee(*employee, year->intValue()) : nullptr;
    // Without an employee, a year or a result the field is emptied, so the figure of another
    // employee does not stay in it.
    field->setStringValue(days ? *days->stringValue() : *""_s);
}

void Contacts_EmployeeVacationController::recalculate(Object*)
{
    OVObject* employee = selectedEmployee();
    // Two similar keys are in play: the value read here is used as the year, while the one written
    // below receives the entitlement left. Without a year nothing is written and the old figure
    // stays.
    auto* year = employee ? as<Number>(nilForNull(employee->valueForKey(*"remainingVacationEntitlementCurrentYear"_s).get())) : nullptr;
    if (!year)
        return;
    // Written through the display group and not to the employee directly; the group is there,
    // since the employee came from its selection.
    employeeDisplayGroup_->setSelectedObjectValue(
        Contacts_Employee::remainingVacationEntitlementForEmployee(*employee, year->intValue()).get(), *"remainingVacationEntitlementForCurrentYear"_s);
}
