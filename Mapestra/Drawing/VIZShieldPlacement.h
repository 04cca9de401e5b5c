#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Ref.h"

#include <cstdint>
#include <span>
#include <vector>

class String;
class VIZMapShield;

// The road shields of one picture. A highway of kind 0 to 6 with a ref gets a shield at its nodes
// 1, 6, 11, ... (not at node 0), reading the ref without spaces, in the colour of its kind; no
// shield comes within 60 pixels of one placed before, whatever its ref.
class VIZShieldPlacement {
public:
    VIZShieldPlacement();
    ~VIZShieldPlacement();

    // Places the shields of a highway whose nodes lie at the given pixels.
    void addShieldsForHighway(int32_t kind, const String* ref, std::span<const Point> nodePixels);
    const std::vector<Ref<VIZMapShield>>& shields() const noexcept { return shields_; }

private:
    bool isCloseToPlacedShield(Point point) const;

    std::vector<Ref<VIZMapShield>> shields_;
};
