/*
 * Runs a web page that shows one object and lets a database user save or delete it. Each request
 * first passes the check for a database user and then the base class; after that the flags delete_
 * and save_ decide whether its response stands or is replaced. Deleting and saving both end in
 * backToList, which stores the changes and goes back to the page remembered as the sender.
 * Refusals and failed saves are answered with a message page.
 */
#include "TessarineBundle/Contacts/Logic/ContactsObjectWebPage.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "Platform/Core/Values/Null.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"

// The action "delete" is bound to a method called remove, because delete is a reserved word in
// C++.
DEFINE_CLASS(ContactsObjectWebPage, WOPage,
    c.method("save", &ContactsObjectWebPage::save);
    c.method("delete", &ContactsObjectWebPage::remove););

// The object is shown by narrowing the outlet's display group to it; without such a group the call
// does nothing.
void ContactsObjectWebPage::setObject(OVObject* object)
{
    if (OVDisplayGroup* shown = displayGroupOfOutlet(*this, objectOutlet()))
        shown->setAuxiliaryQualifierForObject(object);
}

Ref<Dictionary> ContactsObjectWebPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    // Stands before the call to the base class, so that a visitor without a database user can
    // neither fill in values nor set off actions.
    if (!databaseUserOfPage(*this))
        return pageWithMessage(*contactsMessage(staffOnlyMessage()), sessionInfo, nullptr);
    Ref<Dictionary> response = WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions);
    // Remembered once, on a request that only displays the page. Requests that come from this page
    // itself are ignored, as they would make a save lead back here.
    if (!populateValuesAndPerformActions && !owningPage_ && sessionInfo) {
        // The list that sent the visitor here, which a save goes back to.
        if (auto* sending = as<WOPage>(sessionInfo->objectForKey("sendingPage")); sending && sending != this) {
            owningPage_ = sending;
            SRLog("memorized _owningPage %@", sending->resourceName().get());
        }
    }
    // Tested before save_, so a request with both flags set deletes.
    if (delete_)
        return deleteObject(sessionInfo, userInfo);
    if (save_)
        return backToList(sessionInfo, userInfo);
    return response;
}

Ref<Dictionary> ContactsObjectWebPage::deleteObject(const Dictionary* sessionInfo, Object* userInfo)
{
    // Cleared first, so that a refused deletion is not tried again on the next request.
    delete_ = false;
    OVDisplayGroup* shown = displayGroupOfOutlet(*this, objectOutlet());
    auto* object = shown ? as<OVObject>(shown->selectedObject()) : nullptr;
    if (!object)
        return WOPage::processSessionInfo(sessionInfo, userInfo, false);
    // Only an object created very recently can be deleted from this page; others are refused
    // before access rights are looked at.
    if (!object->wasCreatedVeryRecently())
        return pageWithMessage(*contactsMessage("Contacts_42"), sessionInfo, nullptr);
    OVEditingContext* context = editingContext();
    // Without an editing context the rights cannot be checked, which counts as a refusal.
    if (!context || !context->deleteAccessGranted(*object, databaseUserOfPage(*this))) {
        auto name = as<String>(nilForNull(object->valueForKey(*"name"_s)));
        return pageWithMessage(*contactsMessage("Contacts_49", {name ? name.get() : String::string().get()}), sessionInfo, nullptr);
    }
    // The object checked above is this group's selected one, so the selection must not change in
    // between. The deletion is stored by the save in backToList.
    shown->deleteSelection();
    return backToList(sessionInfo, userInfo);
}

Ref<Dictionary> ContactsObjectWebPage::backToList(const Dictionary* sessionInfo, Object* userInfo)
{
    // Cleared before the save, so that a save that fails is not repeated by the next request.
    save_ = false;
    try {
        if (editingContext())
            editingContext()->saveChanges();
    } catch (const Exception& exception) {
        SRLog("The changes were not saved: %@", &exception.reason());
        return pageWithMessage(*webbaraText("The changes could not be saved."), sessionInfo, nullptr);
    }
    // The list is only displayed: with false as the last argument, the values and actions of this
    // request, meant for the present page, are not applied to it.
    if (WOPage* list = owningPage_.get())
        return list->processSessionInfo(sessionInfo, userInfo, false);
    // Without a remembered list the page shows itself again. Calling the base class directly
    // avoids running through this class's own checks and flags a second time.
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}
