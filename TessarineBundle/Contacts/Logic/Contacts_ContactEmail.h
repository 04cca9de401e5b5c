#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// The link between a contact and an e-mail record. The last link of a mail takes the mail with
// it: deleting it deletes the e-mail record, with what the record's own logic does then.
class Contacts_ContactEmail : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_ContactEmail)
public:
    std::shared_ptr<Exception> validateForDelete(OVObject& link) override;
};
