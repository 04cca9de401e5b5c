/*
 * Connects the file form and the folder form to their objects, on top of the privilege handling
 * both inherit from ContactsPrivilegeController. Each form's addUser finds a user, in the file
 * form by way of the selected employee, and hands it to addRow. The date actions and a folder drop
 * write straight into the selected file and do nothing when none is selected. Drops reach the
 * controller only once awakeFromSleep has made it the folder field's handler.
 */
#include "TessarineBundle/ContactsForms/Contacts_FileController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/Contacts_File.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"

DEFINE_CLASS(Contacts_FileController, ContactsPrivilegeController,
    c.method("addUser:", &Contacts_FileController::addUser);
    c.method("resetContemplationDate:", &Contacts_FileController::resetContemplationDate);
    c.method("renew:", &Contacts_FileController::renew);
    c.method("showFolders:", &Contacts_FileController::showFolders);
    c.keySetter("setFileDisplayGroup:", &Contacts_FileController::setFileDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_FileController::setEmployeeDisplayGroup);
    c.keySetter("setFolderField:", &Contacts_FileController::setFolderField);
    GSTextFieldDragAndDropHandler::registerSelectors(c);
    c.adopts<GSTextFieldDragAndDropHandler>(););
DEFINE_CLASS(Contacts_FileFolderController, ContactsPrivilegeController,
    c.method("addUser:", &Contacts_FileFolderController::addUser);
    c.keySetter("setFolderDisplayGroup:", &Contacts_FileFolderController::setFolderDisplayGroup););

void Contacts_FileController::awakeFromSleep()
{
    ContactsPrivilegeController::awakeFromSleep();
    if (GSTextField* field = folderField_.get())
        field->setDragAndDropHandler(this);
}

void Contacts_FileController::addUser(Object*)
{
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    auto* employee = employees ? as<OVObject>(employees->selectedObject()) : nullptr;
    // The user hangs on the employee, not on the list itself. A stored Null counts as no user, so
    // an employee without one passes nil on to addRow.
    Ref<Object> user = employee ? nilForNull(employee->valueForKey(*"user"_s).get()) : nullptr;
    if (!employees) {
        Application::beep();
        return;
    }
    addRow(user.get(), "user", *employees);
}

void Contacts_FileController::resetContemplationDate(Object*)
{
    if (OVObject* file = selectedObject())
        file->takeValueForKey(ContactsClock::now().get(), *"dateOfContemplation"_s);
}

void Contacts_FileController::renew(Object*)
{
    OVObject* file = selectedObject();
    if (!file)
        return;
    // The category comes first: when the file has one, its rule sets the date and the year added
    // below is not used.
    if (nilForNull(file->valueForKey(*"category"_s).get())) {
        Contacts_File::autoSetDateOfExpiryForFile(*file);
        return;
    }
    // The year counts from the expiry date already there, so a file that ends next 10 March ends
    // on 10 March a year later, and renewing early costs no days. Only a file without a date
    // counts from now.
    Ref<Date> from = file->dateForKey(*"dateOfExpiry"_s);
    if (!from)
        from = ContactsClock::now();
    file->takeValueForKey(from->dateByAddingYears(1, 0, 0, 0, 0, 0).get(), *"dateOfExpiry"_s);
}

void Contacts_FileController::showFolders(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::fileFolders)); }

Ref<Array> Contacts_FileController::acceptedPboardTypesInTextField(GSTextField*)
{
    return Array::withObjects({String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_FileController::textFieldConcludeDragWithPasteboardForPboardType(GSTextField*, Pasteboard* pasteboard, String* type)
{
    OVObject* file = selectedObject();
    OVEditingContext* context = editingContext();
    if (!pasteboard || !type || !file || !context)
        return;
    // Each folder overwrites the one before, so of folders A and B dropped together in that order
    // the file ends up in B. An object of another entity only beeps, and the loop goes on with the
    // next.
    for (const Ref<OVObject>& object : droppedObjects(*pasteboard, *type, *context)) {
        OVEntity* entity = object->entity();
        if (!entity || !entity->isKindOfEntityNamed(*"Contacts_FileFolder"_s)) {
            Application::beep();
            continue;
        }
        file->takeValueForKey(object.get(), *"backTo_FileFolder_files"_s);
    }
}

void Contacts_FileFolderController::addUser(Object*)
{
    if (OVDisplayGroup* users = userDisplayGroup_.get())
        addRow(users->selectedObject(), "user", *users);
    else
        Application::beep();
}
