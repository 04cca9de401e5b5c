/*
 * Computes bounding and sign-corrected rectangles from the values passed in, without keeping
 * state.
 */
#include "Baserik/Maps/SRRectFunctions.h"

#include <algorithm>
#include <cmath>

namespace {

// Narrows the values before any sum, so the corners are computed from already rounded numbers.
struct SinglePrecisionRect {
    float x, y, width, height;
    explicit SinglePrecisionRect(const Rect& rect)
        : x(static_cast<float>(rect.origin.x))
        , y(static_cast<float>(rect.origin.y))
        , width(static_cast<float>(rect.size.width))
        , height(static_cast<float>(rect.size.height))
    {
    }
};

} // namespace

Rect NSFixedUnionRect(const Rect& a, const Rect& b)
{
    SinglePrecisionRect first(a);
    SinglePrecisionRect second(b);
    // An empty rectangle still stretches the result: (0, 0, 2, 2) with (5, 5, 0, 0) gives (0, 0,
    // 5, 5).
    float minX = std::min(first.x, second.x);
    float minY = std::min(first.y, second.y);
    float maxX = std::max(first.x + first.width, second.x + second.width);
    float maxY = std::max(first.y + first.height, second.y + second.height);
    return makeRect(minX, minY, maxX - minX, maxY - minY);
}

Rect NSNormalizedRect(const Rect& rect)
{
    // A negative width puts the far edge before the origin, so the smaller one becomes the origin:
    // x 10 with width -4 becomes x 6 with width 4.
    return makeRect(std::min(rect.origin.x, rect.maxX()), std::min(rect.origin.y, rect.maxY()), std::fabs(rect.size.width),
        std::fabs(rect.size.height));
}
