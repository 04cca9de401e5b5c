#pragma once

#include "Mapestra/Entities/Waybase.h"

// Any way that is no highway: land use, natural areas, buildings, waterways, railways. Its kind
// code comes from "kind".
class Way : public Waybase {
    OBJECT_CLASS(Way)
public:
    // The sums of x and y over the entries with coordinates, each divided by the number of all
    // entries; (0, 0) for a way without entries.
    Point centerPoint();

    void awakeFromFetchInEditingContext(OVEditingContext& context) override;
    void didChangeMapProperty(const String& key) override;
};
