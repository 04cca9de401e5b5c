#pragma once

#include "Platform/Core/Notifications/NotificationCenter.h"
#include "TessarineBundle/ContactsForms/Contacts_CompanyContactsController.h"

// The people of a contact that is a company, on a page of the contact's form: the selected contact
// is the company group's only object and its master, whose company contacts the page lists as the
// Contacts page of a company does; a person (or no contact) empties it. The page follows the
// contact only while it is shown and catches up as it is shown again. Its outlets are connected by
// the form's markup.
class Contacts_ContactContactsController : public Contacts_CompanyContactsController {
    OBJECT_CLASS(Contacts_ContactContactsController)
public:
    void awakeFromSleep() override;
    void pageDidBecomeKey();
    void pageDidResignKey() { pageIsKey_ = false; }
    void fetch();

    // Outlets.
    void setContactDisplayGroup(OVDisplayGroup* group) { contactDisplayGroup_ = group; }
    void setCompanyDisplayGroup(OVDisplayGroup* group) { companyDisplayGroup_ = group; }

private:
    void contactChanged();

    WeakRef<OVDisplayGroup> contactDisplayGroup_;
    WeakRef<OVDisplayGroup> companyDisplayGroup_;
    bool pageIsKey_ = false;
    ObserverToken subjectChanged_;
    ObserverToken selectionChanged_;
};
