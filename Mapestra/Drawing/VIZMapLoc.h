#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

class BezierPath;
class Color;
class String;

// A location mark: a disc at the location and, while its caption shows, a ring around it and
// the caption in a white box over it.
class VIZMapLoc : public Object {
    OBJECT_CLASS(VIZMapLoc)
public:
    // The colour comes from a colour text (Color::colorWithString); without one the mark is red.
    VIZMapLoc(Point point, Ref<String> mark, const String* colorText);
    ~VIZMapLoc() override;

    // The point unchanged: marks are not moved off the hint paths.
    static Point shiftedPixelPositionForPoint(Point point, const BezierPath* path);

    Point point() const noexcept { return point_; }
    void setPoint(Point point) noexcept { point_ = point; }
    // Moves the point by (3, 3), so that marks at one place stay apart.
    void driftPoint() noexcept;
    const Ref<String>& mark() const noexcept { return mark_; }
    const Ref<Color>& color() const noexcept { return color_; }
    bool showsMark() const noexcept { return showMark_; }
    void enableMark() noexcept { showMark_ = true; }
    void disableMark() noexcept { showMark_ = false; }
    void drawLoc() const;

private:
    Ref<String> mark_;
    Ref<Color> color_;
    Point point_;
    bool showMark_ = true;
};
