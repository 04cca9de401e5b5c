/*
 * Keeps the membership group in step with the selected contact. At waking and at each change of
 * selection, fetch puts the contact's primary key into a qualifier and loads the group.
 * showCompany then goes from the selected membership to its company.
 */
#include "TessarineBundle/ContactsForms/Contacts_ContactMembersController.h"

#include "Entavo/DisplayGroups/OVDataSource.h"
#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Runtime/Selector.h"
#include "TessarineBundle/ContactsForms/ContactsSearchForm.h"

DEFINE_CLASS(Contacts_ContactMembersController, NativeSuperController,
    c.method("showCompany:", &Contacts_ContactMembersController::showCompany);
    c.keySetter("setContactDisplayGroup:", &Contacts_ContactMembersController::setContactDisplayGroup);
    c.keySetter("setIntermediateDisplayGroup:", &Contacts_ContactMembersController::setIntermediateDisplayGroup);
    c.keySetter("setTableView:", &Contacts_ContactMembersController::setTableView););

void Contacts_ContactMembersController::awakeFromSleep()
{
    if (OVDisplayGroup* contacts = contactDisplayGroup_.get())
        contactChanged_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, contacts,
            [this](Notification&) { fetch(); });
    // The observer hears only of later changes, so a contact already selected at waking is handled
    // here.
    fetch();
}

void Contacts_ContactMembersController::fetch()
{
    OVDisplayGroup* memberships = intermediateDisplayGroup_.get();
    if (!memberships || !memberships->dataSource())
        return;
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    auto* contact = contacts ? as<OVObject>(contacts->selectedObject()) : nullptr;
    Ref<Object> key = contact ? contact->primaryKey() : nullptr;
    if (!key) {
        // A person not stored yet belongs to no company.
        memberships->setObjectArray(Array::array().get());
        return;
    }
    // The qualifier must be in place before the fetch that uses it. For a person with the key 42
    // it asks for the rows whose personId equals 42.
    memberships->dataSource()->setAuxiliaryQualifier(OVKeyValueQualifier::qualifierWithKey(*"personId"_s, Selector("isEqualTo:"), key).get());
    memberships->fetch();
}

void Contacts_ContactMembersController::showCompany(Object*)
{
    openSelectedObjectsViewer(*this, intermediateDisplayGroup_.get(), "backTo_Company_company_contacts");
}
