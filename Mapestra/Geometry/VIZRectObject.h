#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

// One rectangle held as an object, for the map view's lists.
class VIZRectObject : public Object {
    OBJECT_CLASS(VIZRectObject)
public:
    // Nil unless width and height are above 0.
    static Ref<VIZRectObject> initWithRect(const Rect& rect);

    const Rect& rect() const noexcept { return rect_; }

private:
    explicit VIZRectObject(const Rect& rect) : rect_(rect) {}

    Rect rect_;
};
