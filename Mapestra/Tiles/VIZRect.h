#pragma once

#include "Mapestra/Geometry/SRRect.h"
#include "Platform/Core/Geometry/Geometry.h"
#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class DecimalNumber;
class Dictionary;
class String;

// An axis-aligned rectangle in degrees as four exact decimal numbers: x (left), y (bottom), width
// and height. Immutable.
class VIZRect : public Object {
    OBJECT_CLASS(VIZRect)
public:
    VIZRect(Ref<DecimalNumber> x, Ref<DecimalNumber> y, Ref<DecimalNumber> width, Ref<DecimalNumber> height);
    // Each of origin and size taken as a 32-bit float and rounded half up to hundredths.
    explicit VIZRect(const Rect& rect);

    // "x,y,width,height"; nil unless the text has exactly four parts, each a decimal number.
    static Ref<VIZRect> rectWithString(const String& text);
    // Nil when a text is no number.
    static Ref<VIZRect> rectWithxString(const String& x, const String& y, const String& width, const String& height);
    // The rectangle of whole grid cells of the level that covers such a text: its edges snapped
    // to the grid (VIZPoint::roughIntegerForDecimalNumber), reaching one tenth of a degree into the
    // last column and row, which callers step through by the grid step. Nil like rectWithString.
    static Ref<VIZRect> roughIntegerRectWithString(const String& text, int32_t detailLevel);
    static Ref<VIZRect> roughIntegerRectWithString(const String& text);

    const Ref<DecimalNumber>& x() const noexcept { return x_; }
    const Ref<DecimalNumber>& y() const noexcept { return y_; }
    const Ref<DecimalNumber>& width() const noexcept { return width_; }
    const Ref<DecimalNumber>& height() const noexcept { return height_; }
    Ref<DecimalNumber> maxx() const;
    Ref<DecimalNumber> maxy() const;
    // Left, bottom, right and top as doubles.
    SRRect rect() const;

    // "x,y,width,height" and "left,bottom,right,top" (the order of a bounding box of the
    // OpenStreetMap API), each number in its plain decimal text.
    Ref<String> rectString() const;
    Ref<String> boundingBoxString() const;
    // "x", "y", "width" and "height" to the decimals.
    Ref<Dictionary> rectDic() const;
    // "{x,y,width,height}"
    Ref<String> description() const override;

private:
    Ref<DecimalNumber> x_;
    Ref<DecimalNumber> y_;
    Ref<DecimalNumber> width_;
    Ref<DecimalNumber> height_;
};
