/*
 * Runs the calendar form: it lists appointments and meetings within a range of days, creates new
 * ones for the current employee and links contacts dropped on the list. A search joins its
 * conditions with And, puts them on the list's data source and fetches; it runs once on waking and
 * again on each "fetch:". New entries and drops both work on the list's selection. Nothing here
 * saves the editing context, so additions stay unsaved until that happens elsewhere.
 */
#include "TessarineBundle/ContactsForms/Contacts_AppointmentsController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Model/OVRelationship.h"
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
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Event.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

// The names here are what the form's markup and the Return key use; the drag and drop handler adds
// its own selectors to the same class.
DEFINE_CLASS(Contacts_AppointmentsController, NativeSuperController,
    c.method("fetch:", &Contacts_AppointmentsController::fetch);
    c.method("addAppointment:", &Contacts_AppointmentsController::addAppointment);
    c.method("addMeeting:", &Contacts_AppointmentsController::addMeeting);
    c.method("openEvent:", &Contacts_AppointmentsController::openEvent);
    c.method("showPersons:", &Contacts_AppointmentsController::showPersons);
    c.method("showCompanies:", &Contacts_AppointmentsController::showCompanies);
    FormTableViewDragAndDropHandler::registerSelectors(c);
    c.adopts<FormTableViewDragAndDropHandler>();
    c.keySetter("setEventDisplayGroup:", &Contacts_AppointmentsController::setEventDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_AppointmentsController::setEmployeeDisplayGroup);
    c.keySetter("setFromField:", &Contacts_AppointmentsController::setFromField);
    c.keySetter("setToField:", &Contacts_AppointmentsController::setToField););

namespace {

// Both day limits are conditions on "date" that differ only in the comparison.
Ref<OVQualifier> dayCondition(const char* selector, Ref<Date> day)
{
    return OVKeyValueQualifier::qualifierWithKey(*"date"_s, Selector(selector), std::move(day));
}

} // namespace

void Contacts_AppointmentsController::awakeFromSleep()
{
    // Today is written in the format dayTypedInField() reads, so it takes effect as the lower
    // limit of the first search.
    if (TextField* from = fromField_.get())
        from->setStringValue(*ContactsClock::now()->dateWithTimeZone(nullptr)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s));
    // This form has no radio buttons, hence the null.
    prepareContactsSearchForm(*this, nullptr, {fromField_.get(), toField_.get()});
    // Must follow the filling of the field; earlier, the first list would have no lower limit.
    fetch(nullptr);
}

void Contacts_AppointmentsController::fetch(Object*)
{
    OVDisplayGroup* entries = eventDisplayGroup_.get();
    // contactsContextOf() has to give nil for a missing list, as entries is used below without a
    // further test.
    OVEditingContext* context = contactsContextOf(entries);
    if (!context)
        return;
    auto criteria = MutableArray::array();
    auto kinds = MutableArray::array();
    // One fetch covers both kinds by class id. A kind without an id in this context is left out.
    for (const char* kind : {"Contacts_Appointment", "Contacts_Meeting"})
        if (auto classId = Contacts_Event::classIdOfKind(*context, kind))
            kinds->addObject(classId.get());
    criteria->addObject(OVInQualifier::qualifierWithKey(*"txclassId"_s, kinds).get());
    // Both limits include the day itself, and a field without a readable day adds no condition:
    // with 01.03.2024 in the first field and the second empty, the list runs from 1 March 2024
    // with no end.
    if (auto from = dayTypedInField(fromField_.get()))
        criteria->addObject(dayCondition("isGreaterThanOrEqualTo:", from).get());
    if (auto to = dayTypedInField(toField_.get()))
        criteria->addObject(dayCondition("isLessThanOrEqualTo:", to).get());
    // Private entries of others stay hidden; one made public again (0) is everybody's.
    if (!context->isSuperUser(*context->currentUserName())) {
        auto own = Contacts_Employee::currentEmployeeWithEditingContext(*context);
        // These alternatives are joined with Or and then count as one condition among the others.
        // A user without an employee record is left with the first, and so sees no private
        // entries.
        auto visible = MutableArray::array();
        visible->addObject(OVKeyIsNullOrZeroQualifier::qualifierWithKey(*"private"_s).get());
        if (own && own->primaryKey())
            visible->addObject(OVKeyValueQualifier::qualifierWithKey(*"employeeId"_s, Selector("isEqualTo:"), own->primaryKey()).get());
        criteria->addObject(OVOrQualifier::qualifierWithQualifierArray(*visible).get());
    }
    // The chosen employee narrows the list further without lifting the rule on private entries:
    // picking a colleague shows that colleague's public ones.
    auto* employee = employeeDisplayGroup_ ? as<OVObject>(employeeDisplayGroup_->selectedObject()) : nullptr;
    if (employee && employee->primaryKey())
        criteria->addObject(OVKeyValueQualifier::qualifierWithKey(*"employeeId"_s, Selector("isEqualTo:"), employee->primaryKey()).get());
    entries->dataSource()->setAuxiliaryQualifier(OVAndQualifier::qualifierWithQualifierArray(*criteria).get());
    entries->fetch();
}

// Creates an entry of the given entity, adds it to context and list, selects it and assigns it to
// the current employee.
void Contacts_AppointmentsController::addEntry(const char* entityName)
{
    OVDisplayGroup* entries = eventDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(entries);
    auto employee = context ? Contacts_Employee::currentEmployeeWithEditingContext(*context) : nullptr;
    // Checked before anything is created, so no entry without an employee is left behind.
    if (!employee) {
        reportContactsMessage("Contacts_3");
        return;
    }
    auto entity = context->entityNamed(*String::withUTF8(entityName), false);
    auto entry = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    // The steps run from left to right and the first failure ends the method: the entry must
    // belong to the context before the list takes it.
    if (!entry || !context->insertObject(*entry) || !entries->insertObject(entry.get()))
        return;
    // Selecting has to come first, because the employee is written to whatever object the list has
    // selected.
    entries->selectObject(entry.get());
    entries->setSelectedObjectValue(employee.get(), *"employee"_s);
}

void Contacts_AppointmentsController::addAppointment(Object*) { addEntry("Contacts_Appointment"); }

void Contacts_AppointmentsController::addMeeting(Object*) { addEntry("Contacts_Meeting"); }

void Contacts_AppointmentsController::openEvent(Object*)
{
    Object* entry = eventDisplayGroup_ ? eventDisplayGroup_->selectedObject() : nullptr;
    FBMarkupController* form = formController();
    // Opening needs both a selected entry and a form; lacking either, it beeps.
    if (!entry || !form) {
        Application::beep();
        return;
    }
    form->openViewerForObject(entry);
}

void Contacts_AppointmentsController::showPersons(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::persons)); }

void Contacts_AppointmentsController::showCompanies(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::companies)); }

// The drop method below does not check the entity again, so it depends on this list naming
// contacts alone.
Ref<Array> Contacts_AppointmentsController::acceptedEntityNamesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8("Contacts_Contact")});
}

void Contacts_AppointmentsController::tableViewConcludeDragWithObjectIDsForEntiytName(FormTableView*, Array* objectIDs, String*)
{
    // The target is the selected entry, not the row under the pointer.
    auto* entry = eventDisplayGroup_ ? as<OVObject>(eventDisplayGroup_->selectedObject()) : nullptr;
    OVEditingContext* context = entry ? entry->editingContext() : nullptr;
    OVEntity* entity = entry ? entry->entity() : nullptr;
    std::vector<Ref<OVObject>> contacts;
    // Without identities or a context the loop runs over an empty list; identities that give no
    // object are skipped.
    for (const Ref<Object>& each : objectIDs && context ? objectIDs->elements() : Array::Elements {})
        if (auto* objectID = as<OVObjectID>(each.get()))
            if (Ref<OVObject> contact = context->objectForObjectID(*objectID))
                contacts.push_back(std::move(contact));
    // Also guards the call of back() below, which needs at least one contact.
    if (!entity || contacts.empty())
        return;
    // The entity's relationships decide, not its name. With "contact" there is room for one, so
    // the last one dropped replaces the present value: dropping A, B and C sets C.
    if (entity->findRelationshipNamed(*"contact"_s)) {
        entry->takeValueForKey(contacts.back().get(), *"contact"_s);
        return;
    }
    // With "guests" all dropped contacts are added, and those already there stay. An entity with
    // neither relationship ignores the drop.
    if (entity->findRelationshipNamed(*"guests"_s))
        for (const Ref<OVObject>& contact : contacts)
            entry->addObjectToBothSidesOfRelationshipWithKey(contact.get(), *"guests"_s);
}
