#pragma once

#include "Entavo/Objects/OVCustomClassProtocol.h"

// The custom logic of the link records ("SDM_Link"): their derived "target", the record a link
// points at. A target holds its links in "referencedByLinks"; the link keeps the foreign key of
// the one target it has, a section, a text object or a bibliography entry.
class SDM_Link : public OVCustomClassProtocol {
    OBJECT_CLASS(SDM_Link)
public:
    // The section, else the text object, else the bibliography entry whose foreign key is set;
    // nil for a link to an outside address.
    Ref<Object> target(OVObject& link);
};
