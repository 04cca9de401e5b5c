#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class OVEditingContext;

// Countries: found by code or name, written on letters only when foreign, and their former plain
// membership in the European Union moved into its history when fetched.
class Contacts_Country : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_Country)
public:
    // nil for none and for several (logged).
    static Ref<OVObject> countryForCountryCode(const String& code, OVEditingContext& context);
    // The one country of the name; none found and create: a new one, inserted (not saved); nil for
    // several.
    static Ref<OVObject> countryNamed(const String& name, OVEditingContext& context, bool create);

    // The empty text for Germany ("DE"), else the name.
    Ref<Object> letterRepresentation(OVObject& country);

    void awakeFromFetchInEditingContext(OVEditingContext& context, OVObject& country) override;
};
