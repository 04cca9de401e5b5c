/*
 * Turns points into the keys of grid tiles and hash cells, and keys back into rectangles. A
 * coordinate is first snapped down to an integer in tenths or hundredths of a degree, and the key
 * text is then written from that integer, so equal cells give identical text. Coarser keys are
 * made by parsing a finer key and snapping its corner again. The data folder and the rectangle
 * qualifiers are answered here too, from the shared configuration and a common helper.
 */
#include "Mapestra/Tiles/VIZMapTile.h"

#include "Mapestra/Tiles/VIZMapServerConfiguration.h"
#include "Mapestra/Tiles/VIZPoint.h"
#include "Mapestra/Tiles/VIZRectQualifiers.h"
#include "Mapestra/Tiles/VIZCoordinateText.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Processes/ProcessInfo.h"
#include "Platform/Core/Runtime/ClassBuilder.h"
#include "Platform/Core/Values/DecimalNumber.h"
#include "Platform/Core/Values/String.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

DEFINE_CLASS(VIZMapTile, VIZTile);

namespace {

// One coordinate of a key: the integer in units of the last of the fraction digits (tenths for
// one, hundredths for two), written with them.
char* appendKeyCoordinate(char* end, char* limit, int32_t value, int fractionDigits)
{
    const int64_t scale = fractionDigits == 1 ? 10 : 100;
    // Widened before negating, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const int64_t magnitude = value < 0 ? -int64_t {value} : int64_t {value};
    // The sign is written separately because the whole part may be zero: -1 in tenths must become
    // "-0.1", not "0.1".
    if (value < 0)
        *end++ = '-';
    end = std::to_chars(end, limit, magnitude / scale).ptr;
    *end++ = '.';
    int64_t fraction = magnitude % scale;
    // Digits are taken from the highest place down to keep leading zeros: 805 hundredths leave 5,
    // written as "05", giving "8.05".
    for (int64_t digit = scale / 10; digit > 0; digit /= 10) {
        *end++ = static_cast<char>('0' + fraction / digit);
        fraction %= digit;
    }
    return end;
}

Ref<String> keyText(int32_t x, int32_t y, int fractionDigits)
{
    // A coordinate takes at most 12 characters ("-214748364.8"), so two and the underscore need
    // 25.
    char text[32];
    char* end = appendKeyCoordinate(text, text + sizeof text, x, fractionDigits);
    *end++ = '_';
    end = appendKeyCoordinate(end, text + sizeof text, y, fractionDigits);
    return String::withUTF8(std::string_view(text, static_cast<size_t>(end - text)));
}

bool isDetailLevel(int32_t level) { return level >= 0 && level <= 2; }

} // namespace

// floor rather than a plain cast keeps cells equally wide across zero: at level 2, -0.05 gives -1,
// not 0. For 8.53 the levels give 80, 84 and 85.
int32_t VIZMapTile::roughIntegerForDouble(double value, int32_t detailLevel)
{
    switch (detailLevel) {
    case 0:
        return static_cast<int32_t>(std::floor(value * 0.5)) * 20;
    case 1:
        // Multiplying by 5 is not the same: 0.6 * 5 rounds to 3 and would give 6 instead of 4,
        // moving the point to another tile.
        return static_cast<int32_t>(std::floor(value / 0.2)) * 2;
    case 2:
        return static_cast<int32_t>(std::floor(value * 10));
    default:
        return 0;
    }
}

// The hundredths of the value written with six decimals, rounded down: read from the digits of
// that text, as the decimal reading of the text would give them.
int32_t VIZMapTile::fineIntegerForDouble(double value)
{
    // Below 1e7 the hundredths stay within 1e9 and fit 32 bits; larger values, infinities and NaN
    // take the decimal route.
    if (!std::isfinite(value) || std::fabs(value) >= 1e7)
        return VIZPoint::fineIntegerForDecimalNumber(*DecimalNumber::decimalNumberWithString(*String::format("%f", value)));
    // The text's millionths are the product rounded, unless the product (off by at most 0.002 here)
    // lies so near a half that only the text's own rounding tells.
    const double millionths = value * 1e6;
    const double below = std::floor(millionths);
    if (std::fabs(millionths - below - 0.5) > 0.01) {
        // Rounding to millionths first matters: 0.29 * 100 lies just below 29 in doubles, but
        // 290000 millionths give 29.
        const auto rounded = static_cast<int64_t>(millionths - below < 0.5 ? below : below + 1);
        const int64_t hundredths = rounded / 10000;
        // Integer division cuts toward zero, so a negative remainder needs one step down: -5000
        // millionths give -1, while -10000 give -1 without it.
        return static_cast<int32_t>(rounded % 10000 < 0 ? hundredths - 1 : hundredths);
    }
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.6f", value);
    const bool negative = text[0] == '-';
    int64_t hundredths = 0;
    bool beyondHundredths = false;
    int fractionDigits = -1;
    for (int index = negative ? 1 : 0; index < length; ++index) {
        // Any character that is no digit counts as the decimal separator, so a locale's comma
        // works as well.
        if (text[index] < '0' || text[index] > '9') {
            fractionDigits = 0;
            continue;
        }
        if (fractionDigits >= 2) {
            beyondHundredths = beyondHundredths || text[index] != '0';
            continue;
        }
        hundredths = hundredths * 10 + (text[index] - '0');
        if (fractionDigits >= 0)
            ++fractionDigits;
    }
    // Dropped digits matter only below zero: "-1.230001" gives -124, while "1.230001" gives 123.
    return static_cast<int32_t>(negative ? -hundredths - (beyondHundredths ? 1 : 0) : hundredths);
}

Ref<String> VIZMapTile::keyForRoughX(int32_t roughX, int32_t roughY) { return keyText(roughX, roughY, 1); }

Ref<String> VIZMapTile::keyForFineX(int32_t fineX, int32_t fineY) { return keyText(fineX, fineY, 2); }

double VIZMapTile::sizeForDetailLevel(int32_t detailLevel)
{
    switch (detailLevel) {
    case 0:
        return 2.0;
    case 1:
        return 0.2;
    case 2:
        return 0.1;
    default:
        return 0;
    }
}

int32_t VIZMapTile::intSizeForDetailLevel(int32_t detailLevel)
{
    switch (detailLevel) {
    case 0:
        return 20;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

Ref<String> VIZMapTile::mapTileKeyForPoint(Point point, int32_t detailLevel)
{
    return keyForRoughX(roughIntegerForDouble(point.x, detailLevel), roughIntegerForDouble(point.y, detailLevel));
}

Ref<String> VIZMapTile::hashKeyForPointDetailLevel(Point point, int32_t detailLevel)
{
    // Without the check, another level would give the valid-looking key "0.0_0.0".
    return isDetailLevel(detailLevel) ? mapTileKeyForPoint(point, detailLevel) : nullptr;
}

Ref<String> VIZMapTile::hashKeyForPointHashLevel(Point point, int32_t hashLevel)
{
    // Hash levels are not detail levels: for (8.53, 50.17), 0 gives "8.5_50.1" and 1 gives
    // "8.53_50.17".
    switch (hashLevel) {
    case 0:
        return mapTileKeyForPoint(point, 2);
    case 1:
        return keyForFineX(fineIntegerForDouble(point.x), fineIntegerForDouble(point.y));
    default:
        return nullptr;
    }
}

Ref<String> VIZMapTile::mapTileKeyFromRoughHashKey(const String& key, uint32_t detailLevel)
{
    // The key comes back unchecked and as the same object, not a copy.
    if (detailLevel > 1)
        return Ref<String>(const_cast<String*>(&key));
    Ref<String> x, y;
    if (key.hasPrefix(*"_"_s) || !splitAtFirstUnderscore(key, x, y))
        return nullptr;
    const auto level = static_cast<int32_t>(detailLevel);
    // "8.5_50.1" becomes "8.4_50.0" at level 1 and "8.0_50.0" at level 0.
    return keyForRoughX(roughIntegerForDouble(x->doubleValue(), level), roughIntegerForDouble(y->doubleValue(), level));
}

Rect VIZMapTile::rectForMapTileKey(const String& key, float size)
{
    Ref<String> x, y;
    if (!splitAtFirstUnderscore(key, x, y))
        return Rect {};
    return makeRect(x->floatValue(), y->floatValue(), size, size);
}

Ref<String> VIZMapTile::VIZDataPath()
{
    // The answer can change during a run, from the default folder to the configured one, once the
    // file becomes readable.
    const VIZMapServerConfiguration* configuration = VIZMapServerConfiguration::shared();
    if (!configuration)
        return ProcessInfo::pathUnderRoot(*"/VIZ/Data"_s);
    return configuration->path();
}

Ref<Array> VIZMapTile::nodeQualifiersForRect(const Rect& rect) { return qualifiersForRectKeys(rect, "x"_s, "y"_s); }

Ref<Array> VIZMapTile::polterQualifiersForRect(const Rect& rect)
{
    return qualifiersForRectKeys(rect, "location.x"_s, "location.y"_s);
}
