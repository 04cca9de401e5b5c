#pragma once

#include "TessarineBundle/Contacts/Logic/ContactsObjectWebPage.h"

// One company on the web, reached from the companies list (Contacts_CompaniesPage): its name and
// short name saved, or the company deleted while it is new.
class Contacts_CompanyPage : public ContactsObjectWebPage {
    OBJECT_CLASS(Contacts_CompanyPage)
public:
    Ref<String> resourceName() const override;

protected:
    const char* objectOutlet() const override { return "companyDisplayGroup"; }
    const char* staffOnlyMessage() const override { return "Contacts_CompaniesStaffOnly"; }
};
