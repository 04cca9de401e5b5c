#pragma once

#include "TessarineBundle/Contacts/Logic/ContactsListWebPage.h"

// The persons on the web: found by the beginning of their first or last name, the selected one
// edited and a new one made on the person page (Contacts_PersonPage). A search without text leaves
// the list as it was.
class Contacts_PersonsPage : public ContactsListWebPage {
    OBJECT_CLASS(Contacts_PersonsPage)
public:
    Ref<String> resourceName() const override;

protected:
    const char* listOutlet() const override { return "personDisplayGroup"; }
    std::vector<const char*> searchedKeys() const override { return {"firstname", "lastname"}; }
    const char* staffOnlyMessage() const override { return "Contacts_PersonsStaffOnly"; }
    const Class& objectPageClass() const override;
};
