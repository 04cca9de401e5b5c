/*
 * Shows, filters and extends a list of relations kept in one display group. Filtering goes through
 * showRelations, which sets a qualifier, nullptr meaning no filter, and fetches again. New
 * relations, from the action or from a drop, go through insertCompanyContactOfPerson, which
 * inserts a row and then sets the person on the selected one. No method here saves; new objects
 * stay in the group's editing context until that is done elsewhere.
 */
#include "TessarineBundle/ContactsForms/Contacts_CompanyContactsController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Gui/Controls/TextField.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "TessarineBundle/ContactsForms/ContactsDroppedObjects.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "TessarineBundle/ContactsForms/Contacts_PersonsController.h"

DEFINE_CLASS(Contacts_CompanyContactsController, NativeSuperController,
    c.method("allClicked:", &Contacts_CompanyContactsController::allClicked);
    c.method("createContact:", &Contacts_CompanyContactsController::createContact);
    c.method("showPerson:", &Contacts_CompanyContactsController::showPerson);
    c.method("seek:", &Contacts_CompanyContactsController::seek);
    c.keySetter("setTableView:", &Contacts_CompanyContactsController::setTableView);
    c.keySetter("setIntermediateDisplayGroup:", &Contacts_CompanyContactsController::setIntermediateDisplayGroup);
    c.keySetter("setNameField:", &Contacts_CompanyContactsController::setNameField);
    c.keySetter("setAllSwitch:", &Contacts_CompanyContactsController::setAllSwitch););

namespace {

Ref<OVQualifier> withoutEnd() { return OVKeyIsNullQualifier::qualifierWithKey(*"to"_s); }

// The time is read once, when the qualifier is built. With now at 14:00, an end at 15:00 passes,
// while one at 13:00 or at exactly 14:00 does not.
Ref<OVQualifier> withoutEndOrEndingLater()
{
    auto later = OVKeyValueQualifier::qualifierWithKey(*"to"_s, Selector("isGreaterThan:"), ContactsClock::now());
    return OVOrQualifier::qualifierWithQualifierArray(*Array::withObjects({withoutEnd(), later}));
}

} // namespace

void Contacts_CompanyContactsController::awakeFromSleep()
{
    sendActionOnReturn(*this, "seek:", {nameField_.get()});
    showRelations(contactsSwitchIsOn(allSwitch_) ? nullptr : withoutEndOrEndingLater().get());
}

// A relation ending tomorrow is listed when the form opens, but is gone after All is switched on
// and off again, because this filter accepts just a null end.
void Contacts_CompanyContactsController::allClicked(Object*)
{
    showRelations(contactsSwitchIsOn(allSwitch_) ? nullptr : withoutEnd().get());
}

void Contacts_CompanyContactsController::showRelations(OVQualifier* qualifier)
{
    if (OVDisplayGroup* relations = intermediateDisplayGroup_.get()) {
        relations->setQualifier(qualifier);
        relations->fetch();
    }
}

void Contacts_CompanyContactsController::insertCompanyContactOfPerson(OVObject* person)
{
    OVDisplayGroup* relations = intermediateDisplayGroup_.get();
    // A failed insert must return here: the selection would still be the earlier one, and the
    // person would be written into an existing relation.
    if (!relations || !relations->insert())
        return;
    if (auto* made = as<OVObject>(relations->selectedObject()))
        made->takeValueForKey(person, *"person"_s);
}

void Contacts_CompanyContactsController::createContact(Object*)
{
    OVDisplayGroup* relations = intermediateDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(relations);
    // Each step gives null when the one before it did, so the single test of the person below
    // covers a missing group, context or entity.
    auto entity = context ? context->entityNamed(*"Contacts_Person"_s, false) : nullptr;
    auto person = entity ? context->createObjectForEntity(entity.get()) : nullptr;
    if (!person)
        return;
    // The person joins the list's own context before the new relation refers to it, so both new
    // objects belong to the same context.
    context->insertObject(*person);
    insertCompanyContactOfPerson(person.get());
}

void Contacts_CompanyContactsController::showPerson(Object*) { openSelectedObjectsViewer(*this, intermediateDisplayGroup_.get(), "person"); }

void Contacts_CompanyContactsController::seek(Object*)
{
    // The cast gives null when the form's owner is of another class, and the text is then not
    // passed on.
    auto* persons = as<Contacts_PersonsController>(filesOwnerForIdentifier(*String::withUTF8(ContactsFormIdentifiers::persons)));
    TextField* field = nameField_.get();
    if (persons && field)
        persons->selectPersonsWithLastnamePrefix(field->stringValue().get());
}

Ref<Array> Contacts_CompanyContactsController::acceptedPboardTypesInTableView(FormTableView*)
{
    return Array::withObjects({String::withUTF8(contactsObjectsPboardType)});
}

void Contacts_CompanyContactsController::tableViewConcludeDragWithPasteboardForPboardType(FormTableView*, Pasteboard* pasteboard, String* type)
{
    OVDisplayGroup* relations = intermediateDisplayGroup_.get();
    OVEditingContext* context = contactsContextOf(relations);
    if (!context || !pasteboard || !type || !type->isEqualToASCII(contactsObjectsPboardType))
        return;
    // A dropped company contact merely supplies its person; the dropped relation itself is not
    // changed. One without a person, or an object of another entity, leaves person null and is
    // skipped. Existing relations are not compared, so two dropped objects with the same person
    // make two relations.
    for (const Ref<OVObject>& dropped : droppedObjects(*pasteboard, *type, *context)) {
        Ref<OVObject> person;
        if (dropped->isKindOfEntityNamed(*"Contacts_CompanyContact"_s))
            person = as<OVObject>(nilForNull(dropped->valueForKey(*"person"_s)));
        else if (dropped->isKindOfEntityNamed(*"Contacts_Person"_s))
            person = dropped;
        if (person)
            insertCompanyContactOfPerson(person.get());
    }
}
