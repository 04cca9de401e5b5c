#pragma once

#include "Entavo/Objects/OVObject.h"

// A position recorded by a vehicle or a user with a mobile device (entity "TrackRecord" of the
// track-records database). It keeps "fineTile", the key of the 0.01-degree tile of its position,
// current whenever "x" or "y" changes and both are set.
class TrackRecord : public OVObject {
    OBJECT_CLASS(TrackRecord)
public:
    void didChangeProperty(const String* key) override;
};
