/*
 * Drives the form of a single to-do item and the list of such items. In the form, notifications
 * keep the employee selection in step with the item's owner and put the cursor in an empty
 * subject, and submit passes the item on by way of a TXSubmission or the resubmission panel. In
 * the list, the from field, the employee selection and a switch shape a fetch specification that
 * is rebuilt at each fetch. Observer tokens are held as members, since the observers call back
 * into the controller.
 */
#include "TessarineBundle/ContactsForms/Contacts_ToDoItemControllers.h"

#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Logic/Contacts_Employee.h"
#include "TessarineBundle/Contacts/Logic/Contacts_ToDoItem.h"
#include "TessarineBundle/ContactsForms/ContactsFocus.h"
#include "TessarineBundle/ContactsForms/ContactsResubmission.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_ToDoItemController, Contacts_ContainerController,
    c.method("displayGroupDidChangeSelection:", &Contacts_ToDoItemController::displayGroupDidChangeSelection);
    c.method("windowDidBecomeKey:", &Contacts_ToDoItemController::windowDidBecomeKey);
    c.method("submit:", &Contacts_ToDoItemController::submit);
    c.method("generatePDF:", &Contacts_ToDoItemController::generatePDF);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_ToDoItemController::setEmployeeDisplayGroup);
    c.keySetter("setSubjectField:", &Contacts_ToDoItemController::setSubjectField););
DEFINE_CLASS(Contacts_ToDoItemManagerController, Object,
    c.adopts<GSMarkupMadeObject>();
    GSMarkupMadeObject::registerSelectors(c);
    c.method("fetch:", &Contacts_ToDoItemManagerController::fetch);
    c.method("add:", &Contacts_ToDoItemManagerController::add);
    c.method("generatePDF:", &Contacts_ToDoItemManagerController::generatePDF);
    c.keySetter("setFromField:", &Contacts_ToDoItemManagerController::setFromField);
    c.keySetter("setToDoItemDisplayGroup:", &Contacts_ToDoItemManagerController::setToDoItemDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_ToDoItemManagerController::setEmployeeDisplayGroup);
    c.keySetter("setAlsoCompleteSwitch:", &Contacts_ToDoItemManagerController::setAlsoCompleteSwitch););

// The last call brings the employee list in line with an item that was selected before the
// observer existed, for which no notification would come.
void Contacts_ToDoItemController::awakeFromSleep()
{
    Contacts_ContainerController::awakeFromSleep();
    auto& center = NotificationCenter::defaultCenter();
    if (OVDisplayGroup* items = ownerDisplayGroup())
        selectionChanged_ = center.observe(
            &OVDisplayGroupSelectionDidChangeNotification, items, [this](Notification&) { displayGroupDidChangeSelection(nullptr); });
    // The window is reached through the subject field, so without that field, or before it sits in
    // a window, key changes are not observed.
    if (Window* window = subjectField_ ? subjectField_->window() : nullptr)
        windowBecameKey_ = center.observe(&WindowDidBecomeKeyNotification, window, [this](Notification&) { windowDidBecomeKey(nullptr); });
    displayGroupDidChangeSelection(nullptr);
}

// The observers capture this controller, so their tokens are dropped first, then a focus timer
// still waiting is invalidated, and only then does the base class shut down. Otherwise a late
// notification or timer could work on a form that is closing.
void Contacts_ToDoItemController::shutdown()
{
    selectionChanged_ = {};
    windowBecameKey_ = {};
    if (pendingFocus_)
        pendingFocus_->invalidate();
    pendingFocus_ = nullptr;
    Contacts_ContainerController::shutdown();
}

OVObject* Contacts_ToDoItemController::selectedItem() const
{
    OVDisplayGroup* items = ownerDisplayGroup();
    return items ? as<OVObject>(items->selectedObject()) : nullptr;
}

// An item that has a subject is left alone, so returning to its window does not move the cursor.
// The focus is set a turn later, and pendingFocus_ is handed over so that shutdown can cancel it.
void Contacts_ToDoItemController::windowDidBecomeKey(Object*)
{
    OVObject* item = selectedItem();
    if (!item || contactsHasText(item->valueForKey(*"subject"_s).get()))
        return;
    focusFieldAtNextTurn(subjectField_.get(), pendingFocus_);
}

// Finds the employee whose "user" is the same row as the item's "owner". Without an item or an
// employee group the selection stays untouched; with an item whose owner is null or not listed it
// is cleared, so that the previous item's employee does not remain chosen for submit.
void Contacts_ToDoItemController::displayGroupDidChangeSelection(Object*)
{
    OVObject* item = selectedItem();
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    if (!item || !employees)
        return;
    Ref<Object> owner = nilForNull(item->valueForKey(*"owner"_s));
    Object* match = nullptr;
    // The loop runs to the end, so if two displayed employees share the user, the last one is
    // selected.
    for (const Ref<Object>& employee : employees->displayedObjects().elements())
        if (owner && contactsSameRow(nilForNull(employee->valueForKey(*"user"_s).get()), owner.get()))
            match = employee.get();
    SRLog("item %@ employee %@", item, match);
    if (match)
        employees->selectObject(match);
    else
        employees->clearSelection();
}

// Takes one of three ways: the user's own employee asks for the resubmission panel, no chosen
// employee gives a beep, and any other employee gets a new submission.
void Contacts_ToDoItemController::submit(Object*)
{
    OVObject* item = selectedItem();
    OVEditingContext* context = item ? item->editingContext() : nullptr;
    if (!context)
        return;
    auto* chosen = employeeDisplayGroup_ ? as<OVObject>(employeeDisplayGroup_->selectedObject()) : nullptr;
    Ref<OVObject> own = Contacts_Employee::currentEmployeeWithEditingContext(*context);
    // Rows are compared and not pointers, so the chosen object and the one looked up in the
    // context need not be the same instance.
    if (chosen && own && contactsSameRow(chosen, own.get())) {
        if (OVObjectID* objectID = item->objectID()) {
            Ref<Date> today = ContactsClock::now()->dateWithTimeZone(nullptr);
            // Starting from midnight keeps the current time out of both values. On 14 May at 16:20
            // the panel is asked with 15 May 00:00 for the day and 14 May 09:00 for the hour.
            Ref<Date> midnight = Date::dateWithYear(today->yearOfCommonEra(), today->monthOfYear(), today->dayOfMonth(), 0, 0, 0, nullptr);
            requestResubmission(*this, *objectID, midnight->dateByAddingYears(0, 0, 1, 0, 0, 0).get(),
                midnight->dateByAddingYears(0, 0, 0, 9, 0, 0).get());
        }
        return;
    }
    if (!chosen) {
        Application::beep();
        return;
    }
    auto entity = context->entityNamed(*"TXSubmission"_s, false);
    auto submission = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    // A missing entity, a failed creation and a refused insertion all end in the same beep, before
    // any value is set.
    if (!submission || !context->insertObject(*submission)) {
        Application::beep();
        return;
    }
    // The submission refers to the item by the value of its txobjectId, the same pair of keys by
    // which Contacts_ProceedingEntriesController finds its entries. The owner is the chosen
    // employee's user, not the employee row.
    submission->takeValueForKey(item->valueForKey(*"txobjectId"_s).get(), *"targetId"_s);
    submission->takeValueForKey(ContactsClock::now().get(), *"due"_s);
    submission->takeValueForKey(nilForNull(chosen->valueForKey(*"user"_s)).get(), *"owner"_s);
}

// The item itself is printed here, while the list controller below prints itself and answers the
// template's keys.
void Contacts_ToDoItemController::generatePDF(Object*)
{
    OVObject* item = selectedItem();
    if (!item || !printWithSuffix(*item, nullptr))
        Application::beep();
}

// A controller of another class leaves this null, and add then beeps.
void Contacts_ToDoItemManagerController::setFormController(Object* controller) { formController_ = as<FBMarkupController>(controller); }

void Contacts_ToDoItemManagerController::awakeFromSleep()
{
    // The start day is set before the first fetch at the end, which reads it back from the field:
    // on 15 May the field shows 15.03. and the year.
    if (TextField* from = fromField_.get()) {
        Ref<Date> today = ContactsClock::now()->dateWithTimeZone(nullptr);
        from->setStringValue(*today->dateByAddingYears(0, -2, 0, 0, 0, 0)->descriptionWithCalendarFormat(*"%d.%m.%Y"_s));
        sendActionOnReturn(*this, "fetch:", {from});
    }
    // Each change of the chosen employee fetches the list anew, so no separate action is needed
    // for it.
    if (OVDisplayGroup* employees = employeeDisplayGroup_.get())
        employeeSelection_ = NotificationCenter::defaultCenter().observe(
            &OVDisplayGroupSelectionDidChangeNotification, employees, [this](Notification&) { fetch(nullptr); });
    fetch(nullptr);
}

// Replaces the data source's whole fetch specification, so nothing of an earlier filter remains.
// The day and the employee may be null and are passed on as such.
void Contacts_ToDoItemManagerController::fetch(Object*)
{
    OVDisplayGroup* items = toDoItemDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(items);
    if (!context)
        return;
    auto* employee = employeeDisplayGroup_ ? as<OVObject>(employeeDisplayGroup_->selectedObject()) : nullptr;
    Ref<Date> from = dayTypedInField(fromField_.get());
    items->dataSource()->setFetchSpecification(
        Contacts_ToDoItem::toDoItemsOfUser(*context, from.get(), employee, contactsSwitchIsOn(alsoCompleteSwitch_)).get());
    items->fetch();
}

void Contacts_ToDoItemManagerController::add(Object*)
{
    OVDisplayGroup* items = toDoItemDisplayGroup_.get();
    auto* form = formController_.get();
    // The index is the number of displayed objects, so the new item goes to the end of the list.
    if (!items || !items->insertObjectAtIndex(items->displayedObjects().count()) || !form) {
        Application::beep();
        return;
    }
    // The item is the chosen employee's, else the user's own: none is saved without one.
    auto* chosen = employeeDisplayGroup_ ? employeeDisplayGroup_->selectedObject() : nullptr;
    OVEditingContext* context = contactsContextOf(items);
    Ref<Object> employee = chosen ? Ref<Object>(chosen) : context ? Ref<Object>(Contacts_Employee::currentEmployeeWithEditingContext(*context)) : nullptr;
    // The value is written to the group's selected object and the viewer opens that object too, so
    // both rely on the inserted item being the selection.
    if (employee)
        items->setSelectedObjectValue(employee.get(), *"employee"_s);
    form->openViewerForObject(items->selectedObject());
}

void Contacts_ToDoItemManagerController::generatePDF(Object*)
{
    if (!printWithSuffix(*this, nullptr))
        Application::beep();
}

// "employee.name" is matched as one whole key, and gives null without a selected employee. Keys
// not handled here go on to Object.
Ref<Object> Contacts_ToDoItemManagerController::ownValueForKey(const String& key)
{
    auto* employee = employeeDisplayGroup_ ? employeeDisplayGroup_->selectedObject() : nullptr;
    if (key.isEqualToString(&*"from"_s))
        return fromField_ ? Ref<Object>(fromField_->stringValue()) : nullptr;
    if (key.isEqualToString(&*"employee"_s))
        return Ref<Object>(employee);
    if (key.isEqualToString(&*"employee.name"_s))
        return employee ? employee->valueForKey(*"name"_s) : nullptr;
    return Object::ownValueForKey(key);
}

// The key is not looked at: whatever name arrives here gives a copy of the displayed items, so a
// misspelt key in a template yields the list as well.
Ref<Object> Contacts_ToDoItemManagerController::valueForUndefinedKey(const String&)
{
    OVDisplayGroup* items = toDoItemDisplayGroup_.get();
    return items ? items->displayedObjects().copy() : nullptr;
}
