#include "TessarineBundle/Contacts/Logic/Contacts_PersonsPage.h"

#include "Baserik/Logging/SRLog.h"
#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/EditingContexts/OVEditingContext.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Exception.h"
#include "TessarineBundle/Contacts/Logic/ContactsMessages.h"
#include "TessarineBundle/Contacts/Logic/ContactsQualifiers.h"
#include "TessarineBundle/Contacts/Logic/ContactsWebPages.h"
#include "TessarineBundle/Contacts/Logic/Contacts_PersonPage.h"
#include "TessarineBundle/Contacts/Model/ContactsFormIdentifiers.h"
#include "Webbara/Sessions/SRWebSession.h"

DEFINE_CLASS(Contacts_PersonsPage, WOPage,
    c.method("fetch", &Contacts_PersonsPage::fetch);
    c.method("edit", &Contacts_PersonsPage::edit);
    c.method("new", &Contacts_PersonsPage::create););

Ref<String> Contacts_PersonsPage::resourceName() const { return String::withUTF8(ContactsFormIdentifiers::personsPage); }

Contacts_PersonPage* Contacts_PersonsPage::personPage()
{
    auto* webSession = as<SRWebSession>(session());
    return webSession ? as<Contacts_PersonPage>(webSession->pageForClass(Contacts_PersonPage::staticClass())) : nullptr;
}

Ref<Dictionary> Contacts_PersonsPage::processSessionInfo(const Dictionary* sessionInfo, Object* userInfo, bool populateValuesAndPerformActions)
{
    SRLog("PersonPage processSessionInfo %@", resourceName().get());
    if (!databaseUserOfPage(*this))
        return pageWithMessage(*contactsMessage("Contacts_PersonsStaffOnly"), sessionInfo, nullptr);
    forgetUnsavedNewObject(newPerson_, displayGroupOfOutlet(*this, "personDisplayGroup"));
    Ref<Dictionary> response = WOPage::processSessionInfo(sessionInfo, userInfo, populateValuesAndPerformActions);
    if (fetch_)
        return fetchPersons(sessionInfo, userInfo);
    if (!edit_ && !create_)
        return response;
    return editPerson(sessionInfo, userInfo, response);
}

Ref<Dictionary> Contacts_PersonsPage::fetchPersons(const Dictionary* sessionInfo, Object* userInfo)
{
    fetch_ = false;
    auto seekIdent = identForOutlet(*"seekField"_s);
    auto* text = sessionInfo && seekIdent ? as<String>(sessionInfo->objectForKey(*seekIdent)) : nullptr;
    OVDisplayGroup* persons = displayGroupOfOutlet(*this, "personDisplayGroup");
    if (persons && persons->dataSource() && text && text->length() > 0) {
        auto names = Array::withObjects({contactsLikeQualifier(*"firstname"_s, "%@*", *text), contactsLikeQualifier(*"lastname"_s, "%@*", *text)});
        persons->dataSource()->setAuxiliaryQualifier(OVOrQualifier::qualifierWithQualifierArray(*names).get());
        persons->fetch();
    }
    return WOPage::processSessionInfo(sessionInfo, userInfo, false);
}

Ref<Dictionary> Contacts_PersonsPage::editPerson(const Dictionary* sessionInfo, Object* userInfo, const Ref<Dictionary>& response)
{
    OVDisplayGroup* persons = displayGroupOfOutlet(*this, "personDisplayGroup");
    Ref<OVObject> person = persons ? as<OVObject>(persons->selectedObject()) : nullptr;
    Contacts_PersonPage* page = personPage();
    if (create_) {
        create_ = false;
        edit_ = true;
        OVEditingContext* context = persons && persons->dataSource() ? persons->dataSource()->editingContext() : nullptr;
        auto* entity = persons && persons->dataSource() ? persons->dataSource()->entity() : nullptr;
        person = nullptr;
        try {
            // Inserted while the request acts for the session's user, whose the person becomes.
            person = context && entity ? context->createObjectForEntity(entity) : nullptr;
            if (person)
                context->insertObject(*person);
        } catch (const Exception& exception) {
            SRLog("No new person: %@", &exception.reason());
            person = nullptr;
        }
        if (person)
            persons->insertObjects(*Array::withObjects({person}));
        newPerson_ = person.get();
    }
    edit_ = false;
    if (!person || !page)
        return response;
    page->setPerson(person.get());
    return page->processSessionInfo(sessionInfo, userInfo, false);
}
