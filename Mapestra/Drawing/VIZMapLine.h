#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

class BezierPath;
class Color;
class String;

// A hint line over the map (a route, an arrival or departure path), drawn 8 points wide and
// translucent, optionally with an arrow head at its end.
class VIZMapLine : public Object {
    OBJECT_CLASS(VIZMapLine)
public:
    // A name "R_G_B_x" (exactly four parts, the fourth not read) gives the colour R/255, G/255,
    // B/255 at alpha 0.4; any other name only names the colour (see drawLine).
    explicit VIZMapLine(Ref<String> colorName);
    explicit VIZMapLine(Ref<Color> color);
    ~VIZMapLine() override;

    BezierPath& bezierPath() const noexcept { return *bezierPath_; }
    void setBezierPath(Ref<BezierPath> path);
    const Ref<Color>& color() const noexcept { return color_; }
    const Ref<String>& colorName() const noexcept { return colorName_; }
    bool drawThick() const noexcept { return drawThick_; }
    void setDrawThick(bool drawThick) noexcept { drawThick_ = drawThick; }

    // The first point starts the line, every later one continues it.
    void addPoint(Point point);
    // Marks the line thick and, when it has two points at least, adds an arrow head at its end:
    // two strokes 17 points long, turned 0.7 radians either way from the last segment. The line
    // is then stroked with round caps; other paths keep theirs.
    void addArrow();
    // Strokes the line 8 wide in its colour, else by its name in red, green or blue, and in
    // purple for any other name, each at alpha 0.4; nothing without colour and name.
    void drawLine() const;

private:
    Ref<Color> color_;
    Ref<String> colorName_;
    Ref<BezierPath> bezierPath_;
    bool started_ = false;
    bool drawThick_ = false;
};
