#include "TessarineBundle/Contacts/Logic/Contacts_PersonPage.h"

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
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"

DEFINE_CLASS(Contacts_PersonPage, WOPage,
    c.method("save", &Contacts_PersonPage::save);
    c.method("delete", &Contacts_PersonPage::remove););

Ref<String> Contacts_PersonPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::personPage); }

void Contacts_PersonPage::setPerson(OVObject* person)
{
    if (OVDisplayGroup* persons = displayGroupOfOutlet(*this, "personDisplayGroup"))
        persons->setAuxiliaryQualifierForObject(person);
}

Ref<Dictionary> Contacts_PersonPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    if (!databaseUserOfPage(*this))
        return pageWithMessage(*contactsMessage("Contacts_PersonsStaffOnly"), sessionInfo, nullptr);
    Ref<Dictionary> response = WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions);
    if (!populateValuesAndPerformActions && !owningPage_ && sessionInfo) {
        // The list that sent the visitor here, which a save goes back to.
        if (auto* sending = as<WOPage>(sessionInfo->objectForKey("sendingPage")); sending && sending != this) {
            owningPage_ = sending;
            SRLog("memorized _owningPage %@", sending->resourceName().get());
        }
    }
    if (delete_)
        return deletePerson(sessionInfo, userInfo);
    if (save_)
        return backToList(sessionInfo, userInfo);
    return response;
}

Ref<Dictionary> Contacts_PersonPage::deletePerson(const Dictionary* sessionInfo, Object* userInfo)
{
    delete_ = false;
    OVDisplayGroup* persons = displayGroupOfOutlet(*this, "personDisplayGroup");
    auto* person = persons ? as<OVObject>(persons->selectedObject()) : nullptr;
    if (!person)
        return WOPage::processSessionInfo(sessionInfo, userInfo, false);
    if (!person->wasCreatedVeryRecently())
        return pageWithMessage(*contactsMessage("Contacts_42"), sessionInfo, nullptr);
    OVEditingContext* context = editingContext();
    if (!context || !context->deleteAccessGranted(*person, databaseUserOfPage(*this))) {
        auto name = as<String>(nilForNull(person->valueForKey(*"name"_s)));
        return pageWithMessage(*contactsMessage("Contacts_49", {name ? name.get() : String::string().get()}), sessionInfo, nullptr);
    }
    persons->deleteSelection();
    return backToList(sessionInfo, userInfo);
}

Ref<Dictionary> Contacts_PersonPage::backToList(const Dictionary* sessionInfo, Object* userInfo)
{
    save_ = false;
    try {
        if (editingContext())
            editingContext()->saveChanges();
    } catch (const Exception& exception) {
        SRLog("The person was not saved: %@", &exception.reason());
        return pageWithMessage(*webbaraText("The changes could not be saved."), sessionInfo, nullptr);
    }
    if (WOPage* list = owningPage_.get())
        return list->processSessionInfo(sessionInfo, userInfo, false);
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}
