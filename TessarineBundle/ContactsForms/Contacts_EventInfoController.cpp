/*
 * Carries out the actions of the entry details on whichever entry is selected at the moment of the
 * call; the entry itself is not stored. Actions work in the entry's own editing context, and many
 * of them beep when they cannot be done. The one object remembered between calls is the locality
 * made last for an alternate location, since making, finding and removing that location depend on
 * it. Waking hooks the controller to three text fields and to the selection, and shutdown() undoes
 * both.
 */
#include "TessarineBundle/ContactsForms/Contacts_EventInfoController.h"

#include "Appterra/Printing/PrintableObjectExtension.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Fetching/OVFetchSpecification.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Model/OVEntity.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Facetta/Windows/GSWindow.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Null.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/TextField.h"
#include "Platform/Gui/Windows/Window.h"
#include "Quarivo/FormWindows/FBMarkupController.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"
#include "TessarineBundle/ContactsForms/ContactsFocus.h"
#include "TessarineBundle/ContactsForms/ContactsResubmission.h"

DEFINE_CLASS(Contacts_EventInfoController, NativeSuperController,
    c.method("displayGroupDidChangeSelection:", &Contacts_EventInfoController::displayGroupDidChangeSelection);
    c.method("mutateToAppointment:", &Contacts_EventInfoController::mutateToAppointment);
    c.method("generatePDF:", &Contacts_EventInfoController::generatePDF);
    c.method("alert:", &Contacts_EventInfoController::alert);
    c.method("showAlternateLocation:", &Contacts_EventInfoController::showAlternateLocation);
    c.method("removeAlternateLocation:", &Contacts_EventInfoController::removeAlternateLocation);
    c.method("showLocation:", &Contacts_EventInfoController::showLocation);
    c.method("showContact:", &Contacts_EventInfoController::showContact);
    c.method("showPersons:", &Contacts_EventInfoController::showPersons);
    c.method("showCompanies:", &Contacts_EventInfoController::showCompanies);
    c.keySetter("setEventDisplayGroup:", &Contacts_EventInfoController::setEventDisplayGroup);
    c.keySetter("setContactField:", &Contacts_EventInfoController::setContactField);
    c.keySetter("setStreetField:", &Contacts_EventInfoController::setStreetField);
    c.keySetter("setCityField:", &Contacts_EventInfoController::setCityField);
    c.keySetter("setToField:", &Contacts_EventInfoController::setToField);
    c.keySetter("setSubjectField:", &Contacts_EventInfoController::setSubjectField);
    c.keySetter("setLocationForm:", &Contacts_EventInfoController::setLocationForm);
    GSTextFieldDragAndDropHandler::registerSelectors(c);
    c.adopts<GSTextFieldDragAndDropHandler>(););

namespace {

// True for entities derived from the named one too; an object without an entity is of no kind.
bool entityIs(OVObject& object, const char* entityName)
{
    return object.entity() && object.entity()->isKindOfEntityNamed(*String::withUTF8(entityName));
}

} // namespace

void Contacts_EventInfoController::awakeFromSleep()
{
    // One handler serves all three fields; dropObject() tells them apart by address.
    for (GSTextField* field : {contactField_.get(), streetField_.get(), cityField_.get()})
        if (field)
            field->setDragAndDropHandler(this);
    if (OVDisplayGroup* entries = eventDisplayGroup_.get())
        selectionChanged_ = NotificationCenter::defaultCenter().observe(
            &OVDisplayGroupSelectionDidChangeNotification, entries, [this](Notification&) { displayGroupDidChangeSelection(nullptr); });
}

void Contacts_EventInfoController::shutdown()
{
    // A field is released only if this controller is still its handler, so that one set later by
    // someone else stays.
    for (GSTextField* field : {contactField_.get(), streetField_.get(), cityField_.get()})
        if (field && field->dragAndDropHandler() == this)
            field->setDragAndDropHandler(nullptr);
    selectionChanged_ = {};
    // A focus change still waiting must not reach the fields after shutdown.
    if (pendingFocus_)
        pendingFocus_->invalidate();
    pendingFocus_ = nullptr;
    madeLocality_ = nullptr;
    NativeSuperController::shutdown();
}

OVObject* Contacts_EventInfoController::selectedEntry() const
{
    return eventDisplayGroup_ ? as<OVObject>(eventDisplayGroup_->selectedObject()) : nullptr;
}

void Contacts_EventInfoController::displayGroupDidChangeSelection(Object*)
{
    OVObject* entry = selectedEntry();
    if (!entry)
        return;
    // After the fields have taken the new entry's values.
    focusFieldAtNextTurn(entityIs(*entry, "Contacts_Holiday") ? toField_.get() : subjectField_.get(), pendingFocus_);
}

// Changes the kind of the existing object instead of copying it, so its identity and values stay.
// An entry that is no memo is left alone, without a beep.
void Contacts_EventInfoController::mutateToAppointment(Object*)
{
    OVObject* entry = selectedEntry();
    OVEditingContext* context = entry ? entry->editingContext() : nullptr;
    if (!context || !entityIs(*entry, "Contacts_Memo"))
        return;
    auto appointment = context->entityNamed(*"Contacts_Appointment"_s, false);
    // Checked before the entry is touched: if the entity or its meta class is missing, the memo
    // stays as it was.
    if (!appointment || !appointment->txclass())
        return;
    // The entity comes first, as the class reference set next has to belong to the new one.
    entry->setEntity(appointment.get());
    context->setClassReferenceForObject(*entry);
}

void Contacts_EventInfoController::generatePDF(Object*)
{
    OVObject* entry = selectedEntry();
    if (!entry || !printWithSuffix(*entry, nullptr))
        Application::beep();
}

void Contacts_EventInfoController::alert(Object*)
{
    OVObject* entry = selectedEntry();
    if (OVObjectID* objectID = entry ? entry->objectID() : nullptr)
        requestEntryResubmission(*this, *objectID, *entry);
}

// Finds the locality by its location, as the entry refers only to the location. The locality made
// here is compared by pointer first, then one is fetched by the location's primary key.
Ref<OVObject> Contacts_EventInfoController::alternateLocality(OVObject& entry) const
{
    auto* location = as<OVObject>(nilForNull(entry.valueForKey(*"alternateLocation"_s).get()));
    OVEditingContext* context = entry.editingContext();
    if (!location || !context)
        return nullptr;
    // One made here and not yet saved is not found by a fetch.
    if (madeLocality_ && madeLocality_->valueForKey(*"location"_s).get() == location)
        return madeLocality_;
    // A location without a primary key cannot be searched for, so the result is null.
    Ref<Object> key = location->primaryKey();
    auto found = key ? context->objectsWithFetchSpecification(*OVFetchSpecification::fetchSpecificationWithEntityName(&*"Contacts_Locality"_s,
                           OVKeyValueQualifier::qualifierWithKey(*"locationId"_s, Selector("isEqualTo:"), key), nullptr))
                     : nullptr;
    return found && found->count() ? Ref<OVObject>(as<OVObject>(found->lastObject())) : nullptr;
}

void Contacts_EventInfoController::showAlternateLocation(Object*)
{
    OVObject* entry = selectedEntry();
    OVEditingContext* context = entry ? entry->editingContext() : nullptr;
    if (!context)
        return;
    // A location is made only when the entry has none; otherwise the existing one is simply shown.
    // A second click therefore opens the form again and makes nothing new.
    if (!nilForNull(entry->valueForKey(*"alternateLocation"_s).get())) {
        auto entity = context->entityNamed(*"Contacts_Locality"_s, false);
        Ref<OVObject> locality = entity ? context->createObjectForEntity(entity.get()) : nullptr;
        if (!locality || !context->insertObject(*locality)) {
            Application::beep();
            return;
        }
        // Remembered before the form opens, so that removing the location again before a save
        // still finds its locality.
        madeLocality_ = locality;
        // The entry gets the location of the locality, not the locality itself.
        entry->takeValueForKey(nilForNull(locality->valueForKey(*"location"_s)).get(), *"alternateLocation"_s);
    }
    if (auto* form = as<GSWindow>(locationForm_.get()))
        form->open();
    else
        Application::beep();
}

void Contacts_EventInfoController::removeAlternateLocation(Object*)
{
    OVObject* entry = selectedEntry();
    if (!entry || !nilForNull(entry->valueForKey(*"alternateLocation"_s).get()))
        return;
    // Looked up before the relation is cleared, because the search starts from the entry's
    // alternate location.
    Ref<OVObject> locality = alternateLocality(*entry);
    entry->takeValueForKey(nullptr, *"alternateLocation"_s);
    // Only a locality is deleted. A location lent by a dropped contact has none, so it is just
    // unlinked and the contact keeps it.
    if (locality && locality->editingContext())
        locality->editingContext()->deleteObject(*locality);
    if (locality == madeLocality_)
        madeLocality_ = nullptr;
}

void Contacts_EventInfoController::showLocation(Object*)
{
    OVObject* entry = selectedEntry();
    auto* location = entry ? as<OVObject>(nilForNull(entry->valueForKey(*"location"_s).get())) : nullptr;
    // The viewer is opened for the object the location belongs to, found by "txobjectId". Without
    // a location or key nothing happens; a key that leads to no object beeps in openViewer().
    Ref<Object> key = location ? nilForNull(location->valueForKey(*"txobjectId"_s)) : nullptr;
    OVEditingContext* context = entry ? entry->editingContext() : nullptr;
    if (key && context)
        openViewer(context->objectWithPrimaryKey(key.get(), *"TXObject"_s).get());
}

void Contacts_EventInfoController::showContact(Object*)
{
    if (OVObject* entry = selectedEntry())
        if (Ref<Object> contact = nilForNull(entry->valueForKey(*"contact"_s)))
            openViewer(contact.get());
}

void Contacts_EventInfoController::openViewer(Object* object)
{
    // The common end of both viewer actions: a null object or a missing form controller gives a
    // beep.
    FBMarkupController* form = formController();
    if (!object || !form) {
        Application::beep();
        return;
    }
    form->openViewerForObject(object);
}

void Contacts_EventInfoController::showPersons(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::persons)); }

void Contacts_EventInfoController::showCompanies(Object*) { filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::companies)); }

Ref<Array> Contacts_EventInfoController::acceptedPboardTypesInTextField(GSTextField*)
{
    return Array::withObjects({String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_EventInfoController::textFieldConcludeDragWithPasteboardForPboardType(GSTextField* field, Pasteboard* pasteboard, String* type)
{
    OVObject* entry = selectedEntry();
    OVEditingContext* context = entry ? entry->editingContext() : nullptr;
    if (!field || !pasteboard || !type || !context)
        return;
    // Objects are applied in turn and each overwrites the same key, so of two contacts dropped on
    // the contact field the second one remains.
    for (const Ref<OVObject>& object : droppedObjects(*pasteboard, *type, *context))
        dropObject(*entry, *object, *field);
}

void Contacts_EventInfoController::dropObject(OVObject& entry, OVObject& object, GSTextField& field)
{
    if (&field == contactField_.get()) {
        // An employee or user stands for its person.
        Ref<OVObject> contact(&object);
        // What is not itself a contact is replaced by its "person", which is tested again below
        // since it may be null or of another kind.
        if (!entityIs(object, "Contacts_Contact"))
            contact = Ref<OVObject>(as<OVObject>(nilForNull(object.valueForKey(*"person"_s).get())));
        if (!contact || !entityIs(*contact, "Contacts_Contact")) {
            Application::beep();
            return;
        }
        entry.takeValueForKey(contact.get(), *"contact"_s);
        return;
    }
    // A field that is none of the three is ignored silently.
    if (&field != streetField_.get() && &field != cityField_.get())
        return;
    // Stricter than the contact field: an employee is not resolved to its person here, but refused
    // with a beep.
    if (!entityIs(object, "Contacts_Contact")) {
        Application::beep();
        return;
    }
    // The location is shared with the contact, not copied. A contact without one clears the
    // entry's alternate location.
    entry.takeValueForKey(nilForNull(object.valueForKey(*"location"_s)).get(), *"alternateLocation"_s);
}
