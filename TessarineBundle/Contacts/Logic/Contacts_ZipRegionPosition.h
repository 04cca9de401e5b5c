#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

class OVEditingContext;

// A zip code of a zip region (the region's "positions"); a zip code belongs to one region.
class Contacts_ZipRegionPosition : public OVCustomClassProtocol {
    OBJECT_CLASS(Contacts_ZipRegionPosition)
public:
    // The last stored position of exactly this zip code; nil for none and for a nil text.
    static Ref<OVObject> zipRegionPositionForZip(const String* zip, OVEditingContext& context);
};
