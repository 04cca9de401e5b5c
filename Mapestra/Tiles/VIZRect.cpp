/*
 * Holds a rectangle as origin and size in decimal and derives its right and top edges when asked.
 * Texts enter through rectWithString, which splits them and leaves the parsing to rectWithxString;
 * roughIntegerRectWithString builds on that and snaps the edges to the tile grid through VIZPoint.
 * rectString can be read back by rectWithString. boundingBoxString looks alike but must not be,
 * since its right and top would be taken for width and height.
 */
#include "Mapestra/Tiles/VIZRect.h"

#include "Baserik/Numbers/SRNumberExtension.h"
#include "Mapestra/Tiles/VIZCoordinateText.h"
#include "Mapestra/Tiles/VIZPoint.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Collections/Dictionary.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/String.h"

#include <cstdlib>

DEFINE_CLASS(VIZRect, Object,
    c.keyAccessor("x", &VIZRect::x);
    c.keyAccessor("y", &VIZRect::y);
    c.keyAccessor("width", &VIZRect::width);
    c.keyAccessor("height", &VIZRect::height);
    c.keyAccessor("maxx", &VIZRect::maxx);
    c.keyAccessor("maxy", &VIZRect::maxy);
    c.keyAccessor("rectString", &VIZRect::rectString);
    c.keyAccessor("boundingBoxString", &VIZRect::boundingBoxString);
    c.keyAccessor("rectDic", &VIZRect::rectDic););

namespace {

// Tenths of a degree as degrees, rounded half up to hundredths.
Ref<DecimalNumber> degreesOfTenths(int32_t tenths)
{
    // The mantissa is unsigned, so the sign travels separately: -53 becomes 53 with exponent -1
    // and a minus, which is -5.3. llabs widens first, so even the smallest int32_t has a
    // magnitude.
    const auto magnitude = static_cast<unsigned long long>(std::llabs(tenths));
    return DecimalNumber::decimalNumberWithMantissa(magnitude, -1, tenths < 0)->decimalNumberByRoundingToScale(2, RoundingMode::HalfUp);
}

} // namespace

VIZRect::VIZRect(Ref<DecimalNumber> x, Ref<DecimalNumber> y, Ref<DecimalNumber> width, Ref<DecimalNumber> height)
    : x_(std::move(x))
    , y_(std::move(y))
    , width_(std::move(width))
    , height_(std::move(height))
{
}

VIZRect::VIZRect(const Rect& rect)
    : VIZRect(decimalWithFloat(static_cast<float>(rect.origin.x)), decimalWithFloat(static_cast<float>(rect.origin.y)),
          decimalWithFloat(static_cast<float>(rect.size.width)), decimalWithFloat(static_cast<float>(rect.size.height)))
{
}

Ref<VIZRect> VIZRect::rectWithString(const String& text)
{
    Ref<Array> parts = text.componentsSeparatedByString(*","_s);
    if (parts->count() != 4)
        return nullptr;
    // The references point into parts, which must live until rectWithxString returns. The count
    // check above keeps the four indexes in range.
    auto part = [&](size_t index) -> const String& { return *static_cast<const String*>(parts->objectAtIndex(index)); };
    return rectWithxString(part(0), part(1), part(2), part(3));
}

Ref<VIZRect> VIZRect::rectWithxString(const String& x, const String& y, const String& width, const String& height)
{
    Ref<DecimalNumber> values[] = {decimalCoordinate(x), decimalCoordinate(y), decimalCoordinate(width), decimalCoordinate(height)};
    for (const auto& value : values) {
        if (!value)
            return nullptr;
    }
    return make<VIZRect>(values[0], values[1], values[2], values[3]);
}

Ref<VIZRect> VIZRect::roughIntegerRectWithString(const String& text, int32_t detailLevel)
{
    Ref<VIZRect> given = rectWithString(text);
    if (!given)
        return nullptr;
    auto rough = [detailLevel](const DecimalNumber& value) { return VIZPoint::roughIntegerForDecimalNumber(value, detailLevel); };
    const int32_t left = rough(*given->x());
    // The right edge is snapped, not the width: with a grid step of 1, a rectangle from 5.9 to 6.1
    // is only 0.2 wide yet touches columns 5 and 6.
    const int32_t right = rough(*given->maxx());
    const int32_t bottom = rough(*given->y());
    const int32_t top = rough(*given->maxy());
    // For that rectangle left is 50 and right 60, so the width is 60 - 50 + 1 = 11 tenths, or 1.1.
    // Steps of 1 from 5 up to 6.1 then meet both columns. Without the added tenth, a rectangle
    // within one column would have no width at all.
    return make<VIZRect>(degreesOfTenths(left), degreesOfTenths(bottom), degreesOfTenths(right - left + 1), degreesOfTenths(top - bottom + 1));
}

Ref<VIZRect> VIZRect::roughIntegerRectWithString(const String& text) { return roughIntegerRectWithString(text, 2); }

Ref<DecimalNumber> VIZRect::maxx() const { return x_->decimalNumberByAdding(*width_); }

Ref<DecimalNumber> VIZRect::maxy() const { return y_->decimalNumberByAdding(*height_); }

SRRect VIZRect::rect() const
{
    // The far edges are summed in decimal and converted afterwards, which avoids adding two
    // already rounded doubles.
    return SRRect {x_->doubleValue(), y_->doubleValue(), maxx()->doubleValue(), maxy()->doubleValue()};
}

Ref<String> VIZRect::rectString() const { return String::format("%@,%@,%@,%@", x_, y_, width_, height_); }

Ref<String> VIZRect::boundingBoxString() const { return String::format("%@,%@,%@,%@", x_, y_, maxx(), maxy()); }

Ref<Dictionary> VIZRect::rectDic() const
{
    return Dictionary::withEntries({{"x"_s, x_}, {"y"_s, y_}, {"width"_s, width_}, {"height"_s, height_}});
}

Ref<String> VIZRect::description() const { return String::format("{%@,%@,%@,%@}", x_, y_, width_, height_); }
