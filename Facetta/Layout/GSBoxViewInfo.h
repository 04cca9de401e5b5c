#pragma once

#include "Facetta/Layout/GSLayoutGeometry.h"
#include "Platform/Core/Values/Range.h"

class GSLayoutContent;

// The layout entry of one child of a box: the child, its tag's alignments, the frame computed for
// it in the box's flipped coordinates, its cached minimum size and, in a grid row, the columns it
// spans. The box that owns the entry keeps the content alive.
class GSBoxViewInfo {
public:
    GSBoxViewInfo(GSLayoutContent& content, int horizontalAlignment, int verticalAlignment);

    GSLayoutContent& content() const noexcept { return *content_; }
    // Takes another content; the cached minimum size then no longer holds.
    void setContent(GSLayoutContent& content);

    Rect rect() const noexcept { return rect_; }
    void setRect(Rect rect) noexcept { rect_ = rect; }
    Range colRange() const noexcept { return colRange_; }
    void setColRange(Range range) noexcept { colRange_ = range; }
    void setLocationLengthForDirection(float location, float length, int direction) noexcept;

    // The content's minimum width (direction 1) or height, measured once until invalidated.
    float minimumLengthForDirection(int direction);
    void invalidateMinimumSizeForContent();

    bool isExpandableInDirection(int direction) const;
    int alignmentForDirection(int direction) const;
    int horizontalAlignment() const noexcept { return horizontalAlignment_; }
    int verticalAlignment() const noexcept { return verticalAlignment_; }

    // Gives the content its computed frame raised to whole points.
    void populateRectToView() const;

private:
    GSLayoutContent* content_;
    int horizontalAlignment_;
    int verticalAlignment_;
    Rect rect_;
    Size minimumSizeForView_;
    bool minimumSizeForViewValid_ = false;
    Range colRange_;
};
