/*
 * Keeps an absence list and a total in step with two selections. A change of employee runs the
 * inherited fetch, and a change among the illnesses adds up the total again. Fetching and
 * inserting come from the base class, which also holds both display groups.
 */
#include "TessarineBundle/ContactsForms/Contacts_IllnessesController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Gui/Controls/TextField.h"

// The illness list is the base class's absence list: its outlet is bound to the inherited setter.
DEFINE_CLASS(Contacts_IllnessesController, ContactsAbsenceListController,
    c.method("add:", &Contacts_IllnessesController::add);
    c.keySetter("setIllnessDisplayGroup:", &Contacts_IllnessesController::setAbsenceDisplayGroup);
    c.keySetter("setTotalField:", &Contacts_IllnessesController::setTotalField););

void Contacts_IllnessesController::awakeFromSleep()
{
    ContactsAbsenceListController::awakeFromSleep();
    auto& center = NotificationCenter::defaultCenter();
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get())
        employeeSelection_ = center.observe(&OVDisplayGroupSelectionDidChangeNotification, employees, [this](Notification&) { fetch(nullptr); });
    if (OVDisplayGroup* illnesses = absenceDisplayGroup_.get())
        illnessSelection_ = center.observe(&OVDisplayGroupSelectionDidChangeNotification, illnesses, [this](Notification&) { showTotal(); });
    // Shows a total at once, without waiting for the first change of selection.
    showTotal();
}

void Contacts_IllnessesController::add(Object*) { insertAbsenceForSelectedEmployee(); }

void Contacts_IllnessesController::showTotal()
{
    TextField* total = totalField_.get();
    OVDisplayGroup* illnesses = absenceDisplayGroup_.get();
    if (!total || !illnesses)
        return;
    float days = 0;
    auto selected = illnesses->selectedObjects();
    for (const auto& illness : selected ? selected->elements() : Array::Elements {}) {
        // One illness without a number empties the field instead of showing a partial sum. Days of
        // 2.5 and 3 give 5.5; if the second has none, nothing is shown.
        Ref<Number> counted = as<Number>(illness->valueForKey(*"illnessDays"_s));
        if (!counted) {
            total->setStringValue(*String::string());
            return;
        }
        days += counted->floatValue();
    }
    total->setStringValue(*Number::numberWithFloat(days)->description());
}
