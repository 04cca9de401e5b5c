#pragma once

// A rectangle as left, bottom, right and top in degrees: the bounds of ways and tiles.
struct VIZBounds {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;

    bool operator==(const VIZBounds&) const = default;
};
