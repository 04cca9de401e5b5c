#pragma once

#include "Platform/Core/Runtime/Class.h"

#include <cstdint>

class DecimalNumber;
class String;

// A point in degrees as two exact decimal numbers, x the longitude and y the latitude.
class VIZPoint : public Object {
    OBJECT_CLASS(VIZPoint)
public:
    VIZPoint(Ref<DecimalNumber> x, Ref<DecimalNumber> y);

    // "X_Y", split at the first "_"; nil without one or when a half is no number.
    static Ref<VIZPoint> pointWithString(const String& text);
    // Nil when a text is no number.
    static Ref<VIZPoint> pointWithxString(const String& x, const String& y);

    const Ref<DecimalNumber>& x() const noexcept { return x_; }
    const Ref<DecimalNumber>& y() const noexcept { return y_; }

    // floor(value × 100) in decimal arithmetic.
    static int32_t fineIntegerForDecimalNumber(const DecimalNumber& value);
    // The rough integer of a decimal at detail level 0 to 2 (0 for any other): n × edge × 10 with
    // n = floor(value / edge + 0.000005) in doubles, so that a value on a grid line (in decimal)
    // lies in the tile above it: 0.6 gives 6 at level 1.
    static int32_t roughIntegerForDecimalNumber(const DecimalNumber& value, int32_t detailLevel);

    // "<VIZPoint: address> x,y"
    Ref<String> description() const override;

private:
    Ref<DecimalNumber> x_;
    Ref<DecimalNumber> y_;
};
