#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// A class (category) of contacts. Assigned to a profit centre it belongs to that centre's
// business; taken from its profit centre it belongs to no business.
class Contacts_ContactClass : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_ContactClass)
public:
    void didChangeProperty(const String& key, OVObject& contactClass) override;
};
