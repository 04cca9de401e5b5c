/*
 * Turns a rectangle into four comparisons, a lower and an upper bound for each key, with the edges
 * included. They come as a plain list, and a position lies inside only when all four hold.
 */
#include "Mapestra/Tiles/VIZRectQualifiers.h"

#include "Entavo/Qualifiers/OVQualifier.h"
#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/Number.h"
#include "Platform/Core/Values/String.h"

namespace {

Ref<Object> boundQualifier(const Ref<String>& key, const char* selector, double bound)
{
    // The bound is narrowed to a 32-bit float, so it can differ slightly from the rectangle's
    // edge.
    return make<OVKeyValueQualifier>(key, Selector(selector), Number::numberWithFloat(static_cast<float>(bound)));
}

} // namespace

Ref<Array> qualifiersForRectKeys(const Rect& rect, const Ref<String>& xKey, const Ref<String>& yKey)
{
    return Array::withObjects({
        boundQualifier(xKey, "isGreaterThanOrEqualTo:", rect.minX()),
        boundQualifier(xKey, "isLessThanOrEqualTo:", rect.maxX()),
        boundQualifier(yKey, "isGreaterThanOrEqualTo:", rect.minY()),
        boundQualifier(yKey, "isLessThanOrEqualTo:", rect.maxY()),
    });
}
