#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// Localities: named places owning a location, belonging to a contact, a timber supplier or
// customer of the logistics modules, or to nobody (a variable transfer location).
class Contacts_Locality : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Locality)
public:
    // The contact, else the timber supplier's company, else the timber customer's contact; nil
    // when the locality belongs to nobody (the logistics keys answer nil where their module is
    // not in the program).
    static Ref<OVObject> ownerOf(OVObject& locality);

    // "name (owner)", the name alone, "(owner)", or for a locality of nobody without a name the
    // variable transfer location with its coordinates.
    Ref<Object> shortDescription(OVObject& locality);
    // The short description with " - zip city" when there is one, and the street on a line of its
    // own.
    Ref<Object> timeTableDescription(OVObject& locality);

    // A new locality has its location at once.
    void awakeFromInsertionInEditingContext(OVEditingContext& context, OVObject& locality) override;
    // "vehicleKindsString" follows the vehicle kinds' names.
    void didChangeProperty(const String& key, OVObject& locality) override;
};
