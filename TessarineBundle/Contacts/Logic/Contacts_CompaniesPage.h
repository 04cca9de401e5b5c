#pragma once

#include "TessarineBundle/Contacts/Logic/ContactsListWebPage.h"

// The companies on the web: found by the beginning of their name, the selected one edited and a
// new one, named "<untitled>", made on the company page (Contacts_CompanyPage). A search without
// text answers a message.
class Contacts_CompaniesPage : public ContactsListWebPage {
    OBJECT_CLASS(Contacts_CompaniesPage)
public:
    Ref<String> resourceName() const override;

protected:
    const char* listOutlet() const override { return "companyDisplayGroup"; }
    std::vector<const char*> searchedKeys() const override { return {"name"}; }
    const char* staffOnlyMessage() const override { return "Contacts_CompaniesStaffOnly"; }
    const Class& objectPageClass() const override;
    Ref<Dictionary> answerToEmptySearch(const Dictionary* sessionInfo, Object* userInfo) override;
    void prepareNewObject(OVObject& company) override;
};
