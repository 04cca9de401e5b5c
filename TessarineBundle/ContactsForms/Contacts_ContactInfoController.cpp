/*
 * Ties the birthday switch, the role button and the map to the contact selected at the moment of
 * the click. showBirthdayEntry sets the switch from the model, while calendarSwitchClicked changes
 * the model from the switch. Changes are made in the contact's own editing context and are not
 * saved here.
 */
#include "TessarineBundle/ContactsForms/Contacts_ContactInfoController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/Button.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"
#include "TessarineBundle/ContactsForms/ContactsSharedMap.h"

DEFINE_CLASS(Contacts_ContactInfoController, Contacts_ObjectWithLocationInfoController,
    c.method("calendarSwitchClicked:", &Contacts_ContactInfoController::calendarSwitchClicked);
    c.method("becomeNAKMember:", &Contacts_ContactInfoController::becomeNAKMember);
    c.method("showMap:", &Contacts_ContactInfoController::showMap);
    c.adopts<SRMapViewGenericClientProtocol>();
    c.keySetter("setContactDisplayGroup:", &Contacts_ContactInfoController::setContactDisplayGroup);
    c.keySetter("setCalendarSwitch:", &Contacts_ContactInfoController::setCalendarSwitch););

namespace {

constexpr int Yearly = 4;

} // namespace

void Contacts_ContactInfoController::awakeFromSleep()
{
    if (OVDisplayGroup* contacts = contactDisplayGroup_.get())
        contactChanged_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, contacts,
            [this](Notification&) { showBirthdayEntry(); });
    showBirthdayEntry();
}

// The base class's object is used only when no contact group is connected. With a group but
// nothing selected the result is null, which the callers here test for.
OVObject* Contacts_ContactInfoController::objectWithLocationToShow()
{
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    return contacts ? as<OVObject>(contacts->selectedObject()) : Contacts_ObjectWithLocationInfoController::objectWithLocationToShow();
}

void Contacts_ContactInfoController::showBirthdayEntry()
{
    OVObject* contact = objectWithLocationToShow();
    if (Button* button = calendarSwitch_.get())
        button->setState(contact && contactsModelValue(*contact, "birthdayEvent") ? OnState : OffState);
}

void Contacts_ContactInfoController::calendarSwitchClicked(Object*)
{
    OVObject* contact = objectWithLocationToShow();
    OVEditingContext* context = contact ? contact->editingContext() : nullptr;
    if (!context)
        return;
    // Both branches need the present entry: off deletes it, on refuses if there is one. The Ref
    // still holds it after the contact's link to it is cleared.
    Ref<OVObject> entry = as<OVObject>(contactsModelValue(*contact, "birthdayEvent"));
    if (!contactsSwitchIsOn(calendarSwitch_)) {
        // The link goes before the object, so the contact does not point to a deleted entry. With
        // no entry, switching off just writes null.
        contact->takeValueForKey(nullptr, *"birthdayEvent"_s);
        if (entry)
            context->deleteObject(*entry);
        return;
    }
    Ref<Date> birthday = as<Date>(contactsModelValue(*contact, "birthday"));
    auto entity = context->entityNamed(*"Contacts_Birthday"_s, false);
    // An object is created only when there is no entry yet, the birthday is known and the entity
    // is found. Otherwise it stays null and takes the refusal below, so a person does not get a
    // second entry.
    Ref<OVObject> made = !entry && birthday && entity ? context->createObjectForEntity(entity.get()) : nullptr;
    // The insertion comes before any value is set, so a refusal leaves the contact as it was. The
    // click has already flipped the button, and showBirthdayEntry puts it back: on with an
    // existing entry, off without one.
    if (!made || !context->insertObject(*made)) {
        showBirthdayEntry();
        Application::beep();
        return;
    }
    Ref<String> name = as<String>(contactsModelValue(*contact, "fullname"));
    made->takeValueForKey(String::format("Geb. %@", name ? name.get() : &*""_s).get(), *"subject"_s);
    made->takeValueForKey(Number::numberWithInt(Yearly).get(), *"iteration"_s);
    made->takeValueForKey(birthday.get(), *"date"_s);
    made->takeValueForKey(contact, *"person"_s);
    // The entry's person and the contact's birthdayEvent are both set; the second is what
    // showBirthdayEntry and the next click read.
    contact->takeValueForKey(made.get(), *"birthdayEvent"_s);
}

void Contacts_ContactInfoController::becomeNAKMember(Object*)
{
    if (OVObject* contact = objectWithLocationToShow())
        contact->takeRole(*"NAKMember"_s);
}

void Contacts_ContactInfoController::showMap(Object* sender)
{
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    // One selected contact, or none, takes the base class's way. From two on, this controller is
    // passed along as the map's client, so that picks come back to selectObjectsWithObjectIDs.
    if (contacts && contacts->selectedObjects()->count() >= 2)
        showOnSharedMap(*contacts->selectedObjects(), *this);
    else
        showObjectLocation(sender);
}

void Contacts_ContactInfoController::selectObjectsWithObjectIDs(Array* objectIDs)
{
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    if (!contacts)
        return;
    auto picked = mapPickedObjectsOfGroup(*contacts, objectIDs);
    if (picked->count() > 0)
        contacts->selectObjects(*picked);
}

OVEditingContext* Contacts_ContactInfoController::editingContext()
{
    return contactsContextOf(contactDisplayGroup_.get());
}
