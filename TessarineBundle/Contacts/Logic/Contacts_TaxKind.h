#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class OVEditingContext;

// VAT classes with a rate that changes over time ("rate" read at a date with
// valueForKey:atTime:). Two kinds have a fixed meaning for the commercial documents: "S-0", the
// zero kind, and "S-19", the default kind. Both are remembered per database for the life of the
// process once found: an object id names one row only within one database.
class Contacts_TaxKind : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_TaxKind)
public:
    // The kind that ever had a rate below 0.001 ("S-0" among several); made and inserted (not
    // saved) with the rate 0 from now when there is none.
    static Ref<OVObject> zeroTaxKindForEditingContext(OVEditingContext& context);
    // YES only for the very object zeroTaxKindForEditingContext answers in the kind's context.
    static bool isZeroTaxKind(OVObject* taxKind);
    // The kind "S-19"; nil while there is none. Once found it is kept, also after a rename.
    static Ref<OVObject> defaultTaxKindForEditingContext(OVEditingContext& context);
};
