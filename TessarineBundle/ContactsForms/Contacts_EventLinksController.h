#pragma once

#include "TessarineBundle/ContactsForms/Contacts_ContainerController.h"

// The links page of the entry viewer: the documents, mails and objects linked to the entry the
// viewer shows, made and opened as every container of links makes and opens them.
class Contacts_EventLinksController : public Contacts_ContainerController {
    OBJECT_CLASS(Contacts_EventLinksController)
public:
    void setEventDisplayGroup(OVDisplayGroup* group) { setOwnerDisplayGroup(group); }
};
