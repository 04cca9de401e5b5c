#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

// The placement rectangle of one child in its parent's coordinates (origin at the parent's
// top-left corner, y downwards).
class SDMRectObject : public Object {
    OBJECT_CLASS(SDMRectObject)
public:
    explicit SDMRectObject(Rect rect = Rect {}) : rect_(rect) {}
    static Ref<SDMRectObject> initWithRect(Rect rect);

    const Rect& rect() const noexcept { return rect_; }
    void setRect(Rect rect) noexcept { rect_ = rect; }
    // Replace one coordinate of the origin.
    void setXOrigin(float x) noexcept { rect_.origin.x = x; }
    void setYOrigin(float y) noexcept { rect_.origin.y = y; }

private:
    Rect rect_;
};
