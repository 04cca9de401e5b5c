/*
 * Acts on the remark entries of the selected contact: narrows the list, hands an entry on, asks
 * for a resubmission, deletes, and moves entries out of the earlier relationship. Each action
 * looks up its weakly held groups anew and stops when one it needs is not there. The entry actions
 * use the entry group's editing context, the move uses the contact's own. pageIsKey_ governs the
 * move alone.
 */
#include "TessarineBundle/ContactsForms/Contacts_ContactRemarksController.h"

#include "Baserik/Errors/SRErrorManager.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Identities/OVObjectID.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "Platform/Core/Values/Date.h"
#include "Platform/Gui/Application/Application.h"
#include "Platform/Gui/Controls/PopUpButton.h"
#include "TessarineBundle/Contacts/Logic/ContactsClock.h"
#include "TessarineBundle/Contacts/Logic/ContactsDisplayGroups.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsValues.h"
#include "TessarineBundle/ContactsForms/ContactsRemarkForwarding.h"
#include "TessarineBundle/ContactsForms/ContactsResubmission.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_ContactRemarksController, Contacts_ContainerController,
    c.method("pageDidBecomeKey", &Contacts_ContactRemarksController::pageDidBecomeKey);
    c.method("pageDidResignKey", &Contacts_ContactRemarksController::pageDidResignKey);
    c.method("myOnlySwitchClicked:", &Contacts_ContactRemarksController::myOnlySwitchClicked);
    c.method("alert:", &Contacts_ContactRemarksController::alert);
    c.method("deleteEntry:", &Contacts_ContactRemarksController::deleteEntry);
    c.method("forward:", &Contacts_ContactRemarksController::forward);
    c.keySetter("setContactDisplayGroup:", &Contacts_ContactRemarksController::setContactDisplayGroup);
    c.keySetter("setEntryDisplayGroup:", &Contacts_ContactRemarksController::setEntryDisplayGroup);
    c.keySetter("setEmployeeDisplayGroup:", &Contacts_ContactRemarksController::setEmployeeDisplayGroup);
    c.keySetter("setSourcesDisplayGroup:", &Contacts_ContactRemarksController::setSourcesDisplayGroup);
    c.keySetter("setSubmitKindPopUp:", &Contacts_ContactRemarksController::setSubmitKindPopUp);
    c.keySetter("setIncludeAttachmentsSwitch:", &Contacts_ContactRemarksController::setIncludeAttachmentsSwitch);
    c.keySetter("setMyOnlySwitch:", &Contacts_ContactRemarksController::setMyOnlySwitch););

void Contacts_ContactRemarksController::awakeFromSleep()
{
    Contacts_ContainerController::awakeFromSleep();
    if (OVDisplayGroup* contacts = contactDisplayGroup_.get())
        contactChanged_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, contacts, [this](Notification&) {
            // Contacts selected while the page is hidden are not touched. Becoming key only sets
            // the flag, so the move waits for the next change of selection.
            if (pageIsKey_)
                migrateOldEntries();
        });
}

OVEditingContext* Contacts_ContactRemarksController::entriesContext() const
{
    return contactsContextOf(entryDisplayGroup_.get());
}

void Contacts_ContactRemarksController::migrateOldEntries()
{
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    auto* contact = contacts ? as<OVObject>(contacts->selectedObject()) : nullptr;
    OVEditingContext* context = contact ? contact->editingContext() : nullptr;
    // A single entry in the current relationship is enough to stop the move. This also keeps it
    // from running again for a contact once its entries have been moved.
    if (!context || contactsArrayForKey(*contact, "proceedingEntries")->count())
        return;
    Ref<Array> old = contactsArrayForKey(*contact, "proceedingEntriesOld");
    if (!old->count())
        return;
    // This must be read before the loop, because the moves themselves change the context.
    const bool hadChanges = context->hasChanges();
    for (const auto& entry : old->elements())
        contact->addObjectToBothSidesOfRelationshipWithKey(as<OVObject>(entry.get()), *"proceedingEntries"_s);
    // With other edits pending, the moves stay unsaved beside them; otherwise merely selecting a
    // contact would store the user's unfinished work.
    if (!hadChanges)
        context->saveChanges();
}

void Contacts_ContactRemarksController::myOnlySwitchClicked(Object*)
{
    OVDisplayGroup* entries = entryDisplayGroup_.get();
    OVEditingContext* context = entriesContext();
    if (!entries || !context)
        return;
    // Stays null with the switch off, and setting null below takes the restriction off the list
    // again.
    Ref<OVQualifier> own;
    if (contactsSwitchIsOn(myOnlySwitch_)) {
        Ref<OVObject> user = context->currentUser();
        // Without a current user the qualifier is still built, with a null value, rather than left
        // out; leaving it out would show everybody's entries.
        Ref<Object> userId = user ? nilForNull(user->valueForKey(*"userId"_s)) : nullptr;
        own = OVKeyValueQualifier::qualifierWithKey(*"ownerId"_s, Selector("isEqualTo:"), userId.get());
    }
    entries->setQualifier(own.get());
    entries->fetch();
}

void Contacts_ContactRemarksController::alert(Object*)
{
    OVDisplayGroup* entries = entryDisplayGroup_.get();
    OVEditingContext* context = entriesContext();
    // This test comes before the one for a selected entry, so the message appears even when
    // nothing is selected.
    if (context && context->hasChanges()) {
        reportContactsMessage("Contacts_12");
        return;
    }
    auto* entry = entries ? as<OVObject>(entries->selectedObject()) : nullptr;
    if (!entry || !entry->objectID())
        return;
    // The request carries the entry's identity, not the object itself. The third number counts
    // days: asked on 3 March at 10:00, it is for 10 March at 10:00.
    requestResubmission(*this, *entry->objectID(), ContactsClock::now()->dateByAddingYears(0, 0, 7, 0, 0, 0).get(), nullptr);
}

void Contacts_ContactRemarksController::deleteEntry(Object*)
{
    OVDisplayGroup* entries = entryDisplayGroup_.get();
    OVEditingContext* context = entriesContext();
    auto* entry = entries ? as<OVObject>(entries->selectedObject()) : nullptr;
    // The right to delete is asked last, when both the context and the entry are known to exist. A
    // missing selection and a missing right get the same beep.
    if (!context || !entry || !context->deleteAccessGranted(*entry, context->currentUser().get())) {
        Application::beep();
        return;
    }
    entries->deleteSelection();
}

void Contacts_ContactRemarksController::forward(Object*)
{
    OVDisplayGroup* entries = entryDisplayGroup_.get();
    OVDisplayGroup* employees = employeeDisplayGroup_.get();
    OVEditingContext* context = entriesContext();
    auto* entry = entries ? as<OVObject>(entries->selectedObject()) : nullptr;
    auto* receiver = employees ? as<OVObject>(employees->selectedObject()) : nullptr;
    // These three are required. The pop-up and the links group may be missing; the entry is then
    // mailed without attachments.
    if (!context || !entry || !receiver) {
        Application::beep();
        return;
    }
    PopUpButton* kind = submitKindPopUp_.get();
    OVDisplayGroup* sources = sourcesDisplayGroup_.get();
    // No pop-up, no selected item or the first item (index 0) means mail; index 1 and above means
    // resubmission. NotFound is tested by itself, so the comparison with 0 does not depend on its
    // value.
    const bool resubmission = kind && kind->indexOfSelectedItem() != NotFound && kind->indexOfSelectedItem() > 0;
    // With the switch on, all links displayed are passed, not just the selected ones. A null
    // pointer stands for no attachments.
    ContactsRemarkForwarding forwarding {*context, *entry, *receiver, contactsSwitchIsOn(includeAttachmentsSwitch_) && sources ? &sources->displayedObjects() : nullptr};
    // Both ways return a text to show to the user; null is answered with a beep.
    Ref<String> report = resubmission ? forwarding.resubmit() : forwarding.mail();
    if (report)
        SRErrorManager::inputMessage(*report);
    else
        Application::beep();
}
