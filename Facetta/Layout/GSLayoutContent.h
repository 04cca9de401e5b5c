#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <optional>
#include <string>

// What a layout entry lays out: a leaf that knows its minimum size, or a box of further entries.
// Views take part through an adapter of this kind, so the layout arithmetic never calls a view.
class GSLayoutContent {
public:
    virtual Size minimumSizeForContent() = 0;
    // Empty when the content leaves its expandability to its tag's alignment.
    virtual std::optional<bool> expandabilityInDirection(int direction) { return std::nullopt; }
    virtual void invalidateMinimumSizeForContent() {}
    // Receives the frame computed for it, already raised to whole points.
    virtual void setLayoutFrame(Rect frame) {}
    // Names the content in log lines.
    virtual std::string layoutDescription() const = 0;

protected:
    ~GSLayoutContent() = default;
};
