#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class BezierPath;
class Object;

// A line drawing of a fixed-slot part (fraction bar, radical sign) in the part's coordinates (y
// downwards), stroked (action 0) or filled (any other action) in black, moved by its offset.
class SDMPathObject : public Object {
    OBJECT_CLASS(SDMPathObject)
public:
    explicit SDMPathObject(Ref<BezierPath> path);
    ~SDMPathObject() override;
    static Ref<SDMPathObject> initWithBezierPath(Ref<BezierPath> path);

    const Ref<BezierPath>& bezierPath() const noexcept { return bezierPath_; }
    int32_t action() const noexcept { return action_; }
    void setAction(int32_t action) noexcept { action_ = action; }
    Point offset() const noexcept { return offset_; }
    void translateXBy(float dx, float dy) noexcept;

    // Draws the path moved by the frame's origin plus the offset into the current graphics
    // context, with the path's own line width.
    void drawWithFrame(Rect frame, Object* view) const;

private:
    Ref<BezierPath> bezierPath_;
    int32_t action_ = 0;
    Point offset_;
};
