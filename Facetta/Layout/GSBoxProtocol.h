#pragma once

#include "Platform/Core/Geometry/Geometry.h"

#include <memory>
#include <vector>

class GSBoxViewInfo;

// What a layout manager reads from the box it lays out.
class GSBoxProtocol {
public:
    virtual const std::vector<std::unique_ptr<GSBoxViewInfo>>& viewInfos() const = 0;
    // The box's minimum size; it already holds the gaps and margins.
    virtual Size minimumSizeForContent() = 0;
    virtual bool isForcingAlignmentForDirection(int direction) const { return false; }
    virtual int forcedAlignmentForDirection(int direction) const { return 0; }
    // The common width of the rows of a grid; only grid rows have one.
    virtual double minimumWidthForContent() const { return 0; }

protected:
    ~GSBoxProtocol() = default;
};
