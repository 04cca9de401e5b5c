/*
 * Splits "X_Y" texts into their halves and turns coordinate texts and grid steps into decimals, so
 * that callers can calculate without binary rounding.
 */
#include "Mapestra/Tiles/VIZCoordinateText.h"

#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/String.h"

bool splitAtFirstUnderscore(const String& text, Ref<String>& x, Ref<String>& y)
{
    // Later underscores stay in y: "8.5_50.1_a" gives "8.5" and "50.1_a". Without a separator, x
    // and y keep their old values.
    const Range separator = text.rangeOfString(*"_"_s);
    if (!separator.found())
        return false;
    x = text.substringToIndex(separator.location);
    y = text.substringFromIndex(separator.end());
    return true;
}

Ref<DecimalNumber> decimalCoordinate(const String& text)
{
    Ref<DecimalNumber> decimal = DecimalNumber::decimalNumberWithString(text);
    return decimal->isNotANumber() ? nullptr : decimal;
}

Ref<DecimalNumber> tileEdgeDecimal(int32_t detailLevel)
{
    switch (detailLevel) {
    case 0:
        return DecimalNumber::decimalNumberWithMantissa(2, 0, false);
    case 1:
        // Mantissa 2 with exponent -1 is exactly 0.2, which a double cannot hold.
        return DecimalNumber::decimalNumberWithMantissa(2, -1, false);
    case 2:
        return DecimalNumber::decimalNumberWithMantissa(1, -1, false);
    default:
        return nullptr;
    }
}
