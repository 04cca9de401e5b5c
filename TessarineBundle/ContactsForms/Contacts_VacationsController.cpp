/*
 * Lets vacations be registered, approved, refused and recounted in a list built on
 * ContactsAbsenceListController, and prepares the business group of a second form. The list is
 * fetched again when another employee is selected, and addCriteria narrows it to vacations not yet
 * approved unless a button says otherwise. Approving and refusing first pass mayDecideOnVacations,
 * while registering and recounting do not.
 */
#include "TessarineBundle/ContactsForms/Contacts_VacationsController.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Absences.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"

// The outlet is called "setHolidayDisplayGroup:" but fills absenceDisplayGroup_, the group that
// the methods below work on.
DEFINE_CLASS(Contacts_VacationsController, ContactsAbsenceListController,
    c.method("registerVacation:", &Contacts_VacationsController::registerVacation);
    c.method("approve:", &Contacts_VacationsController::approve);
    c.method("disprove:", &Contacts_VacationsController::disprove);
    c.method("recalculate:", &Contacts_VacationsController::recalculate);
    c.keySetter("setHolidayDisplayGroup:", &Contacts_VacationsController::setAbsenceDisplayGroup);
    c.keySetter("setAlsoApprovedButton:", &Contacts_VacationsController::setAlsoApprovedButton););
DEFINE_CLASS(Contacts_VacationIllnessController, NativeSuperController,
    c.keySetter("setBusinessDisplayGroup:", &Contacts_VacationIllnessController::setBusinessDisplayGroup););

// The token is kept in employeeSelection_, and the observer calls fetch without a sender.
void Contacts_VacationsController::awakeFromSleep()
{
    ContactsAbsenceListController::awakeFromSleep();
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get())
        employeeSelection_ = NotificationCenter::defaultCenter().observe(
            &OVDisplayGroupSelectionDidChangeNotification, employees, [this](Notification&) { fetch(nullptr); });
}

// A missing button counts as switched off, so approved vacations are shown only when the button
// exists and is on.
void Contacts_VacationsController::addCriteria(MutableArray& criteria)
{
    if (!alsoApprovedButton_ || alsoApprovedButton_->state() == OffState)
        criteria.addObject(OVKeyIsNullQualifier::qualifierWithKey(*"approvedbyId"_s).get());
}

void Contacts_VacationsController::registerVacation(Object*) { insertAbsenceForSelectedEmployee(); }

// The right to delete in the vacations' context stands for the right to decide; without a context
// the answer is no. Since a yes requires that context, approve and disprove use the group without
// testing it again.
bool Contacts_VacationsController::mayDecideOnVacations()
{
    OVDisplayGroup* vacations = absenceDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(vacations);
    if (context && context->isDeleteEnabled())
        return true;
    Application::beep();
    reportContactsMessage("Contacts_43");
    return false;
}

// Works on the one selected vacation and records the current user as "approvedBy". With nothing
// selected it beeps.
void Contacts_VacationsController::approve(Object*)
{
    if (!mayDecideOnVacations())
        return;
    OVDisplayGroup* vacations = absenceDisplayGroup_.get();
    auto* vacation = as<OVObject>(vacations->selectedObject());
    // The approval is forced past the rules: the vacation's own check comes first, so a vacation
    // without first or last day is never approved.
    if (!vacation || !vacation->valueForKey(*"date"_s) || !vacation->valueForKey(*"toDate"_s)) {
        Application::beep();
        return;
    }
    vacations->setSelectedObjectValue(vacations->dataSource()->editingContext()->currentUser().get(), *"approvedBy"_s, true);
}

// Clears the approver and keeps the vacation, which then counts as unapproved for addCriteria
// again. Unlike in approve, the value is not forced and the dates are not checked.
void Contacts_VacationsController::disprove(Object*)
{
    if (!mayDecideOnVacations())
        return;
    absenceDisplayGroup_->setSelectedObjectValue(nullptr, *"approvedBy"_s);
}

// Takes all selected vacations, not just one. The rows are updated afterwards so that the table
// shows the new day counts.
void Contacts_VacationsController::recalculate(Object*)
{
    OVDisplayGroup* vacations = absenceDisplayGroup_.get();
    auto selected = vacations ? vacations->selectedObjects() : nullptr;
    if (!selected)
        return;
    Contacts_Holiday::countDaysOfAbsences(*selected, true);
    vacations->updateDisplayedObjects();
}

// The default business is applied as the form wakes; without a connected group nothing is done.
void Contacts_VacationIllnessController::awakeFromSleep()
{
    if (OVDisplayGroup* businesses = businessDisplayGroup_.get())
        Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses);
}
