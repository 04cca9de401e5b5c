#pragma once

#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

class Color;
class Dictionary;
class String;

// A road number in a coloured oval with a white outline, centred on its point.
class VIZMapShield : public Object {
    OBJECT_CLASS(VIZMapShield)
public:
    VIZMapShield(Point point, Ref<String> ref, Ref<Color> color);
    ~VIZMapShield() override;

    Point point() const noexcept { return point_; }
    const Ref<String>& ref() const noexcept { return ref_; }
    const Ref<Color>& color() const noexcept { return color_; }
    // White bold system font of size 11, for the calling thread.
    static const Dictionary& attributes();
    // The size of the text, measured once.
    Size size() const;
    // Where the text starts: the point less half the size.
    Point origin() const;
    // The text's box widened by 2 on either side.
    Rect labelRect() const;
    // Fills the oval of labelRect grown by 2 in the colour, strokes the oval of labelRect in
    // white and draws the text over it.
    void drawShield() const;

private:
    Ref<String> ref_;
    Ref<Color> color_;
    Point point_;
    mutable Size stringSize_;
};
