/*
 * Passes the selection of the contact group on to the company group. Both notifications of the
 * contact group end in contactChanged, which fetches while the page is key and otherwise clears
 * the company group, so no former company stays behind a hidden page. Becoming key fetches again
 * to make up for what was skipped.
 */
#include "TessarineBundle/ContactsForms/Contacts_ContactContactsController.h"

#include "Entavo/DisplayGroups/OVDisplayGroup.h"
#include "Entavo/Objects/OVObject.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(Contacts_ContactContactsController, Contacts_CompanyContactsController,
    c.method("pageDidBecomeKey", &Contacts_ContactContactsController::pageDidBecomeKey);
    c.method("pageDidResignKey", &Contacts_ContactContactsController::pageDidResignKey);
    c.keySetter("setContactDisplayGroup:", &Contacts_ContactContactsController::setContactDisplayGroup);
    c.keySetter("setCompanyDisplayGroup:", &Contacts_ContactContactsController::setCompanyDisplayGroup););

void Contacts_ContactContactsController::awakeFromSleep()
{
    Contacts_CompanyContactsController::awakeFromSleep();
    if (OVDisplayGroup* contacts = contactDisplayGroup_.get()) {
        auto changed = [this](Notification&) { contactChanged(); };
        subjectChanged_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSubjectChangedNotification, contacts, changed);
        selectionChanged_ = NotificationCenter::defaultCenter().observe(&OVDisplayGroupSelectionDidChangeNotification, contacts, changed);
    }
}

void Contacts_ContactContactsController::pageDidBecomeKey()
{
    // fetch does not look at this flag; it decides what contactChanged does from now on.
    pageIsKey_ = true;
    fetch();
}

void Contacts_ContactContactsController::contactChanged()
{
    if (pageIsKey_)
        fetch();
    else if (OVDisplayGroup* companies = companyDisplayGroup_.get())
        companies->setAuxiliaryQualifierForObject(nullptr);
}

void Contacts_ContactContactsController::fetch()
{
    OVDisplayGroup* companies = companyDisplayGroup_.get();
    if (!companies)
        return;
    OVDisplayGroup* contacts = contactDisplayGroup_.get();
    auto* contact = contacts ? as<OVObject>(contacts->selectedObject()) : nullptr;
    // Only a contact that passes the entity test is handed on. The call below is made with null
    // too, since skipping it would leave the previous company in the group.
    OVObject* company = contact && contact->isKindOfEntityNamed(*"Contacts_Company"_s) ? contact : nullptr;
    companies->setAuxiliaryQualifierForObject(company);
}
