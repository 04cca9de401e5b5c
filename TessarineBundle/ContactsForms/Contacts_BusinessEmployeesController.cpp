/*
 * Fills the employee display group with the employees of the business selected in the other
 * display group. One method, fetch, does this at the start, on each change of the business
 * selection and as a form action. It narrows the data source by a qualifier built anew each time.
 */
#include "TessarineBundle/ContactsForms/Contacts_BusinessEmployeesController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_BusinessEmployeesController, NativeSuperController,
    c.method("fetch:", &Contacts_BusinessEmployeesController::fetch);
    c.method("showPerson:", &Contacts_BusinessEmployeesController::showPerson);
    c.method("showPersons:", &Contacts_BusinessEmployeesController::showPersons);
    c.keySetter("setBusinessDisplayGroup:", &Contacts_BusinessEmployeesController::setBusinessDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_BusinessEmployeesController::setEmployeeDisplayGroup);
    c.keySetter("setAlsoInactiveSwitch:", &Contacts_BusinessEmployeesController::setAlsoInactiveSwitch););

void Contacts_BusinessEmployeesController::awakeFromSleep()
{
    // The observer hands over no sender, as fetch reads the selection itself. The call below it
    // fills the list for the business already selected, which no notification announces.
    if (OVDisplayGroup* businesses = businessDisplayGroup_.get())
        businessChanged_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, businesses,
            [this](Notification&) { fetch(nullptr); });
    fetch(nullptr);
}

void Contacts_BusinessEmployeesController::fetch(Object*)
{
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    if (!employees || !employees->dataSource())
        return;
    OVDisplayGroup* businesses = businessDisplayGroup_.get();
    auto* business = businesses ? as<OVObject>(businesses->selectedObject()) : nullptr;
    Ref<Object> key = business ? business->primaryKey() : nullptr;
    if (!key) {
        // A business not stored yet has no employees.
        employees->setObjectArray(Array::array().get());
        // Returning here also leaves the previous qualifier in place unused; the next business
        // with a key replaces it before fetching.
        return;
    }
    auto criteria = MutableArray::array();
    // Both criteria are joined by "and": with the switch off, a business with key 12 gives
    // businessId equal to 12 and inactive null; with it on, the second part is left out.
    criteria->addObject(OVKeyValueQualifier::qualifierWithKey(*"businessId"_s, Selector("isEqualTo:"), key).get());
    if (!contactsSwitchIsOn(alsoInactiveSwitch_))
        criteria->addObject(OVKeyIsNullQualifier::qualifierWithKey(*"inactive"_s).get());
    // The qualifier must be set before the fetch, which would otherwise still list the employees
    // of the business selected before.
    employees->dataSource()->setAuxiliaryQualifier(OVAndQualifier::qualifierWithQualifierArray(*criteria).get());
    employees->fetch();
}

void Contacts_BusinessEmployeesController::showPerson(Object*) { openSelectedObjectsViewer(*this, employeeDisplayGroup_.get(), "person"); }

void Contacts_BusinessEmployeesController::showPersons(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::persons)); }
