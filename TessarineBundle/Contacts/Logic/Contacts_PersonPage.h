#pragma once

#include "TessarineBundle/Contacts/Logic/ContactsObjectWebPage.h"

// One person on the web, reached from the persons list (Contacts_PersonsPage): its names saved, or
// the person deleted while it is new.
class Contacts_PersonPage : public ContactsObjectWebPage {
    OBJECT_CLASS(Contacts_PersonPage)
public:
    Ref<String> resourceName() const override;

protected:
    const char* objectOutlet() const override { return "personDisplayGroup"; }
    const char* staffOnlyMessage() const override { return "Contacts_PersonsStaffOnly"; }
};
