#pragma once

#include "Mapestra/Entities/VIZEntityObject.h"

#include <cstdint>
#include <optional>
#include <vector>

// A multipolygon or boundary relation of a land-use or natural kind ("landuse_..." or
// "natural_..."), drawn as the outline of its outer member ways.
class Relation : public VIZEntityObject {
    OBJECT_CLASS(Relation)
public:
    uint8_t kindCode() const noexcept { return kindCode_; }

    // The outline: the points of the outer ways, each way continuing where the one before ended
    // (the joint taken once); nothing for an empty member id.
    std::optional<std::vector<Point>> nodeValues();

    void awakeFromFetchInEditingContext(OVEditingContext& context) override;

private:
    uint8_t kindCode_ = 255;
};
