/*
 * Handles objects dropped onto a birthday list and writes a dropped person into the selected
 * birthday under "person". The table view learns the accepted pasteboard type here and then hands
 * over the pasteboard to be read.
 */
#include "TessarineBundle/ContactsForms/Contacts_BirthdaysController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"

DEFINE_CLASS(Contacts_BirthdaysController, NativeSuperController,
    c.method("showPersons:", &Contacts_BirthdaysController::showPersons);
    c.keySetter("setBirthdayDisplayGroup:", &Contacts_BirthdaysController::setBirthdayDisplayGroup);
    FormTableViewDragAndDropHandler::registerSelectors(c);
    c.adopts<FormTableViewDragAndDropHandler>(););

void Contacts_BirthdaysController::showPersons(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::persons)); }

Ref<Array> Contacts_BirthdaysController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_BirthdaysController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    // The dropped objects are read into the birthday's own editing context, because the person and
    // the birthday that refers to it must share one. Without a selected birthday there is no
    // context and the drop does nothing.
    auto* birthday = birthdayDisplayGroup_ ? as<OVObject>(birthdayDisplayGroup_->selectedObject()) : nullptr;
    OVEditingContext* context = birthday ? birthday->editingContext() : nullptr;
    if (!pasteboard || !type || !context)
        return;
    // Each person overwrites the one before. Nothing is saved here, so the change stays pending in
    // the context.
    for (const Ref<OVObject>& object : droppedObjects(*pasteboard, *type, *context))
        if (object->entity() && object->entity()->isKindOfEntityNamed(*"Contacts_Person"_s))
            birthday->takeValueForKey(object.get(), *"person"_s);
}
