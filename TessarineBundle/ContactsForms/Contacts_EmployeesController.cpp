/*
 * Filters and fills the employee list and creates employees together with their person. Waking
 * selects the default business and then runs the switch action once, so the first list comes about
 * the same way as each later one. The two switches are read afresh at every fetch; no filter state
 * is kept here. Outlets are weak, and each is checked before use.
 */
#include "TessarineBundle/ContactsForms/Contacts_EmployeesController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Gui/Controls/Button.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Company.h"

DEFINE_CLASS(Contacts_EmployeesController, NativeSuperController,
    c.method("switchClicked:", &Contacts_EmployeesController::switchClicked);
    c.method("add:", &Contacts_EmployeesController::add);
    c.keySetter("setBusinessDisplayGroup:", &Contacts_EmployeesController::setBusinessDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_EmployeesController::setEmployeeDisplayGroup);
    c.keySetter("setAlsoInactiveSwitch:", &Contacts_EmployeesController::setAlsoInactiveSwitch);
    c.keySetter("setDriverOnlySwitch:", &Contacts_EmployeesController::setDriverOnlySwitch););

void Contacts_EmployeesController::awakeFromSleep()
{
    // The business is selected before the first fetch, so that the employees are fetched with it
    // already in place.
    if (OVDisplayGroup* businesses = businessDisplayGroup_.get())
        Contacts_Business::forceDefaultBusinessOnDisplayGroup(*businesses);
    switchClicked(nullptr);
}

void Contacts_EmployeesController::switchClicked(Object*)
{
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    if (!employees)
        return;
    // The criteria are joined by AND. With both switches off the list needs a null "inactive";
    // with both on it needs only a non-null "driverId".
    auto criteria = MutableArray::array();
    // A switch that is not connected counts as off, here and below: inactive employees stay hidden
    // and non-drivers stay listed.
    if (!alsoInactiveSwitch_ || alsoInactiveSwitch_->state() == OffState)
        criteria->addObject(OVKeyIsNullQualifier::qualifierWithKey(*"inactive"_s).get());
    if (driverOnlySwitch_ && driverOnlySwitch_->state() != OffState)
        criteria->addObject(OVKeyIsNotNullQualifier::qualifierWithKey(*"driverId"_s).get());
    employees->dataSource()->setAuxiliaryQualifier(OVAndQualifier::qualifierWithQualifierArray(*criteria).get());
    employees->fetch();
}

void Contacts_EmployeesController::add(Object*)
{
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    if (!employees || !employees->insert())
        return;
    // The new employee is reached through the selection, so this relies on insert() having
    // selected it.
    auto* employee = as<OVObject>(employees->selectedObject());
    OVEditingContext* context = employee ? employee->editingContext() : nullptr;
    auto entity = context ? context->entityNamed(*"Contacts_Person"_s, false) : nullptr;
    auto person = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!person)
        return;
    // The person goes into the employee's own editing context, and before the two are linked, so
    // that the relation joins objects of one context.
    context->insertObject(*person);
    employee->takeValueForKey(person.get(), *"person"_s);
}
