/*
 * Parses coordinate texts into decimal points and turns single decimals into the integers of the
 * map grid. pointWithString only splits its text and leaves the parsing to pointWithxString, which
 * makes a point only when both halves are numbers. The integer conversions need no point, and both
 * round down, so negative coordinates move away from zero.
 */
#include "Mapestra/Tiles/VIZPoint.h"

#include "Mapestra/Tiles/VIZCoordinateText.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/String.h"

#include <cmath>

DEFINE_CLASS(VIZPoint, Object,
    c.keyAccessor("x", &VIZPoint::x);
    c.keyAccessor("y", &VIZPoint::y););

VIZPoint::VIZPoint(Ref<DecimalNumber> x, Ref<DecimalNumber> y) : x_(std::move(x)), y_(std::move(y)) {}

Ref<VIZPoint> VIZPoint::pointWithString(const String& text)
{
    Ref<String> x, y;
    if (!splitAtFirstUnderscore(text, x, y))
        return nullptr;
    return pointWithxString(*x, *y);
}

Ref<VIZPoint> VIZPoint::pointWithxString(const String& x, const String& y)
{
    Ref<DecimalNumber> decimalX = decimalCoordinate(x);
    Ref<DecimalNumber> decimalY = decimalCoordinate(y);
    if (!decimalX || !decimalY)
        return nullptr;
    return make<VIZPoint>(std::move(decimalX), std::move(decimalY));
}

int32_t VIZPoint::fineIntegerForDecimalNumber(const DecimalNumber& value)
{
    // Flooring differs from cutting off digits below zero: 0.125 gives 12, but -0.125 gives -13.
    Ref<DecimalNumber> hundredths = value.decimalNumberByMultiplyingBy(*DecimalNumber::decimalNumberWithMantissa(100, 0, false));
    return hundredths->decimalNumberByRoundingToScale(0, RoundingMode::Floor)->intValue();
}

int32_t VIZPoint::roughIntegerForDecimalNumber(const DecimalNumber& value, int32_t detailLevel)
{
    Ref<DecimalNumber> edge = tileEdgeDecimal(detailLevel);
    if (!edge)
        return 0;
    // With an edge of 0.2, 0.6 / 0.2 is 2.9999999999999996 in doubles; the small addend lifts it
    // over 3, so the floor gives 3 steps.
    const double steps = std::floor(value.doubleValue() / edge->doubleValue() + 0.000005);
    Ref<DecimalNumber> count = DecimalNumber::decimalWithDouble(steps);
    // Multiplying in decimal keeps 3 × 0.2 × 10 at exactly 6, so intValue has no fraction to drop.
    Ref<DecimalNumber> tenths = count->decimalNumberByMultiplyingBy(*edge)->decimalNumberByMultiplyingBy(
        *DecimalNumber::decimalNumberWithMantissa(10, 0, false));
    return tenths->intValue();
}

Ref<String> VIZPoint::description() const { return String::format("%@ %@,%@", Object::description(), x_, y_); }
